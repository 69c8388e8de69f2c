#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The inclusive bounds of a draw; 0 <= start <= end always holds.
struct RangeBounds {
    std::uint64_t start;
    std::uint64_t end;
};

// The longest range text that an entry takes: far more than any range needs (two 20-digit
// bounds with an underscore between every two digits take 79 characters, which leaves room for
// hundreds of leading zeros and blanks), yet short enough that every keystroke stays quick.
// Counted in UTF-16 code units, as the entries of every face count them.
inline constexpr int max_range_text_length = 1000;

// Reads a range typed as "start-end" in UTF-16 and returns its bounds, or nothing when the text
// is not a valid range. Pure: it looks at nothing but `text` and runs in time linear in its
// length.
//
// - The text splits at every HYPHEN-MINUS (U+002D) and must give exactly two pieces; empty pieces
//   count. No other dash or minus sign separates.
// - Each piece is optional Unicode white space, an optional "+" directly followed by the first
//   digit, one or more Unicode decimal digits (general category Nd, from any script or plane,
//   mixed freely) with at most one "_" between two digits, and optional white space again.
//   Leading zeros are allowed and change nothing. Anything else, an unpaired surrogate among it,
//   or a value above 18446744073709551615 (2^64 - 1), refuses the text.
// - start must not be greater than end; equal bounds are fine.
[[nodiscard]] std::optional<RangeBounds> parse_range(std::u16string_view text);
