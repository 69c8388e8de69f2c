#include "draw_window_fixture.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList rainbow { u"red"_s, u"orange"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"indigo"_s,
    u"violet"_s };

QColor rainbowColor(int index)
{
    return QColor(rainbow[index % rainbow.size()]);
}

// Each colour step is armed by the one before, so a step may land a little late and the
// lateness adds up; it is never early.
constexpr int stepToleranceMs = 60;

} // namespace

class TestColorCycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstWinnerGoesThroughTheRainbow();
    void nextWinnerContinuesWhereTheCycleStopped();
    void manyDrawsKeepOneCycleAndRedNumbers();
    void messageAfterDrawKeepsCycling();
    void rejectedTextDuringDrawStartsNoCycle();
};

void TestColorCycle::firstWinnerGoesThroughTheRainbow()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000"_s);
    QVERIFY(w.waitForWinner());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.shown.size() >= 22 + 7, 5000);

    // The winner first shows in red, then a new colour every 500 ms, back to red at 3.5 s.
    const qsizetype winner = winnerPositions(recorder.shown).value(0, -1);
    QCOMPARE(winner, 21);
    for (int step = 0; step <= 7; ++step) {
        const Shown &s = recorder.shown[winner + step];
        QCOMPARE(s.text, recorder.shown[winner].text);
        QCOMPARE(s.color, rainbowColor(step));
        const qint64 since = s.ms - recorder.shown[winner].ms;
        QVERIFY2(since >= step * 500 - 10 && since <= step * 500 + stepToleranceMs * (step + 1),
            qPrintable(u"step %1 came after %2 ms"_s.arg(step).arg(since)));
    }
    QCOMPARE(w.app.color_index, 1);
}

void TestColorCycle::nextWinnerContinuesWhereTheCycleStopped()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000"_s);
    QVERIFY(w.waitForWinner());
    // Red, orange and yellow have been set; green is next.
    QTRY_COMPARE_WITH_TIMEOUT(w.app.color_index, 3, 2000);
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
    for (int draw = 0; draw < 5; ++draw) {
        w.draw(u"1-1000000"_s);
        QVERIFY(w.waitForWinner());
        // Let the cycle run for a step or two before the next draw.
        QTest::qWait(200 + 300 * draw);
    }
    const qint64 lastWinnerMs = recorder.shown.last().ms;
    QTRY_VERIFY_WITH_TIMEOUT(recorder.shown.last().ms - lastWinnerMs >= 2000, 4000);

    // Every flashed number stays red until the next step replaces it.
    for (const Shown &s : recorder.numbers())
        QCOMPARE(s.color, QColor(u"red"_s));

    // After the last winner, one colour change every 500 ms: no leftover cycle adds steps.
    const qsizetype lastWinner = winnerPositions(recorder.shown).last();
    QStringList intervals;
    for (qsizetype i = lastWinner + 1; i < recorder.shown.size(); ++i) {
        const qint64 interval = recorder.shown[i].ms - recorder.shown[i - 1].ms;
        intervals.append(QString::number(interval));
        QVERIFY2(interval >= 490 && interval <= 500 + stepToleranceMs,
            qPrintable(u"colour step after %1 ms"_s.arg(interval)));
    }
    qInfo("colour steps after five draws: %s ms", qPrintable(intervals.join(u", ")));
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

    QTRY_VERIFY_WITH_TIMEOUT(recorder.shown.size() >= message + 3, 2000);
    for (qsizetype i = message; i < message + 3; ++i)
        QCOMPARE(recorder.shown[i].text, invalidRangeMessage);
    for (int step = 1; step < 3; ++step) {
        QCOMPARE(recorder.shown[message + step].color, rainbowColor(nextColor + step - 1));
        const qint64 interval =
            recorder.shown[message + step].ms - recorder.shown[message + step - 1].ms;
        QVERIFY(interval <= 500 + stepToleranceMs);
    }
}

void TestColorCycle::rejectedTextDuringDrawStartsNoCycle()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000"_s);
    QTRY_VERIFY(recorder.numbers().size() >= 5);
    w.draw(u"abc"_s);
    QVERIFY(w.waitForWinner());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.shown.size() >= 22 + 1 + 3, 3000);

    // The message keeps the red of the numbers until the next step replaces it.
    const qsizetype winner = winnerPositions(recorder.shown).value(0, -1);
    QVERIFY(winner > 0);
    for (qsizetype i = 1; i < winner; ++i)
        QCOMPARE(recorder.shown[i].color, QColor(u"red"_s));
    // After the winner: one cycle, steps 500 ms apart.
    for (qsizetype i = winner + 1; i < recorder.shown.size(); ++i) {
        QCOMPARE(recorder.shown[i].color, rainbowColor(int(i - winner)));
        const qint64 interval = recorder.shown[i].ms - recorder.shown[i - 1].ms;
        QVERIFY2(interval >= 490 && interval <= 500 + stepToleranceMs,
            qPrintable(u"colour step after %1 ms"_s.arg(interval)));
    }
}

QTEST_MAIN(TestColorCycle)
#include "tst_color_cycle.moc"
