// Prints how long checking a range text, drawing from the range and writing the drawn number take,
// from typical to extreme inputs.
#include "qt_text.h"
#include "random_source.h"
#include "range_check.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Repeats `work` until at least 200 ms have passed, so short cases get a stable mean.
void measure(const char *name, const std::function<const char *()> &work)
{
    QElapsedTimer timer;
    timer.start();
    qint64 runs = 0;
    const char *outcome = "";
    while (timer.nsecsElapsed() < 200'000'000) {
        // Only the last run's word is kept; a parse repeats on the same text, so that word stands
        // for all its runs.
        outcome = work();
        ++runs;
    }
    // Reads the clock again, so the run that crossed 200 ms counts in the time as well as in the
    // number of runs.
    const double microseconds = double(timer.nsecsElapsed()) / 1000.0 / double(runs);
    std::printf("%-48s %12.3f us per call (%lld runs%s%s)\n", name, microseconds,
        static_cast<long long>(runs), *outcome ? ", " : "", outcome);
}

void measureParse(const char *name, const QString &text)
{
    measure(name, [&] { return parse_range(utf16(text)) ? "accepted" : "rejected"; });
}

void measureDraw(
    const char *name, std::uint64_t start, std::uint64_t end, const RandomWords &random)
{
    measure(name, [&] {
        (void)draw_uniform(start, end, random);
        // An empty outcome keeps the comma and the word off the printed line.
        return "";
    });
}

} // namespace

int main()
{
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    measureParse("parse 1-100", u"1-100"_s);
    measureParse("parse the whole width", u"0-18446744073709551615"_s);
    measureParse("parse 1,000 characters (the entry's limit)", QString(990, u'0') + u"1-18_446"_s);
    measureParse("parse a million digits", QString(500'000, u'7') + u'-' + QString(499'999, u'8'));
    measureParse("parse a million blanks around 3-4", QString(999'997, u' ') + u"3-4"_s);
    measureParse("parse a million hyphens", QString(1'000'000, u'-'));

    const RandomWords system = systemRandomWords();
    measureDraw("draw 1-100 (system random source)", 1, 100, system);
    // Counted from 1, the range holds 3 * 2^62 values, three quarters of the 2^64 that a 64-bit
    // word can take.
    measureDraw(
        "draw 3 * 2^62 values (system, 1/4 redrawn)", 1, 3 * (std::uint64_t(1) << 62), system);
    // From 0 to top there are 2^64 values, one more than 64 bits can count: end - start + 1 would
    // wrap to 0.
    measureDraw("draw the whole width (system random source)", 0, top, system);
    // Drawn once, outside the measured work, so the last figure is the conversion to text alone.
    const std::uint64_t drawn = draw_uniform(0, top, system);
    measure("write a 20-digit number as text", [&] {
        (void)QString::number(drawn);
        return "";
    });
    return 0;
}
