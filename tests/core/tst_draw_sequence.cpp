/*
 * Plays the sequence of steps from a button press to the winner, using a random source that
 * repeats one word so that every drawn number can be worked out by hand. A press yields a first
 * step and, if it starts a draw, the bounds; these go back in with a running count until a step no
 * longer asks for another number. Delays are compared as values and never waited for, so no event
 * loop is needed. Each test builds its own sequence, since the drawing flag and the colour index
 * carry over between calls.
 */
#include "draw_sequence.h"
#include "qt_text.h"
#include "texts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A random source that always gives `word`.
RandomWords constantWords(std::uint32_t word)
{
    // The word is captured by value because the returned function outlives this call. Choose words
    // that land inside the range: a value outside it would be redrawn, and this source would give
    // the same one forever.
    return [word](std::span<std::uint32_t> out) { std::ranges::fill(out, word); };
}

QString text(const DrawStep &step)
{
    // An absent text and an empty one compare equal after this, so tests that care about absence
    // look at `step.text` itself.
    return step.text ? QString::fromStdString(*step.text) : QString();
}

QString color(const DrawStep &step)
{
    return step.color ? QString::fromLatin1(step.color->data(), qsizetype(step.color->size()))
                      : QString();
}

// Runs a whole draw from a press to the winner, as a face does, and returns every step.
QList<DrawStep> wholeDraw(DrawSequence &draw, std::u16string_view range, const RandomWords &random)
{
    const DrawStart started = draw.start_draw(range);
    QList<DrawStep> steps { started.step };
    // Without bounds there is nothing to animate, so a refused range gives a list of one step.
    if (!started.bounds)
        return steps;
    int count = 0;
    do {
        steps.append(draw.animate_draw(*started.bounds, count, random));
        // The count returned by one step is the input of the next: 0 to 19 give the red numbers,
        // and 20 gives the winner.
        count = steps.last().count;
    } while (steps.last().next == DrawStep::Next::number);
    return steps;
}

} // namespace

class TestDrawSequence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDrawShowsTwentyRedNumbersThenTheWinner_data();
    void aDrawShowsTwentyRedNumbersThenTheWinner();
    void pressesDuringADraw();
    void rejectedTextChangesNothing();
    void colorsCycleInOrderAcrossDraws();
    void textsAreTheOnesThePageIsTestedFor();
};

void TestDrawSequence::aDrawShowsTwentyRedNumbersThenTheWinner_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("number");

    // 1-100 has 100 values and needs 7 bits; the word 6 is within them, so the number is 1 + 6 =
    // 7.
    QTest::newRow("1-100") << u"1-100"_s << 6u << u"7"_s;
    QTest::newRow("leading zeros are not shown") << u"007-010"_s << 2u << u"9"_s;
    QTest::newRow("equal bounds") << u"5-5"_s << 0u << u"5"_s;
    QTest::newRow("the whole width")
        << u"0-18446744073709551615"_s << 0xFFFFFFFFu << u"18446744073709551615"_s;
    // Devanagari digits for 1-100; the result is still shown in ASCII digits.
    QTest::newRow("digits of another script") << u"\u0967-\u0967\u0966\u0966"_s << 6u << u"7"_s;
}

void TestDrawSequence::aDrawShowsTwentyRedNumbersThenTheWinner()
{
    QFETCH(QString, range);
    QFETCH(quint32, word);
    QFETCH(QString, number);

    DrawSequence draw;
    const QList<DrawStep> steps = wholeDraw(draw, utf16(range), constantWords(word));
    // The busy text, twenty numbers and the winner.
    QCOMPARE(steps.size(), 1 + 20 + 1);

    QCOMPARE(text(steps.first()), qtText(busy_text));
    QVERIFY(steps.first().spoken);
    for (int i = 1; i <= 20; ++i) {
        const DrawStep &step = steps[i];
        QCOMPARE(text(step), number);
        QCOMPARE(color(step), u"red"_s);
        QVERIFY(!step.spoken);
        QCOMPARE(step.next, DrawStep::Next::number);
        QCOMPARE(step.delay, 100ms);
        QCOMPARE(step.count, i);
    }
    const DrawStep &winner = steps.last();
    QCOMPARE(text(winner), qtText(winner_prefix) + number + qtText(winner_suffix));
    QVERIFY(winner.spoken);
    QCOMPARE(color(winner), u"red"_s);
    QCOMPARE(winner.next, DrawStep::Next::color);
    QCOMPARE(winner.delay, 500ms);
    // The draw is over as soon as the winner is returned, although its colours go on cycling.
    QVERIFY(!draw.is_drawing);
}

void TestDrawSequence::pressesDuringADraw()
{
    DrawSequence draw;
    const DrawStart first = draw.start_draw(u"1-10");
    QVERIFY(first.bounds);
    QVERIFY(draw.is_drawing);

    // A valid range is ignored, whatever it is; text that is no range gets the message.
    const DrawStart ignored = draw.start_draw(u"20-30");
    QVERIFY(!ignored.bounds);
    // Neither text nor colour is set, so an ignored press leaves the label as it is.
    QVERIFY(!ignored.step.text && !ignored.step.color);
    QCOMPARE(ignored.step.next, DrawStep::Next::nothing);
    const DrawStart refused = draw.start_draw(u"abc");
    QVERIFY(!refused.bounds);
    QCOMPARE(text(refused.step), qtText(invalid_range_message));
    QVERIFY(refused.step.spoken);
    QVERIFY(draw.is_drawing);

    // The draw ends with its own bounds, and then a press starts the next one.
    const DrawStep winner = draw.animate_draw(*first.bounds, 20, constantWords(3));
    // From 1-10 the word 3 gives 1 + 3 = 4; had the ignored press replaced the bounds with 20-30,
    // it would be 23.
    QCOMPARE(text(winner), qtText(winner_prefix) + u"4"_s + qtText(winner_suffix));
    QVERIFY(draw.start_draw(u"20-30").bounds);
}

void TestDrawSequence::rejectedTextChangesNothing()
{
    DrawSequence draw;
    // Empty, reversed, one hyphen too many, a space inside a number, and a fullwidth hyphen
    // between fullwidth digits. One sequence takes them all, so state left behind by one refusal
    // would show in the next.
    for (std::u16string_view range : { u"", u"10-1", u"1-2-3", u"1 0-20", u"\uFF11\uFF0D\uFF12" }) {
        const DrawStart refused = draw.start_draw(range);
        QVERIFY(!refused.bounds);
        QCOMPARE(text(refused.step), qtText(invalid_range_message));
        // The message keeps whatever colour the label has: blue before any draw.
        QVERIFY(!refused.step.color);
        QCOMPARE(refused.step.next, DrawStep::Next::nothing);
        QVERIFY(!draw.is_drawing);
        QCOMPARE(draw.color_index, 0);
    }
}

void TestDrawSequence::colorsCycleInOrderAcrossDraws()
{
    DrawSequence draw;
    const RandomWords zeros = constantWords(0);
    QStringList colors;
    colors << color(wholeDraw(draw, u"1-9", zeros).last());
    for (int i = 0; i < 8; ++i) {
        const DrawStep step = draw.cycle_rainbow_colors();
        QCOMPARE(step.next, DrawStep::Next::color);
        QCOMPARE(step.delay, 500ms);
        QVERIFY(!step.text);
        colors << color(step);
    }
    // The next winner goes on where the colours stopped; the red numbers do not count.
    colors << color(wholeDraw(draw, u"1-9", zeros).last());
    QCOMPARE(colors,
        QStringList({ u"red"_s, u"orange"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"indigo"_s,
            u"violet"_s, u"red"_s, u"orange"_s, u"yellow"_s }));
    // One winner, eight cycles and another winner take ten colours out of seven, so the next index
    // is 10 mod 7 = 3.
    QCOMPARE(draw.color_index, 3);
}

// The browser tests check the page's texts against the same file.
void TestDrawSequence::textsAreTheOnesThePageIsTestedFor()
{
    QFile file(u":/texts.json"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject texts = QJsonDocument::fromJson(file.readAll()).object()[u"texts"].toObject();
    const std::pair<const char *, std::string_view> ours[] { { "window_title", window_title },
        { "range_prompt", range_prompt }, { "draw_button_text", draw_button_text },
        { "invalid_range_message", invalid_range_message }, { "busy_text", busy_text },
        { "browser_too_old_message", browser_too_old_message }, { "winner_prefix", winner_prefix },
        { "winner_suffix", winner_suffix } };
    // Equal sizes catch a text that only the JSON file has; the loop below catches one that is
    // missing there or differs.
    QCOMPARE(texts.size(), qsizetype(std::size(ours)));
    for (const auto &[name, text] : ours)
        QCOMPARE(texts[QLatin1StringView(name)].toString(), qtText(text));
}

QTEST_APPLESS_MAIN(TestDrawSequence)
#include "tst_draw_sequence.moc"
