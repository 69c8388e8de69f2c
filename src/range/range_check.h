#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

// The inclusive bounds of a draw; 0 <= start <= end always holds.
struct RangeBounds {
    std::uint64_t start;
    std::uint64_t end;
};

// Reads a range typed as "start-end" and returns its bounds, or nothing when the text is not a
// valid range. Pure: it looks at nothing but `text` and runs in time linear in its length.
//
// - The text splits at every HYPHEN-MINUS (U+002D) and must give exactly two pieces; empty pieces
//   count. No other dash or minus sign separates.
// - Each piece is optional Unicode white space, an optional "+" directly followed by the first
//   digit, one or more Unicode decimal digits (general category Nd, from any script or plane,
//   mixed freely) with at most one "_" between two digits, and optional white space again.
//   Leading zeros are allowed and change nothing. Anything else, or a value above
//   18446744073709551615 (2^64 - 1), refuses the text.
// - start must not be greater than end; equal bounds are fine.
[[nodiscard]] std::optional<RangeBounds> parse_range(QStringView text);
