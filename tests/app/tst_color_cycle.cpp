#include "draw_window_fixture.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QStringList rainbow { u"red"_s, u"orange"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"indigo"_s,
    u"violet"_s };

QColor rainbowColor(int index)
{
    return QColor(rainbow[index % rainbow.size()]);
}

// A colour step waits for its timer, which the step before armed right after setting its colour.
// The timer never fires early, so two colours are set at least 500 ms apart; a late step delays
// the next one instead of making it look early, as a late paint would. How late the steps come
// on a busy machine is for bench/measure-program.sh to measure.
void verifyColorStepsApart(const QList<ColorSet> &colorsSet, qsizetype from)
{
    for (qsizetype i = from + 1; i < colorsSet.size(); ++i) {
        const qint64 interval = colorsSet[i].ms - colorsSet[i - 1].ms;
        QVERIFY2(interval >= 499, qPrintable(u"colour step after %1 ms"_s.arg(interval)));
    }
}

// The colour cycle's timer: a precise single shot of 500 ms, running while a winner's colours
// cycle.
void verifyColorTimerArmed(const Window &w)
{
    const QList<QTimer *> timers = w.master.findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    const QTimer *timer = timers.first();
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->intervalAsDuration(), std::chrono::milliseconds(500));
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
}

} // namespace

class TestColorCycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstWinnerGoesThroughTheRainbow();
    void nextWinnerContinuesWhereTheCycleStopped();
    void manyDrawsKeepOneCycleAndRedNumbers();
    void messageAfterDrawKeepsCycling();
    void rejectedTextDuringDrawStartsNoCycle();
    void drawAndColoursGoOnThroughFullScreen();
};

void TestColorCycle::firstWinnerGoesThroughTheRainbow()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000"_s);
    QVERIFY(w.waitForWinner());
    // The winner sets red at once and arms the next step.
    QCOMPARE(w.app.color_index, 1);
    verifyColorTimerArmed(w);
    const qsizetype winnerColor = recorder.colorsSet.size() - 1;
    QCOMPARE(recorder.colorsSet[winnerColor].color, rainbowColor(0));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.colorsSet.size() >= winnerColor + 8, 20000);

    // Then a new colour at each step, back to red after seven, on one winner's text.
    for (int step = 0; step <= 7; ++step)
        QCOMPARE(recorder.colorsSet[winnerColor + step].color, rainbowColor(step));
    verifyColorStepsApart(recorder.colorsSet, winnerColor);
    verifyColorTimerArmed(w);
    const qsizetype winner = winnerPositions(recorder.shown).value(0, -1);
    QVERIFY(winner > 0);
    for (qsizetype i = winner; i < recorder.shown.size(); ++i)
        QCOMPARE(recorder.shown[i].text, recorder.shown[winner].text);
}

void TestColorCycle::nextWinnerContinuesWhereTheCycleStopped()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000"_s);
    QVERIFY(w.waitForWinner());
    // Red, orange and yellow have been set; green is next.
    QTRY_COMPARE_WITH_TIMEOUT(w.app.color_index, 3, 20000);
    w.draw(u"1-1000000"_s);
    QVERIFY(w.waitForWinner());

    QTRY_COMPARE(winnerPositions(recorder.shown).size(), 2);
    const QList<qsizetype> winners = winnerPositions(recorder.shown);
    QCOMPARE(recorder.shown[winners[1]].color, rainbowColor(3));
}

void TestColorCycle::manyDrawsKeepOneCycleAndRedNumbers()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    qsizetype lastWinnerColor = -1;
    for (int draw = 0; draw < 5; ++draw) {
        w.draw(u"1-1000000"_s);
        QVERIFY(w.waitForWinner());
        lastWinnerColor = recorder.colorsSet.size() - 1;
        // Let the cycle run for a step or two before the next draw.
        QTest::qWait(200 + 300 * draw);
    }
    QTRY_VERIFY_WITH_TIMEOUT(recorder.colorsSet.size() >= lastWinnerColor + 5, 20000);

    // Every flashed number stays red until the next step replaces it.
    for (const Shown &s : recorder.numbers())
        QCOMPARE(s.color, QColor(u"red"_s));

    // After the last winner, one colour at a time: a cycle left over from an earlier winner
    // would set colours in between.
    verifyColorStepsApart(recorder.colorsSet, lastWinnerColor);
    verifyColorTimerArmed(w);
}

void TestColorCycle::messageAfterDrawKeepsCycling()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000"_s);
    QVERIFY(w.waitForWinner());
    const int nextColor = w.app.color_index;
    w.draw(u"1-"_s);
    QCOMPARE(w.app.result_label->text(), invalidRangeMessage);
    const qsizetype message = recorder.shown.size();
    const qsizetype colorsBefore = recorder.colorsSet.size();

    QTRY_VERIFY_WITH_TIMEOUT(recorder.shown.size() >= message + 3, 20000);
    for (qsizetype i = message; i < message + 3; ++i)
        QCOMPARE(recorder.shown[i].text, invalidRangeMessage);
    for (int step = 1; step < 3; ++step)
        QCOMPARE(recorder.shown[message + step].color, rainbowColor(nextColor + step - 1));
    verifyColorStepsApart(recorder.colorsSet, colorsBefore - 1);
    verifyColorTimerArmed(w);
}

void TestColorCycle::rejectedTextDuringDrawStartsNoCycle()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000"_s);
    QVERIFY(w.waitForNumbers(5));
    w.draw(u"abc"_s);
    QVERIFY(w.waitForWinner());
    const qsizetype winnerColor = recorder.colorsSet.size() - 1;
    QTRY_VERIFY_WITH_TIMEOUT(recorder.colorsSet.size() >= winnerColor + 3, 20000);

    // The message keeps the red of the numbers until the next step replaces it.
    const qsizetype winner = winnerPositions(recorder.shown).value(0, -1);
    QVERIFY(winner > 0);
    for (qsizetype i = 1; i < winner; ++i)
        QCOMPARE(recorder.shown[i].color, QColor(u"red"_s));
    // After the winner: one cycle, one colour per step.
    for (qsizetype i = winnerColor; i < recorder.colorsSet.size(); ++i)
        QCOMPARE(recorder.colorsSet[i].color, rainbowColor(int(i - winnerColor)));
    verifyColorStepsApart(recorder.colorsSet, winnerColor);
}

// Putting the window full screen and back, with F11, in the middle of a draw and of the colours
// that follow: the steps keep their timing and order, the entry its text and the keyboard focus.
void TestColorCycle::drawAndColoursGoOnThroughFullScreen()
{
    Window w;
    w.master.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.master));
    ResultRecorder recorder(w.app.result_label);
    QTest::keyClicks(w.app.range_entry, u"1-1000000"_s);
    w.app.draw_button->click();
    QVERIFY(w.waitForNumbers(5));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QTRY_VERIFY(w.master.isFullScreen());
    QVERIFY(w.waitForNumbers(12));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QTRY_VERIFY(!w.master.isFullScreen());
    QVERIFY(w.waitForWinner());

    QCOMPARE(w.armedSteps.size(), 20);
    for (const ArmedStep &step : w.armedSteps) {
        QCOMPARE(step.delay, std::chrono::milliseconds(100));
        QVERIFY(step.ranNs - step.armedNs >= 99'000'000);
    }

    const qsizetype winnerColor = recorder.colorsSet.size() - 1;
    QTRY_VERIFY_WITH_TIMEOUT(recorder.colorsSet.size() >= winnerColor + 2, 20000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QTRY_VERIFY(w.master.isFullScreen());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.colorsSet.size() >= winnerColor + 4, 20000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!w.master.isFullScreen());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.colorsSet.size() >= winnerColor + 6, 20000);
    for (qsizetype i = winnerColor; i < recorder.colorsSet.size(); ++i)
        QCOMPARE(recorder.colorsSet[i].color, rainbowColor(int(i - winnerColor)));
    verifyColorStepsApart(recorder.colorsSet, winnerColor);

    QCOMPARE(w.app.range_entry->text(), u"1-1000000"_s);
    QCOMPARE(QApplication::focusWidget(), w.app.range_entry);
}

QTEST_MAIN(TestColorCycle)
#include "tst_color_cycle.moc"
