#pragma once

#include <QtGlobal>
#include <functional>
#include <gmpxx.h>
#include <span>

// A source of independent, uniformly distributed 32-bit words: it fills the span it is given.
using RandomWords = std::function<void(std::span<quint32>)>;

class QRandomGenerator;

// Words from `generator`, which must outlive the result.
RandomWords randomWordsFrom(QRandomGenerator *generator);
// The operating system's cryptographic random source.
RandomWords systemRandomWords();

// Returns a whole number from start to end, both included, each equally likely when `random` is
// uniform. Requires start <= end. Takes just enough bits to cover the span and draws again when
// the value falls outside it, so no value is favoured, whatever the size of the span.
[[nodiscard]] mpz_class draw_uniform(
    const mpz_class &start, const mpz_class &end, const RandomWords &random);
