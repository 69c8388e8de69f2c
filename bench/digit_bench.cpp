// Prints how long the window is busy with the first digit of a script typed into the range
// entry: the keystroke handled and the entry repainted, on the desktop's platform, in a window
// that has shown itself and painted its texts. Qt finds the face for a script the first time it
// lays out one of its characters, so only the first digit in a process shows that cost; the
// second digit of the same script is printed beside it for comparison.
//
//   digit_bench CODEPOINT      (hexadecimal, the zero of a digit set: 966 for Devanagari)
//
// Output: wall ms and CPU ms of the first digit, then of the second.
#include "lottery_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <ctime>

namespace {

double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Types `digit` as a keyboard of its script would and repaints the entry at once; returns the
// wall and CPU milliseconds that took.
std::pair<double, double> typeAndPaint(QLineEdit *entry, char32_t digit)
{
    QElapsedTimer wall;
    const double cpuBefore = cpuMs();
    wall.start();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&digit, 1));
    QApplication::sendEvent(entry, &press);
    entry->repaint();
    return { double(wall.nsecsElapsed()) / 1e6, cpuMs() - cpuBefore };
}

} // namespace

int main(int argc, char *argv[])
{
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    bool ok = false;
    const char32_t zero = argc == 2 ? QString::fromLocal8Bit(argv[1]).toUInt(&ok, 16) : 0;
    if (!ok || QChar::category(zero) != QChar::Number_DecimalDigit) {
        std::fputs("usage: digit_bench CODEPOINT (hexadecimal, a decimal digit)\n", stderr);
        return 2;
    }
    QWidget window;
    LotteryApp app(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(200);
    app.range_entry->setFocus();

    const auto [firstWall, firstCpu] = typeAndPaint(app.range_entry, zero);
    const auto [secondWall, secondCpu] = typeAndPaint(app.range_entry, zero + 1);
    std::printf("%.2f %.2f %.2f %.2f\n", firstWall, firstCpu, secondWall, secondCpu);
    return 0;
}
