// Prints how long parse_range takes on a few typical and extreme texts.
#include "range_check.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void measure(const char *name, const QString &text)
{
    // Repeat until at least 200 ms have passed, so short cases get a stable mean.
    QElapsedTimer timer;
    timer.start();
    qint64 runs = 0;
    bool accepted = false;
    while (timer.nsecsElapsed() < 200'000'000) {
        accepted = parse_range(text).has_value();
        ++runs;
    }
    const double microseconds = double(timer.nsecsElapsed()) / 1000.0 / double(runs);
    std::printf("%-40s %12.3f us per call (%lld runs, %s)\n", name, microseconds,
        static_cast<long long>(runs), accepted ? "accepted" : "rejected");
}

} // namespace

int main()
{
    const QString bound4300 = u'1' + QString(4299, u'0');
    measure("1-100", u"1-100"_s);
    measure("two 4,300-digit bounds", bound4300 + u'-' + bound4300);
    measure("a million digits (rejected)", QString(500'000, u'7') + u'-' + QString(499'999, u'8'));
    measure("a million blanks around 3-4", QString(999'997, u' ') + u"3-4"_s);
    measure("a million hyphens (rejected)", QString(1'000'000, u'-'));
    return 0;
}
