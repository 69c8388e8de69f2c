// Prints how long checking a range text, drawing from the range and writing the drawn number take,
// from typical to extreme inputs.
#include "range_check.h"
#include "uniform_draw.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>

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
        outcome = work();
        ++runs;
    }
    const double microseconds = double(timer.nsecsElapsed()) / 1000.0 / double(runs);
    std::printf("%-44s %12.3f us per call (%lld runs%s%s)\n", name, microseconds,
        static_cast<long long>(runs), *outcome ? ", " : "", outcome);
}

void measureParse(const char *name, const QString &text)
{
    measure(name, [&] { return parse_range(text) ? "accepted" : "rejected"; });
}

} // namespace

int main()
{
    const QString bound4300 = u'1' + QString(4299, u'0');
    const QString nines4300(4300, u'9');
    measureParse("parse 1-100", u"1-100"_s);
    measureParse("parse two 4,300-digit bounds", bound4300 + u'-' + nines4300);
    measureParse("parse a million digits", QString(500'000, u'7') + u'-' + QString(499'999, u'8'));
    measureParse("parse a million blanks around 3-4", QString(999'997, u' ') + u"3-4"_s);
    measureParse("parse a million hyphens", QString(1'000'000, u'-'));

    const RandomWords system = systemRandomWords();
    const mpz_class start(bound4300.toStdString());
    const mpz_class end(nines4300.toStdString());
    measure("draw 1-100 (system random source)", [&] {
        (void)draw_uniform(1, 100, system);
        return "";
    });
    measure("draw from 4,300-digit bounds", [&] {
        (void)draw_uniform(start, end, system);
        return "";
    });
    const mpz_class drawn = draw_uniform(start, end, system);
    measure("write a 4,300-digit number as text", [&] {
        (void)QString::fromStdString(drawn.get_str());
        return "";
    });
    return 0;
}
