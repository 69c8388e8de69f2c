#include "random_source.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <deque>
#include <limits>
#include <map>

namespace {

// Hands out the words it was given, in order, and counts how many it handed out.
struct ScriptedWords {
    std::deque<quint32> words;
    int used = 0;

    RandomWords source()
    {
        return [this](std::span<quint32> out) {
            for (quint32 &word : out) {
                if (words.empty())
                    qFatal("the scripted random words ran out");
                word = words.front();
                words.pop_front();
                ++used;
            }
        };
    }
};

constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();

// The chi-square value that a fair draw exceeds with probability 1e-6 (Wilson-Hilferty), so the
// test fails only for a real bias, never by bad luck.
double chiSquareLimit(int degreesOfFreedom)
{
    const double z = 4.7534; // the standard normal quantile for an upper tail of 1e-6
    const double k = degreesOfFreedom;
    return k * std::pow(1.0 - 2.0 / (9.0 * k) + z * std::sqrt(2.0 / (9.0 * k)), 3.0);
}

} // namespace

class TestUniformDraw : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void redrawsValuesOutsideTheSpan();
    void readsWordsLeastSignificantFirst();
    void wholeWidthTakesEveryWordAsItIs();
    void threeRandomBitsGiveEveryValueEqually();
    void equalBoundsNeedNoRandomness();
    void systemSourceReachesTheTop();
    void passesChiSquare_data();
    void passesChiSquare();
};

void TestUniformDraw::redrawsValuesOutsideTheSpan()
{
    // 10..14 spans 5 values and needs 3 bits; bits above those are ignored.
    ScriptedWords script { { 7, 5, 0xFFFF'FFF9 } };
    QCOMPARE(draw_uniform(10, 14, script.source()), std::uint64_t(11));
    QCOMPARE(script.used, 3);

    // 0 .. 3 * 2^62 - 1 needs all 64 bits; the top quarter of them is redrawn.
    ScriptedWords wide { { 0, 0xC000'0000, 0xFFFF'FFFF, 0xFFFF'FFFF, 9, 0xBFFF'FFFF } };
    const std::uint64_t end = 3 * (std::uint64_t(1) << 62) - 1;
    QCOMPARE(draw_uniform(0, end, wide.source()), 0xBFFF'FFFF'0000'0009);
    QCOMPARE(wide.used, 6);
}

void TestUniformDraw::readsWordsLeastSignificantFirst()
{
    // 0 .. 2^40 needs 41 bits, two words: bit 40 is bit 8 of the second word.
    ScriptedWords script { { 1, 0x100, 0, 0x300, 5, 0 } };
    const RandomWords source = script.source();
    const std::uint64_t end = std::uint64_t(1) << 40;
    QCOMPARE(draw_uniform(0, end, source), end); // 2^40 + 1 is redrawn; bit 41 is masked off
    QCOMPARE(draw_uniform(0, end, source), std::uint64_t(5));
    QCOMPARE(script.used, 6);
    // Up to 32 bits a draw takes one word.
    ScriptedWords narrow { { 0xFFFF'FFFF } };
    QCOMPARE(draw_uniform(1, std::uint64_t(1) << 32, narrow.source()), std::uint64_t(1) << 32);
    QCOMPARE(narrow.used, 1);
}

void TestUniformDraw::wholeWidthTakesEveryWordAsItIs()
{
    // 2^64 values: nothing is ever redrawn, and the top value is reachable.
    ScriptedWords script { { 0xFFFF'FFFF, 0xFFFF'FFFF, 1, 2, 0, 0 } };
    const RandomWords source = script.source();
    QCOMPARE(draw_uniform(0, top, source), top);
    QCOMPARE(draw_uniform(0, top, source), 0x0000'0002'0000'0001);
    QCOMPARE(draw_uniform(0, top, source), std::uint64_t(0));
    QCOMPARE(script.used, 6);
}

void TestUniformDraw::threeRandomBitsGiveEveryValueEqually()
{
    // A source that runs through all eight 3-bit values in turn. Mapping by modulo would give
    // 0, 1 and 2 twice as often as 3 and 4.
    quint32 next = 0;
    const RandomWords threeBits = [&next](std::span<quint32> out) {
        for (quint32 &word : out)
            word = next++ % 8;
    };
    std::map<std::uint64_t, int> counts;
    for (int i = 0; i < 5000; ++i)
        ++counts[draw_uniform(0, 4, threeBits)];
    const std::map<std::uint64_t, int> expected { { 0, 1000 }, { 1, 1000 }, { 2, 1000 },
        { 3, 1000 }, { 4, 1000 } };
    QCOMPARE(counts, expected);
}

void TestUniformDraw::equalBoundsNeedNoRandomness()
{
    ScriptedWords empty;
    QCOMPARE(draw_uniform(5, 5, empty.source()), std::uint64_t(5));
    QCOMPARE(draw_uniform(top, top, empty.source()), top);
    QCOMPARE(empty.used, 0);
}

void TestUniformDraw::systemSourceReachesTheTop()
{
    const RandomWords system = systemRandomWords();
    std::map<std::uint64_t, int> seen;
    for (int i = 0; i < 300; ++i) {
        const std::uint64_t value = draw_uniform(top - 2, top, system);
        QVERIFY(value >= top - 2);
        ++seen[value];
    }
    QCOMPARE(seen.size(), size_t(3));
}

void TestUniformDraw::passesChiSquare_data()
{
    QTest::addColumn<std::uint64_t>("start");
    QTest::addColumn<std::uint64_t>("end");
    QTest::addColumn<int>("buckets");
    QTest::addColumn<int>("draws");

    QTest::newRow("1-3") << std::uint64_t(1) << std::uint64_t(3) << 3 << 60'000;
    QTest::newRow("1-100") << std::uint64_t(1) << std::uint64_t(100) << 100 << 200'000;
    // Spans of three quarters of a power of two: taking the value modulo the span would make
    // the first third twice as likely as the rest.
    QTest::newRow("3 * 2^30 values")
        << std::uint64_t(7) << std::uint64_t(7 + 3 * (1ULL << 30) - 1) << 48 << 100'000;
    QTest::newRow("3 * 2^62 values")
        << std::uint64_t(1) << std::uint64_t(3 * (1ULL << 62)) << 48 << 100'000;
    QTest::newRow("the whole width") << std::uint64_t(0) << top << 64 << 100'000;
}

void TestUniformDraw::passesChiSquare()
{
    QFETCH(std::uint64_t, start);
    QFETCH(std::uint64_t, end);
    QFETCH(int, buckets);
    QFETCH(int, draws);

    QRandomGenerator generator(20261215);
    const RandomWords source = randomWordsFrom(&generator);
    // The number of values can be 2^64, one more than 64 bits hold.
    const unsigned __int128 values = (unsigned __int128)(end - start) + 1;
    std::vector<int> counts(buckets, 0);
    for (int i = 0; i < draws; ++i) {
        const std::uint64_t value = draw_uniform(start, end, source);
        QVERIFY(value >= start && value <= end);
        ++counts[size_t((unsigned __int128)(value - start) * unsigned(buckets) / values)];
    }
    // Where the buckets cannot be equal, their shares differ by at most buckets / values, far
    // below what the test can see.
    const double expected = double(draws) / buckets;
    double chiSquare = 0;
    for (int count : counts)
        chiSquare += (count - expected) * (count - expected) / expected;
    QVERIFY2(chiSquare < chiSquareLimit(buckets - 1),
        qPrintable(QStringLiteral("chi-square %1 over %2 buckets").arg(chiSquare).arg(buckets)));
}

QTEST_APPLESS_MAIN(TestUniformDraw)
#include "tst_uniform_draw.moc"
