/*
 * Drives the draw window as a user would, by clicks, keys, clipboard, drops and input method
 * commits, and checks what its widgets then show. Each test builds its own Window, whose
 * armedSteps hold the texts the program set, while a ResultRecorder holds what was painted. Paints
 * can be skipped on a busy machine, so the number of steps in a draw is taken from the first, and
 * colours from the second. The layout tests resize the window and compare the block with its
 * scaled design.
 */
#include "block_scale.h"
#include "draw_window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>

namespace {

// A widget's own geometry() is relative to its direct parent; mapping its origin gives the
// position at any depth. `ancestor` must be a parent of `widget`, direct or not, as mapTo demands.
QRect geometryIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The largest value a bound can take. With both bounds set to it, a draw can give no other number.
const QString widestNumber = u"18446744073709551615"_s;
const QString widestWinner = u"恭喜!被抽中的是: 18446744073709551615號"_s;
// Must equal the limit that the entry enforces: some rows go one character past it and expect a
// refusal, and fullEntryStillEdits fills the entry to exactly this length.
const int maxEntryLength = 1000;

// A range padded with leading zeros to exactly `length` characters.
QString rangeOfLength(int length)
{
    // `length` must be at least 5, the size of "1-100": 5 gives no padding, 998 gives 993 zeros.
    // Leading zeros leave the value alone, so the text stays a valid range.
    return QString(length - 5, u'0') + u"1-100"_s;
}

// The ways by which text reaches the entry. Each has its case in offer, and fullEntryStillEdits
// lists them by hand, so a new one belongs in both.
enum class EditPath { Typing, CtrlV, ShiftInsert, ContextMenu, Drop, InputMethod };

// Offers `text` to the entry the way a user would along `path`.
void offer(QLineEdit *entry, EditPath path, const QString &text)
{
    switch (path) {
    case EditPath::Typing:
        // Sends the characters one at a time, so each is an edit of its own; the other paths hand
        // over the whole text at once.
        QTest::keyClicks(entry, text);
        break;
    case EditPath::CtrlV:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
        break;
    case EditPath::ShiftInsert:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(entry, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case EditPath::ContextMenu: {
        QGuiApplication::clipboard()->setText(text);
        const QPoint at = entry->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, entry->mapToGlobal(at));
        QCoreApplication::sendEvent(entry, &request);
        // The menu has to be a child of the entry and still exist once sendEvent has returned,
        // which holds when it opens without an event loop of its own.
        QMenu *menu = entry->findChild<QMenu *>();
        // A check that fails in here returns from offer only; the test is marked as failed, but
        // its caller runs on.
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        // The text of the action carries its mnemonic and may go on with a tab and the shortcut,
        // so only the start is compared. It is the English text; a loaded translation would not
        // match.
        const auto paste = std::find_if(actions.cbegin(), actions.cend(),
            [](const QAction *action) { return action->text().startsWith(u"&Paste"_s); });
        QVERIFY(paste != actions.cend());
        // A disabled action ignores trigger(), so a paste that could not be tried shows up here
        // and not in a later comparison of the text.
        QVERIFY((*paste)->isEnabled());
        (*paste)->trigger();
        // Triggering the action from code does not close the menu, and an open popup takes input
        // that is meant for the entry.
        menu->close();
        break;
    }
    case EditPath::Drop: {
        // Has to outlive both events, which hold only a pointer to it.
        QMimeData data;
        data.setText(text);
        const QPointF at = entry->rect().center();
        // The enter event goes first, as in a real drag, so that the entry can accept the data
        // before the drop arrives.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(entry, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(entry, &drop);
        break;
    }
    case EditPath::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(entry, &commit);
        break;
    }
    }
}

} // namespace

// Lets the data functions hold an EditPath in a column. The macro specialises a Qt template, so it
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(EditPath)

class TestLotteryApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order of their declaration. A slot ending in _data is not a
    // test: it supplies the rows for the slot of the same name without the ending.
    void windowShowsItsWidgets();
    void textsDrawInArialAndTraditionalChinese();
    void blockIsStackedAndCentred_data();
    void blockIsStackedAndCentred();
    void windowGetsNoSmallerThanTheSmallestBlock();
    void f11AndEscapeSwitchFullScreen();
    void emptyResultKeepsOneLine();

    void drawFlashesTwentyRedNumbersThenTheWinner();
    void numbersStayWithinTheRange_data();
    void numbersStayWithinTheRange();
    void rejectedTextShowsTheMessage_data();
    void rejectedTextShowsTheMessage();
    void acceptedClickDuringDrawIsIgnored();
    void rejectedClickDuringDrawShowsMessageUntilNextStep();
    void clickQueuedWhileBusyTextPaintsStartsNothing();

    void widestNumbersLieInsideTheWindow();
    void overlongEditsAreRefusedWhole_data();
    void overlongEditsAreRefusedWhole();
    void fullEntryStillEdits();

    void entryIsNamedByThePrompt();
    void keyboardStartsADraw();
};

void TestLotteryApp::windowShowsItsWidgets()
{
    Window w;
    QCOMPARE(w.master.windowTitle(), u"抽籤"_s);
    QCOMPARE(w.master.size(), QSize(1080, 720));

    QCOMPARE(w.app.label->text(), u"輸入抽籤範圍（例如：1-100）:"_s);
    QCOMPARE(w.app.range_entry->text(), QString());
    QCOMPARE(w.app.draw_button->text(), u"開始抽籤"_s);
    QCOMPARE(w.app.result_label->text(), QString());

    // Where Arial is not installed, its metric-compatible twin comes first.
    const QString arial =
        QFontDatabase::families().contains(u"Arial"_s) ? u"Arial"_s : u"Liberation Sans"_s;
    // In the order of Window::block(): prompt, entry, button, result. At the starting size of 1080
    // by 720 the block has scale 1, so the design's sizes appear unchanged.
    const QList<int> points { 28, 24, 24, 36 };
    for (int i = 0; i < 4; ++i) {
        const QWidget *widget = w.block()[i];
        QCOMPARE(widget->parentWidget(), w.app.frame);
        // value(0) gives an empty string for an empty list, so a font without families fails the
        // comparison instead of reading out of bounds.
        QCOMPARE(widget->font().families().value(0), arial);
        QCOMPARE(widget->font().pointSize(), points[i]);
        QVERIFY(widget->isEnabled());
    }
    QCOMPARE(w.app.result_label->palette().color(QPalette::WindowText), QColor(u"blue"_s));
    QCOMPARE(w.app.is_drawing, false);
    QCOMPARE(w.app.color_index, 0);

    // 20 average characters of the entry's own font, plus its frame.
    const int averageChar = w.app.range_entry->fontMetrics().averageCharWidth();
    QVERIFY(w.app.range_entry->width() >= 20 * averageChar);
    QVERIFY(w.app.range_entry->width() < 21 * averageChar);
}

void TestLotteryApp::textsDrawInArialAndTraditionalChinese()
{
#ifdef Q_OS_WIN
    QSKIP("On Windows the offscreen platform knows only the fonts of one folder; the Windows "
          "platform's own test checks the faces there.");
#endif
    Window w;
    for (const QLabel *label : { w.app.label, w.app.result_label }) {
        // The text mixes Chinese with ASCII digits so that both the first family and the fallback
        // are needed to draw it.
        QTextLayout layout(u"輸入抽籤範圍 1-100"_s, label->font());
        layout.beginLayout();
        // glyphRuns() covers only text that has been laid out in lines, so a line is needed
        // although nothing is painted.
        layout.createLine();
        layout.endLayout();
        QStringList families;
        for (const QGlyphRun &run : layout.glyphRuns())
            families.append(run.rawFont().familyName());
        // Sorting makes the order of the runs irrelevant. Duplicates stay in, so the text must
        // come out as exactly two runs, one for each face.
        families.sort();
        QVERIFY2(families == QStringList({ u"Arial"_s, u"Noto Sans CJK TC"_s })
                || families == QStringList({ u"Liberation Sans"_s, u"Noto Sans CJK TC"_s }),
            qPrintable(families.join(u", ")));
    }
}

void TestLotteryApp::blockIsStackedAndCentred_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QString>("resultText");

    // From the smallest window to a 4K screen, and the shapes where one side limits the block.
    const QList<QSize> sizes { QSize(540, 360), QSize(810, 540), QSize(1080, 720), QSize(1366, 768),
        QSize(1920, 1080), QSize(3840, 2160), QSize(3000, 720), QSize(1080, 3000),
        QSize(700, 560) };
    // Each of the nine sizes runs with an empty and a very wide result, 18 rows in all, because
    // the result label can set the width of the whole block.
    for (const QSize &size : sizes) {
        const QByteArray name =
            QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        QTest::newRow(name + ", empty result") << size << QString();
        QTest::newRow(name + ", widest winner") << size << widestWinner;
    }
}

// The block keeps its design at every size: stacked, centred, scaled as a whole, and never cut.
void TestLotteryApp::blockIsStackedAndCentred()
{
    QFETCH(QSize, windowSize);
    QFETCH(QString, resultText);

    Window w;
    w.master.resize(windowSize);
    w.app.result_label->setText(resultText);
    QTRY_COMPARE(w.master.size(), windowSize);
    // The frame reaches its natural size only after the layout has taken in the new fonts and
    // text; measuring earlier would read the old geometry.
    QTRY_COMPARE(w.app.frame->size(), w.app.frame->sizeHint());

    // Comes from the program's own function, so this test proves only that the block follows the
    // scale. Fixed results are pinned elsewhere: 18 points in the smallest window and 54 in full
    // screen.
    const qreal scale = blockScale(windowSize, 48);
    const QList<int> points { 28, 24, 24, 36 };
    // Rounded once and then multiplied, so the sums below are exact in pixels. At scale 0.5 it is
    // 10: 20 pixels between two widgets, and 80 in the height of the frame.
    const int padding = qRound(20 * scale);
    const QRect frame = w.app.frame->geometry();
    QVERIFY2(w.master.rect().contains(frame), "the block is cut");
    // One pixel of slack, since a centre in whole pixels is rounded when the free space is odd.
    QVERIFY(qAbs(frame.center().x() - w.master.rect().center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - w.master.rect().center().y()) <= 1);

    int widest = 0;
    int contentHeight = 0;
    // Each widget has one padding above and one below it, so the first starts one padding down and
    // the others two paddings after the one before.
    int expectedTop = padding;
    for (int i = 0; i < 4; ++i) {
        const QWidget *widget = w.block()[i];
        // Scaled sizes can be fractions of a point, which pointSize() would lose; QCOMPARE allows
        // for rounding in doubles.
        QCOMPARE(widget->font().pointSizeF(), points[i] * scale);
        const QRect r = geometryIn(widget, w.app.frame);
        QCOMPARE(r.top(), expectedTop);
        // Compares the left margin with the right one. QRect::right() is the last column inside:
        // in a frame 100 wide, a widget 60 wide at 20 has right() 79, which leaves 100 - 79 - 1 =
        // 20.
        QVERIFY2(qAbs(r.left() - (frame.width() - r.right() - 1)) <= 1,
            widget->metaObject()->className());
        // At its natural size, as a layout reckons it from the widget's hints and limits.
        QCOMPARE(r.size(), QWidgetItem(const_cast<QWidget *>(widget)).sizeHint());
        expectedTop = r.bottom() + 1 + 2 * padding;
        widest = qMax(widest, r.width());
        contentHeight += r.height();
    }
    // There is no padding at the sides: the widest widget alone sets the width of the frame.
    QCOMPARE(frame.width(), widest);
    QCOMPARE(frame.height(), contentHeight + 8 * padding);

    // The whole text is laid out, however wide.
    const QLabel *result = w.app.result_label;
    QVERIFY(result->width() >= result->fontMetrics().horizontalAdvance(resultText));
    // The entry stays 20 average characters of its own font wide.
    const int averageChar = w.app.range_entry->fontMetrics().averageCharWidth();
    QVERIFY(w.app.range_entry->width() >= 20 * averageChar);
    QVERIFY(w.app.range_entry->width() < 21 * averageChar);
}

void TestLotteryApp::windowGetsNoSmallerThanTheSmallestBlock()
{
    Window w;
    QCOMPARE(w.master.minimumSize(), QSize(540, 360));
    w.master.resize(300, 200);
    // QWidget::resize keeps to the minimum size by itself, so the result can be compared without
    // waiting.
    QCOMPARE(w.master.size(), QSize(540, 360));
    // Half of the design's 36 points, as 540 by 360 is half of 1080 by 720.
    QCOMPARE(w.app.result_label->font().pointSizeF(), 18.0);
}

// F11 fills the screen with the window and its block grows with it; F11 or Escape returns the
// window to its size. Escape is left to the widgets while the window is not full screen.
void TestLotteryApp::f11AndEscapeSwitchFullScreen()
{
    Window w;
    w.master.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.master));
    // This text is a witness: it must come through every switch below unchanged, so neither key
    // may edit the entry.
    QTest::keyClicks(w.app.range_entry, u"1-100"_s);
    const QRect screen = w.master.screen()->geometry();

    // Enters by F11 both times and leaves once by each key, starting from the normal window again
    // in the second round.
    for (const auto leave : { Qt::Key_F11, Qt::Key_Escape }) {
        QTest::keyClick(w.app.range_entry, Qt::Key_F11);
        QTRY_VERIFY(w.master.isFullScreen());
        QTRY_COMPARE(w.master.geometry(), screen);
        // The factor 1.5 belongs to the screen that the test platform offers; a screen of another
        // size would give another scale.
        QCOMPARE(w.app.result_label->font().pointSizeF(), 36 * 1.5);

        QTest::keyClick(w.app.range_entry, leave);
        QTRY_VERIFY(!w.master.isFullScreen());
        QTRY_COMPARE(w.master.size(), QSize(1080, 720));
        QCOMPARE(w.app.result_label->font().pointSizeF(), 36.0);
        QCOMPARE(w.app.range_entry->text(), u"1-100"_s);
        QCOMPARE(QApplication::focusWidget(), w.app.range_entry);
    }

    // The window manager's full screen leaves with Escape too.
    w.master.setWindowState(Qt::WindowFullScreen);
    QTRY_VERIFY(w.master.isFullScreen());
    QTest::keyClick(w.app.range_entry, Qt::Key_Escape);
    QTRY_VERIFY(!w.master.isFullScreen());

    QTest::keyClick(w.app.range_entry, Qt::Key_Escape);
    // No change is expected, so there is nothing to poll for; the wait gives an unwanted change of
    // state time to appear.
    QTest::qWait(100);
    QCOMPARE(w.master.windowState(), Qt::WindowNoState);
    QCOMPARE(w.master.size(), QSize(1080, 720));
    QCOMPARE(w.app.range_entry->text(), u"1-100"_s);
}

void TestLotteryApp::emptyResultKeepsOneLine()
{
    Window w;
    // The height without text is the reference: a one-line text must change neither it nor the top
    // of the block, or the widgets would jump when a draw begins.
    const int emptyHeight = w.app.result_label->height();
    const QRect frameAtStart = w.app.frame->geometry();
    QVERIFY(emptyHeight >= w.app.result_label->fontMetrics().height());

    for (const QString &text : { busyText, invalidRangeMessage, u"123"_s }) {
        w.app.result_label->setText(text);
        QTRY_COMPARE(w.app.result_label->height(), emptyHeight);
        QCOMPARE(w.app.frame->geometry().top(), frameAtStart.top());
    }
}

void TestLotteryApp::drawFlashesTwentyRedNumbersThenTheWinner()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000000"_s);
    // The first number is shown within the click, which then arms the timer of the second.
    QVERIFY(w.app.is_drawing);
    QCOMPARE(w.armedSteps.size(), 1);
    QCOMPARE(w.armedSteps[0].shownWhenArmed, w.app.result_label->text());
    QVERIFY(w.waitForWinner());
    // The program sets the winner's text before it is painted, so the recorder may need another
    // turn of the event loop to see it.
    QTRY_VERIFY(winnerIn(recorder.shown.last().text));

    // The busy text, painted blue before anything else; then the numbers in red, each painted
    // number one that the program set, in order (a busy machine may paint only the last of two);
    // the winner last.
    const QList<Shown> &shown = recorder.shown;
    QCOMPARE(shown.first().text, busyText);
    QCOMPARE(shown.first().color, QColor(u"blue"_s));
    qsizetype set = 0;
    for (qsizetype i = 1; i + 1 < shown.size(); ++i) {
        // `set` only moves forward, so each painted number is searched from where the last one was
        // found. With 7, 9, 4 set and 7, 4 painted it goes from 0 to 2; with 4 painted before 7 it
        // runs off the end and the check fails.
        while (set < w.armedSteps.size() && w.armedSteps[set].shownWhenArmed != shown[i].text)
            ++set;
        QVERIFY2(set < w.armedSteps.size(), qPrintable(shown[i].text + u" painted out of order"_s));
        QCOMPARE(shown[i].color, QColor(u"red"_s));
    }
    const auto winner = winnerIn(shown.last().text);
    QVERIFY(*winner >= 1 && *winner <= 1'000'000'000);

    // Each number armed one precise 100 ms timer for the step after it, the 20th for the winner.
    // Each timer is armed from within the step before, so a late step delays the rest and none
    // is ever caught up; and none ran before its 100 ms were up. How late they run on a busy
    // machine is for bench/measure-program.sh to measure.
    QCOMPARE(w.armedSteps.size(), 20);
    for (int i = 0; i < 20; ++i) {
        const ArmedStep &step = w.armedSteps[i];
        QCOMPARE(step.delay, std::chrono::milliseconds(100));
        QCOMPARE(step.type, Qt::PreciseTimer);
        const std::uint64_t number = numberIn(step.shownWhenArmed);
        QVERIFY(number >= 1 && number <= 1'000'000'000);
        // A step that never ran still has ranNs at -1.
        QVERIFY(step.ranNs >= 0);
        // The clock counts nanoseconds and the timer whole milliseconds, hence one millisecond of
        // slack below the 100.
        QVERIFY2(step.ranNs - step.armedNs >= 99'000'000,
            qPrintable(u"step %1 ran %2 ns after it was armed"_s.arg(i + 1).arg(
                step.ranNs - step.armedNs)));
        // The first timer was armed by the click itself, so it has no earlier step to follow.
        if (i > 0)
            QVERIFY(step.armedNs >= w.armedSteps[i - 1].ranNs);
    }
}

void TestLotteryApp::numbersStayWithinTheRange_data()
{
    // rangeText is what the user types, in any accepted form; the other two columns give its
    // bounds in plain decimal, for numberIn to read.
    QTest::addColumn<QString>("rangeText");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    QTest::newRow("equal bounds") << u"5-5"_s << u"5"_s << u"5"_s;
    QTest::newRow("leading zeros") << u"007-010"_s << u"7"_s << u"10"_s;
    QTest::newRow("full-width digits") << u"\uff10-\uff13"_s << u"0"_s << u"3"_s;
    // The one range whose count of values, 2^64, does not fit in 64 bits.
    QTest::newRow("the whole width")
        << u"0-18446744073709551615"_s << u"0"_s << u"18446744073709551615"_s;
    QTest::newRow("the top value") << u"18_446_744_073_709_551_615-018446744073709551615"_s
                                   << u"18446744073709551615"_s << u"18446744073709551615"_s;
}

void TestLotteryApp::numbersStayWithinTheRange()
{
    QFETCH(QString, rangeText);
    QFETCH(QString, start);
    QFETCH(QString, end);

    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(rangeText);
    QVERIFY(w.waitForWinner());
    QTRY_VERIFY(winnerIn(recorder.shown.last().text));

    // Plain ASCII decimal, whatever digits were typed.
    QList<std::uint64_t> drawn;
    for (const Shown &s : recorder.numbers())
        drawn.append(numberIn(s.text));
    // numbers() leaves out what is not plain ASCII decimal, so numbers shown in other digits would
    // give an empty list, and without this check the loop below would test the winner alone.
    QVERIFY(!drawn.isEmpty());
    drawn.append(*winnerIn(recorder.shown.last().text));
    for (const std::uint64_t number : drawn)
        QVERIFY(number >= numberIn(start) && number <= numberIn(end));
}

void TestLotteryApp::rejectedTextShowsTheMessage_data()
{
    QTest::addColumn<QString>("rangeText");
    // Here both bounds are valid and only their order is refused; the other two rows have no
    // hyphen to split at.
    QTest::newRow("reversed") << u"10-1"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("words") << u"一到十"_s;
}

void TestLotteryApp::rejectedTextShowsTheMessage()
{
    QFETCH(QString, rangeText);

    Window w;
    w.draw(rangeText);
    QCOMPARE(w.app.result_label->text(), invalidRangeMessage);
    QCOMPARE(w.app.result_label->palette().color(QPalette::WindowText), QColor(u"blue"_s));
    QCOMPARE(w.app.is_drawing, false);
    // As long as three steps of a draw: one started by mistake would have replaced the message by
    // then.
    QTest::qWait(300);
    QCOMPARE(w.app.result_label->text(), invalidRangeMessage);
}

void TestLotteryApp::acceptedClickDuringDrawIsIgnored()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-10"_s);
    QVERIFY(w.waitForNumbers(3));
    // This range is valid but shares no number with the first, so any value taken from it would
    // show up as greater than 10.
    w.draw(u"500-600"_s);
    QVERIFY(w.app.is_drawing);
    QVERIFY(w.waitForWinner());

    const QString winnerText = w.app.result_label->text();
    QVERIFY(winnerIn(winnerText));
    QVERIFY(*winnerIn(winnerText) <= 10);
    for (const Shown &s : recorder.numbers())
        QVERIFY(numberIn(s.text) <= 10);
    // No second draw follows.
    QTest::qWait(300);
    QCOMPARE(w.app.result_label->text(), winnerText);
    // One draw arms 20 steps; a second one would have added to them.
    QCOMPARE(w.armedSteps.size(), 20);
}

void TestLotteryApp::rejectedClickDuringDrawShowsMessageUntilNextStep()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.draw(u"1-1000000000"_s);
    QVERIFY(w.waitForNumbers(3));
    w.draw(u"abc"_s);
    // Compared at once, without waiting, because the next step of the running draw replaces the
    // message.
    QCOMPARE(w.app.result_label->text(), invalidRangeMessage);
    // The count so far is the index of the next step to be armed: with 3 armed, armedSteps[3]
    // holds what replaced the message. At 20 only the winner is still to come, so there is no such
    // entry to read.
    const qsizetype numbersBefore = w.armedSteps.size();
    QVERIFY(w.app.is_drawing);
    QVERIFY(w.waitForWinner());
    QVERIFY(winnerIn(w.app.result_label->text()));

    // The next step replaced the message with a number, and the draw went on to its end.
    if (numbersBefore < 20)
        QVERIFY(numberIn(w.armedSteps[numbersBefore].shownWhenArmed) >= 1);
    QCOMPARE(w.armedSteps.size(), 20);
    // Where the message was painted, a number came after it.
    const auto message = std::find_if(recorder.shown.cbegin(), recorder.shown.cend(),
        [](const Shown &s) { return s.text == invalidRangeMessage; });
    // A step may replace the message before it is ever painted, so its absence from the recording
    // is no failure.
    if (message != recorder.shown.cend()) {
        QVERIFY(message + 1 != recorder.shown.cend());
        QVERIFY(!(message + 1)->text.isEmpty() && (message + 1)->text != invalidRangeMessage);
    }
}

void TestLotteryApp::clickQueuedWhileBusyTextPaintsStartsNothing()
{
    Window w;
    ResultRecorder recorder(w.app.result_label);
    w.app.range_entry->setText(u"1-1000000000"_s);
    // Both clicks wait in the event queue; the second is delivered while the first paints its
    // busy text.
    for (int i = 0; i < 2; ++i)
        QMetaObject::invokeMethod(w.app.draw_button, &QPushButton::click, Qt::QueuedConnection);
    // The queued clicks run only when this wait starts the event loop.
    QTRY_VERIFY(w.app.is_drawing);
    QVERIFY(w.waitForWinner());
    QTest::qWait(300);
    // Had the second click begun a draw of its own, more than 20 steps would have been armed.
    QCOMPARE(w.armedSteps.size(), 20);
    QVERIFY(winnerIn(w.app.result_label->text()));
}

void TestLotteryApp::widestNumbersLieInsideTheWindow()
{
    Window w;
    const QRect window = w.master.rect();
    ResultRecorder recorder(w.app.result_label);
    w.draw(widestNumber + u'-' + widestNumber);
    // All numbers of this draw are the same text in the same colour, which the recorder notes
    // once, so the count stays at 1 however many are painted.
    QTRY_COMPARE(recorder.numbers().size(), 1);
    // The order follows the running draw: the flashed number has to be seen first, then the second
    // pass waits for the announcement that replaces it.
    for (const QString &text : { widestNumber, widestWinner }) {
        QTRY_COMPARE(w.app.result_label->text(), text);
        QTRY_COMPARE(w.app.frame->size(), w.app.frame->sizeHint());
        const QRect label = geometryIn(w.app.result_label, &w.master);
        QVERIFY2(window.contains(label), qPrintable(text));
        // The whole text is laid out: the label is as wide as the text needs.
        QVERIFY(w.app.result_label->width()
            >= w.app.result_label->fontMetrics().horizontalAdvance(text));
        QVERIFY(qAbs(w.app.frame->geometry().center().x() - window.center().x()) <= 1);
        QVERIFY(qAbs(w.app.frame->geometry().center().y() - window.center().y()) <= 1);
    }
}

void TestLotteryApp::overlongEditsAreRefusedWhole_data()
{
    QTest::addColumn<EditPath>("path");
    QTest::addColumn<int>("lengthBefore");
    // The length of the valid range already in the entry; 5 is the bare "1-100".
    QTest::addColumn<QString>("incoming");

    const QString tenMegabytes(10'000'000, u'7');
    QTest::newRow("typing at the limit") << EditPath::Typing << maxEntryLength << u"7"_s;
    QTest::newRow("Ctrl+V, 10 MB") << EditPath::CtrlV << 5 << tenMegabytes;
    // 5 + 996 = 1001 characters, the shortest paste that has to be refused here.
    QTest::newRow("Ctrl+V, one character too many")
        << EditPath::CtrlV << 5 << QString(maxEntryLength - 4, u'0');
    QTest::newRow("Shift+Insert, 10 MB") << EditPath::ShiftInsert << 5 << tenMegabytes;
    QTest::newRow("context menu paste, 10 MB") << EditPath::ContextMenu << 5 << tenMegabytes;
    QTest::newRow("drop, 10 MB") << EditPath::Drop << 5 << tenMegabytes;
    // 997 + 4 = 1001: three of the four zeros would fit, but the commit has to be refused as a
    // whole.
    QTest::newRow("input method commit, one too many")
        << EditPath::InputMethod << maxEntryLength - 3 << u"0000"_s;
}

void TestLotteryApp::overlongEditsAreRefusedWhole()
{
    QFETCH(EditPath, path);
    QFETCH(int, lengthBefore);
    QFETCH(QString, incoming);

    Window w;
    const QString before = rangeOfLength(lengthBefore);
    w.app.range_entry->setText(before);
    w.app.range_entry->setFocus();
    // Away from both ends of the text, so that a refused edit which still moved the cursor would
    // be noticed.
    w.app.range_entry->setCursorPosition(2);
    offer(w.app.range_entry, path, incoming);

    QCOMPARE(w.app.range_entry->text(), before);
    // A drag moves the cursor along with it, as it always does.
    if (path != EditPath::Drop)
        QCOMPARE(w.app.range_entry->cursorPosition(), 2);
    // A refused edit is reported with the same message as an invalid range, though no draw was
    // asked for.
    QCOMPARE(w.app.result_label->text(), invalidRangeMessage);
}

void TestLotteryApp::fullEntryStillEdits()
{
    // Every path still inserts what fits, up to the last character.
    const QList<EditPath> paths { EditPath::Typing, EditPath::CtrlV, EditPath::ShiftInsert,
        EditPath::ContextMenu, EditPath::Drop, EditPath::InputMethod };
    for (EditPath path : paths) {
        // A new window for each path, so that the undo history and the result label start out
        // empty.
        Window w;
        w.app.range_entry->setText(rangeOfLength(maxEntryLength - 2));
        w.app.range_entry->setFocus();
        // At the start, the offered zeros join the padding, so 998 characters and 2 more give
        // exactly rangeOfLength(1000). A drop goes in at its own point, which lies among the
        // leading zeros as well.
        w.app.range_entry->home(false);
        offer(w.app.range_entry, path, u"00"_s);
        QCOMPARE(w.app.range_entry->text(), rangeOfLength(maxEntryLength));
        // Reaching the limit exactly is no refusal, so no message may appear.
        QCOMPARE(w.app.result_label->text(), QString());
        // Deleting and undoing still work at the limit.
        QTest::keyClick(w.app.range_entry, Qt::Key_Backspace);
        QCOMPARE(w.app.range_entry->text().size(), maxEntryLength - 1);
        // Undoing takes the text from 999 characters back to 1000, which the limit must let
        // through like any other edit that fits.
        w.app.range_entry->undo();
        QCOMPARE(w.app.range_entry->text(), rangeOfLength(maxEntryLength));
    }
}

void TestLotteryApp::entryIsNamedByThePrompt()
{
    Window w;
    // Qt keeps ownership of the interfaces it returns here, so the test must not delete them.
    QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(w.app.range_entry);
    QCOMPARE(entry->role(), QAccessible::EditableText);
    // The entry's accessible name has to be the prompt's text, which tells users of a screen
    // reader what to type.
    QCOMPARE(entry->text(QAccessible::Name), w.app.label->text());
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(w.app.draw_button);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), u"開始抽籤"_s);
}

void TestLotteryApp::keyboardStartsADraw()
{
    Window w;
    w.master.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.master));
    // Focus starts in the entry; typing, Tab and Space start a draw.
    QTRY_COMPARE(QApplication::focusWidget(), w.app.range_entry);
    QTest::keyClicks(w.app.range_entry, u"1-9"_s);
    // Sent to whichever widget has the focus, so this tests the real tab order: the button has to
    // come right after the entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.app.draw_button);
    // A push button clicks when Space is released; keyClick sends both the press and the release.
    QTest::keyClick(w.app.draw_button, Qt::Key_Space);
    QVERIFY(w.app.is_drawing);
    QVERIFY(w.waitForWinner());
}

// Supplies a main() that creates the QApplication which widgets need. The moc output included
// after it is required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestLotteryApp)
#include "tst_lottery_app.moc"
