/*
 * Checks a typed range in two stages: the text is cut at its single hyphen, then each piece is
 * read code point by code point into a 64-bit bound. A cursor over the UTF-16 view carries the
 * position through blanks, sign and digits, and a failure at any stage gives an empty result. The
 * bounds are compared only once both have been read.
 */
#include "range_check.h"

#include <QChar>
#include <limits>

namespace {

// Walks a UTF-16 view by code points; an unpaired surrogate comes out as itself, which is neither
// a digit nor white space and so refuses the piece it is in.
class CodePoints {
public:
    explicit CodePoints(QStringView text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    // Requires !atEnd(), which the callers test first.
    char32_t peek() const
    {
        const QChar first = m_text[m_pos];
        if (first.isHighSurrogate() && m_pos + 1 < m_text.size()
            && m_text[m_pos + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(first, m_text[m_pos + 1]);
        return first.unicode();
    }

    // Only a code point above U+FFFF takes two units; an unpaired surrogate counts as one.
    void advance() { m_pos += QChar::requiresSurrogates(peek()) ? 2 : 1; }

    void skipWhiteSpace()
    {
        while (!atEnd() && QChar::isSpace(peek()))
            advance();
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

bool isDecimalDigit(char32_t c)
{
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

std::optional<std::uint64_t> parseBound(QStringView piece)
{
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

    CodePoints input(piece);
    input.skipWhiteSpace();
    if (!input.atEnd() && input.peek() == U'+')
        input.advance();

    std::uint64_t value = 0;
    bool sawDigit = false;
    bool afterUnderscore = false;
    while (!input.atEnd()) {
        const char32_t c = input.peek();
        if (c == U'_') {
            if (!sawDigit || afterUnderscore)
                return std::nullopt;
            afterUnderscore = true;
        } else if (isDecimalDigit(c)) {
            // With value 1844674407370955161, digit 5 still passes, as (largest - 5) / 10 equals
            // it; digit 6 gives one less and is refused.
            const auto digit = std::uint64_t(QChar::digitValue(c));
            // value * 10 + digit would pass the largest bound; checked before it can wrap.
            if (value > (largest - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
            sawDigit = true;
            afterUnderscore = false;
        } else {
            break;
        }
        input.advance();
    }
    // Refuses an empty piece, a bare "+" and a trailing underscore as in "1_".
    if (!sawDigit || afterUnderscore)
        return std::nullopt;

    input.skipWhiteSpace();
    if (!input.atEnd())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<RangeBounds> parse_range(QStringView text)
{
    if (text.count(u'-') != 1)
        return std::nullopt;
    const qsizetype hyphen = text.indexOf(u'-');

    auto start = parseBound(text.first(hyphen));
    if (!start)
        return std::nullopt;
    auto end = parseBound(text.sliced(hyphen + 1));
    if (!end || *start > *end)
        return std::nullopt;
    return RangeBounds { *start, *end };
}
