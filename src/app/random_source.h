#pragma once

#include "uniform_draw.h"

class QRandomGenerator;

// Words from `generator`, which must outlive the result.
RandomWords randomWordsFrom(QRandomGenerator *generator);
// The operating system's cryptographic random source (on Windows, RtlGenRandom).
RandomWords systemRandomWords();
