#pragma once

#include <QStringView>
#include <gmpxx.h>
#include <optional>

// The inclusive bounds of a draw; 0 <= start <= end always holds.
struct RangeBounds {
    mpz_class start;
    mpz_class end;
};

// Bounds above this many significant decimal digits are refused, which keeps every later step fast.
inline constexpr int max_bound_digits = 4300;

// Reads a range typed as "start-end" and returns its bounds, or nothing when the text is not a
// valid range. Pure: it looks at nothing but `text` and runs in time linear in its length.
//
// - The text splits at every HYPHEN-MINUS (U+002D) and must give exactly two pieces; empty pieces
//   count. No other dash or minus sign separates.
// - Each piece is optional Unicode white space, an optional "+" directly followed by the first
//   digit, one or more Unicode decimal digits (general category Nd, from any script or plane,
//   mixed freely) with at most one "_" between two digits, and optional white space again.
//   Leading zeros are allowed. Anything else, or more than `max_bound_digits` significant
//   digits, refuses the text.
// - start must not be greater than end; equal bounds are fine.
[[nodiscard]] std::optional<RangeBounds> parse_range(QStringView text);
