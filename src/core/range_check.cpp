/*
 * Parses a range such as "1-100" into two unsigned 64-bit bounds. The text is split at its only
 * hyphen, and each side is read by code points, so digits outside the 16-bit range count as one
 * character. Any failure on either side refuses the whole text.
 */
#include "range_check.h"

#include "unicode_properties.h"

#include <algorithm>
#include <limits>

namespace {

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Walks UTF-16 by code points; an unpaired surrogate comes out as itself, which is neither a
// digit nor white space and so refuses the piece it is in.
class CodePoints {
public:
    explicit CodePoints(std::u16string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    // Must not be called at the end of the text. The pair D835 DFCF gives 0x10000 + 0xD400 + 0x3CF
    // = 0x1D7CF.
    char32_t peek() const
    {
        const char16_t first = m_text[m_pos];
        if (isHighSurrogate(first) && m_pos + 1 < m_text.size()
            && isLowSurrogate(m_text[m_pos + 1]))
            return 0x10000 + ((char32_t(first) - 0xD800) << 10) + (m_text[m_pos + 1] - 0xDC00);
        return first;
    }

    void advance() { m_pos += peek() > 0xFFFF ? 2 : 1; }

    void skipWhiteSpace()
    {
        while (!atEnd() && is_white_space(peek()))
            advance();
    }

private:
    std::u16string_view m_text;
    std::size_t m_pos = 0;
};

std::optional<std::uint64_t> parseBound(std::u16string_view piece)
{
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

    CodePoints input(piece);
    input.skipWhiteSpace();
    // One plus sign is accepted, and a digit must follow it directly: "+5" passes, "+ 5" does not.
    if (!input.atEnd() && input.peek() == U'+')
        input.advance();

    std::uint64_t value = 0;
    bool sawDigit = false;
    bool afterUnderscore = false;
    while (!input.atEnd()) {
        const char32_t c = input.peek();
        const int digitValue = decimal_digit_value(c);
        if (c == U'_') {
            // Underscores may only stand singly between digits: "1_000" passes, while "_1", "1__0"
            // and "1_" are refused.
            if (!sawDigit || afterUnderscore)
                return std::nullopt;
            afterUnderscore = true;
        } else if (digitValue >= 0) {
            // At 1844674407370955161 a further 5 still fits and gives the largest value; a 6 is
            // refused.
            const auto digit = std::uint64_t(digitValue);
            // value * 10 + digit would pass the largest bound; checked before it can wrap.
            if (value > (largest - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
            sawDigit = true;
            afterUnderscore = false;
        } else {
            // Ends the number without judging the character; the check after the loop accepts only
            // white space up to the end.
            break;
        }
        input.advance();
    }
    if (!sawDigit || afterUnderscore)
        return std::nullopt;

    input.skipWhiteSpace();
    if (!input.atEnd())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<RangeBounds> parse_range(std::u16string_view text)
{
    // A second hyphen is refused, so "-1-5" fails here, while "-5" fails later on its empty start.
    if (std::count(text.begin(), text.end(), u'-') != 1)
        return std::nullopt;
    const std::size_t hyphen = text.find(u'-');

    const auto start = parseBound(text.substr(0, hyphen));
    if (!start)
        return std::nullopt;
    const auto end = parseBound(text.substr(hyphen + 1));
    // Equal bounds are allowed, so "7-7" is a range of one number; "9-3" is refused, not swapped.
    if (!end || *start > *end)
        return std::nullopt;
    return RangeBounds { *start, *end };
}
