#include "range_check.h"

#include <QChar>
#include <string>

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

    char32_t peek() const
    {
        const QChar first = m_text[m_pos];
        if (first.isHighSurrogate() && m_pos + 1 < m_text.size()
            && m_text[m_pos + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(first, m_text[m_pos + 1]);
        return first.unicode();
    }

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

std::optional<mpz_class> parseBound(QStringView piece)
{
    CodePoints input(piece);
    input.skipWhiteSpace();
    if (!input.atEnd() && input.peek() == U'+')
        input.advance();

    // Only the ASCII digits that the rules above let through ever reach GMP, whose own parser
    // would also take blanks and signs.
    std::string significantDigits;
    bool sawDigit = false;
    bool afterUnderscore = false;
    while (!input.atEnd()) {
        const char32_t c = input.peek();
        if (c == U'_') {
            if (!sawDigit || afterUnderscore)
                return std::nullopt;
            afterUnderscore = true;
        } else if (isDecimalDigit(c)) {
            const int value = QChar::digitValue(c);
            if (value != 0 || !significantDigits.empty())
                significantDigits.push_back(char('0' + value));
            if (significantDigits.size() > size_t(max_bound_digits))
                return std::nullopt;
            sawDigit = true;
            afterUnderscore = false;
        } else {
            break;
        }
        input.advance();
    }
    if (!sawDigit || afterUnderscore)
        return std::nullopt;

    input.skipWhiteSpace();
    if (!input.atEnd())
        return std::nullopt;

    if (significantDigits.empty())
        return mpz_class(0);
    return mpz_class(significantDigits, 10);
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
    return RangeBounds { std::move(*start), std::move(*end) };
}
