#include "uniform_draw.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <deque>
#include <map>

Q_DECLARE_METATYPE(mpz_class)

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

mpz_class power2(unsigned long exponent)
{
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), 2, exponent);
    return result;
}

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
    void threeRandomBitsGiveEveryValueEqually();
    void equalBoundsNeedNoRandomness();
    void systemSourceStaysWithinBounds();
    void passesChiSquare_data();
    void passesChiSquare();
};

void TestUniformDraw::redrawsValuesOutsideTheSpan()
{
    // 10..14 spans 5 values and needs 3 bits; bits above those are ignored.
    ScriptedWords script { { 7, 5, 0xFFFF'FFF9 } };
    QCOMPARE(draw_uniform(10, 14, script.source()), mpz_class(11));
    QCOMPARE(script.used, 3);
}

void TestUniformDraw::readsWordsLeastSignificantFirst()
{
    // 0..2^64 needs 65 bits, three words: bit 64 is the lowest bit of the third word.
    ScriptedWords script { { 1, 0, 1, 0, 0, 3, 5, 0, 0 } };
    const RandomWords source = script.source();
    const mpz_class end = power2(64);
    QCOMPARE(draw_uniform(0, end, source), end); // 2^64 + 1 is redrawn; bit 65 is masked off
    QCOMPARE(draw_uniform(0, end, source), mpz_class(5));
    QCOMPARE(script.used, 9);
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
    std::map<long, int> counts;
    for (int i = 0; i < 5000; ++i)
        ++counts[draw_uniform(0, 4, threeBits).get_si()];
    const std::map<long, int> expected { { 0, 1000 }, { 1, 1000 }, { 2, 1000 }, { 3, 1000 },
        { 4, 1000 } };
    QCOMPARE(counts, expected);
}

void TestUniformDraw::equalBoundsNeedNoRandomness()
{
    ScriptedWords empty;
    const mpz_class huge = power2(5000) + 3;
    QCOMPARE(draw_uniform(5, 5, empty.source()), mpz_class(5));
    QCOMPARE(draw_uniform(huge, huge, empty.source()), huge);
    QCOMPARE(empty.used, 0);
}

void TestUniformDraw::systemSourceStaysWithinBounds()
{
    const RandomWords system = systemRandomWords();
    const mpz_class start = power2(100);
    const mpz_class end = start + 2;
    std::map<mpz_class, int> seen;
    for (int i = 0; i < 300; ++i) {
        const mpz_class value = draw_uniform(start, end, system);
        QVERIFY(value >= start && value <= end);
        ++seen[value];
    }
    QCOMPARE(seen.size(), size_t(3));
}

void TestUniformDraw::passesChiSquare_data()
{
    QTest::addColumn<mpz_class>("start");
    QTest::addColumn<mpz_class>("end");
    QTest::addColumn<int>("buckets");
    QTest::addColumn<int>("draws");

    QTest::newRow("1-3") << mpz_class(1) << mpz_class(3) << 3 << 60'000;
    QTest::newRow("1-100") << mpz_class(1) << mpz_class(100) << 100 << 200'000;
    const mpz_class base("100000000000000000000");
    QTest::newRow("span just above 2^64")
        << base << mpz_class(base + power2(64) + 12345) << 64 << 100'000;
    QTest::newRow("span above 2^200")
        << mpz_class(7) << mpz_class(power2(200) + power2(199) + 7) << 64 << 100'000;
}

void TestUniformDraw::passesChiSquare()
{
    QFETCH(mpz_class, start);
    QFETCH(mpz_class, end);
    QFETCH(int, buckets);
    QFETCH(int, draws);

    QRandomGenerator generator(20261215);
    const RandomWords source = randomWordsFrom(&generator);
    const mpz_class span = end - start + 1;
    std::vector<int> counts(buckets, 0);
    for (int i = 0; i < draws; ++i) {
        const mpz_class value = draw_uniform(start, end, source);
        QVERIFY(value >= start && value <= end);
        const mpz_class bucket = (value - start) * buckets / span;
        ++counts[bucket.get_ui()];
    }
    // With spans this large, the buckets' shares differ by at most 1/span, far below what the
    // test can see.
    const double expected = double(draws) / buckets;
    double chiSquare = 0;
    for (int count : counts)
        chiSquare += (count - expected) * (count - expected) / expected;
    QVERIFY2(chiSquare < chiSquareLimit(buckets - 1),
        qPrintable(QStringLiteral("chi-square %1 over %2 buckets").arg(chiSquare).arg(buckets)));
}

QTEST_APPLESS_MAIN(TestUniformDraw)
#include "tst_uniform_draw.moc"
