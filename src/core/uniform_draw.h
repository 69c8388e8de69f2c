#pragma once

#include <cstdint>
#include <functional>
#include <span>

// A source of independent, uniformly distributed 32-bit words: it fills the span it is given.
using RandomWords = std::function<void(std::span<std::uint32_t>)>;

// Returns a whole number from start to end, both included, each equally likely when `random` is
// uniform. Requires start <= end. Takes just enough bits to cover the span (one word up to 32
// bits, two words, least significant first, beyond) and draws again when the value falls outside
// it, so no value is favoured, up to the whole 64-bit width.
[[nodiscard]] std::uint64_t draw_uniform(
    std::uint64_t start, std::uint64_t end, const RandomWords &random);
