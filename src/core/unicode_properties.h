#pragma once

#include <span>

// The two Unicode properties that the range check reads, from the Unicode Character Database
// that the build is given: decimal digits (general category Nd) with their values, and white
// space (the White_Space property).

// Consecutive decimal digits whose values rise by one from `firstValue`.
struct DigitRun {
    char32_t first;
    char32_t last;
    int firstValue;
};

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// In code point order, neither overlapping nor touching. Generated at build time.
std::span<const DigitRun> decimal_digit_runs();
std::span<const CodePointRange> white_space_ranges();

// The value of a decimal digit, 0 to 9, or -1 for any other code point.
[[nodiscard]] int decimal_digit_value(char32_t c);
[[nodiscard]] bool is_white_space(char32_t c);
