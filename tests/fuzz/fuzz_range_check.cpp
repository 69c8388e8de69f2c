// libFuzzer target for the range check. Besides never crashing or hanging, every input must keep
// these promises:
// - accepted bounds satisfy start <= end, both within 0 .. 2^64 - 1 by their type;
// - the bounds written in plain decimal and joined by "-" read back as the same bounds, and
//   one more digit appended to the end bound either still reads, 10 times larger plus the
//   digit, or is refused because that would pass 2^64 - 1;
// - removing an underscore that stands between two digits changes nothing.
#include "qt_text.h"
#include "range_check.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

void require(bool condition, const char *promise)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

bool sameResult(const std::optional<RangeBounds> &a, const std::optional<RangeBounds> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->start == b->start && a->end == b->end);
}

// The code point that ends just before `index`, and the one that starts at it.
char32_t codePointBefore(QStringView text, qsizetype index)
{
    if (index <= 0)
        return 0;
    const QChar last = text[index - 1];
    if (last.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[index - 2], last);
    return last.unicode();
}

char32_t codePointAt(QStringView text, qsizetype index)
{
    if (index >= text.size())
        return 0;
    const QChar first = text[index];
    if (first.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[index + 1]);
    return first.unicode();
}

bool isDigit(char32_t c)
{
    return c != 0 && QChar::category(c) == QChar::Number_DecimalDigit;
}

void checkUnderscoreRemoval(
    QStringView text, const std::optional<RangeBounds> &bounds, qsizetype underscore)
{
    if (underscore < 0 || !isDigit(codePointBefore(text, underscore))
        || !isDigit(codePointAt(text, underscore + 1)))
        return;
    const QString without = text.first(underscore).toString().append(text.sliced(underscore + 1));
    require(sameResult(parse_range(utf16(without)), bounds),
        "an underscore between digits is no value");
}

void checkPromises(QStringView text)
{
    const auto bounds = parse_range(utf16(text));
    if (bounds) {
        require(bounds->start <= bounds->end, "start <= end");
        const std::string plain = std::to_string(bounds->start) + '-' + std::to_string(bounds->end);
        require(sameResult(parse_range(utf16(QString::fromStdString(plain))), bounds),
            "plain decimal reads back the same");
        const auto longer = parse_range(utf16(QString::fromStdString(plain + '7')));
        const bool fits = bounds->end <= (std::numeric_limits<std::uint64_t>::max() - 7) / 10;
        require(longer.has_value() == fits, "a bound is refused exactly when it passes 2^64 - 1");
        require(!longer || longer->end == bounds->end * 10 + 7, "digits read in base 10");
    }
    // The first and the last underscore keep each input linear.
    checkUnderscoreRemoval(text, bounds, text.indexOf(u'_'));
    checkUnderscoreRemoval(text, bounds, text.lastIndexOf(u'_'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkPromises(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The same bytes as UTF-16, which also reaches unpaired surrogates.
    std::u16string utf16(size / 2, u'\0');
    std::memcpy(utf16.data(), data, utf16.size() * 2);
    checkPromises(QStringView(utf16));
    return 0;
}
