/*
 * Checks parse_range against tables of accepted and rejected texts, against Qt's Unicode data, and
 * against cases read from a JSON resource. The parsing tests go through parse, which passes Qt
 * text on as UTF-16 and returns optional bounds. Expected bounds are decimal strings, which hold
 * values up to 2^64 - 1 exactly. Small helpers build inputs that are very long or written in
 * another script.
 */
#include "qt_text.h"
#include "range_check.h"
#include "unicode_properties.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every character with the Unicode White_Space property.
const QString allWhiteSpace = u"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005"
                              u"\u2006\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000"_s;

QString repeated(QChar c, int times)
{
    return QString(times, c);
}

const QString top = u"18446744073709551615"_s; // 2^64 - 1, the largest bound

// `digits` written with the digits of another script: `zero` is that script's digit zero.
QString inScript(const QString &digits, char32_t zero)
{
    QString result;
    for (QChar c : digits) {
        // Relies on a script's ten digits having consecutive code points: 7 with zero U+FF10
        // becomes U+FF17. Beyond U+FFFF each digit takes two UTF-16 units, so the result can be
        // twice as long as the input.
        const char32_t digit = zero + char32_t(c.digitValue());
        result += QString::fromUcs4(&digit, 1);
    }
    return result;
}

// The result is empty for rejected text, so callers test it before they read start or end.
std::optional<RangeBounds> parse(QStringView text)
{
    return parse_range(utf16(text));
}

} // namespace

// A _data slot and its test are tied together by column names: QFETCH looks up the name that
// addColumn registered and needs the same type.
class TestRangeCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accepts_data();
    void accepts();
    void rejects_data();
    void rejects();
    void underscoresCarryNoValue();
    void knowsEveryDigitAndSpaceThatQtKnows();
    void casesSharedWithThePage_data();
    void casesSharedWithThePage();
};

void TestRangeCheck::accepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    QTest::newRow("plain") << u"1-100"_s << u"1"_s << u"100"_s;
    QTest::newRow("zero to zero") << u"0-0"_s << u"0"_s << u"0"_s;
    QTest::newRow("equal bounds") << u"5-5"_s << u"5"_s << u"5"_s;
    QTest::newRow("blanks around everything") << u" 1 - 100 "_s << u"1"_s << u"100"_s;
    QTest::newRow("tabs") << u"\t1\t-\t100\t"_s << u"1"_s << u"100"_s;
    QTest::newRow("ideographic spaces") << u"\u30001\u3000-\u3000100\u3000"_s << u"1"_s << u"100"_s;
    QTest::newRow("every white space kind")
        << allWhiteSpace + u"1"_s + allWhiteSpace + u'-' + allWhiteSpace + u"100"_s + allWhiteSpace
        << u"1"_s << u"100"_s;
    QTest::newRow("full-width digits") << u"１-１００"_s << u"1"_s << u"100"_s;
    QTest::newRow("leading zeros") << u"007-010"_s << u"7"_s << u"10"_s;
    QTest::newRow("plus signs") << u"+3-+9"_s << u"3"_s << u"9"_s;
    QTest::newRow("plus zero") << u"+0- +0 "_s << u"0"_s << u"0"_s;
    QTest::newRow("underscores") << u"1_0-2_0"_s << u"10"_s << u"20"_s;
    // The digits come from two styles, one with its zero at U+1D7CE and one at U+1D7F6, giving 1 0
    // and 1 9. Each is a surrogate pair, so reading single UTF-16 units would miss them.
    QTest::newRow("mathematical digits, plane 1")
        << u"\U0001D7CF\U0001D7CE-\U0001D7F7\U0001D7FF"_s << u"10"_s << u"19"_s;
    QTest::newRow("Osmanya digits, plane 1") << u"\U000104A3-\U000104A9"_s << u"3"_s << u"9"_s;
    // Digits count one by one: 1, Arabic-Indic 2 and Devanagari 3 make 123; Thai 9, full-width 9
    // and ASCII 9 make 999.
    QTest::newRow("mixed scripts in one number")
        << u"1\u0662\u0969-\u0e59\uff19_9"_s << u"123"_s << u"999"_s;
    QTest::newRow("the whole width") << u"0-"_s + top << u"0"_s << top;
    QTest::newRow("largest bound twice") << top + u'-' + top << top << top;
    QTest::newRow("just below the largest")
        << u"18446744073709551614-"_s + top << u"18446744073709551614"_s << top;
    QTest::newRow("largest with leading zeros")
        << u"0-"_s + QString(500, u'0') + top << u"0"_s << top;
    QTest::newRow("largest with underscores") << u"1-18_446_744_073_709_551_615"_s << u"1"_s << top;
    QTest::newRow("largest in full-width digits")
        << u"+"_s + inScript(top, U'\uFF10') + u" - "_s + top << top << top;
    QTest::newRow("largest in Devanagari and plane-1 digits")
        << inScript(top, U'\u0966') + u'-' + inScript(top, U'\U0001D7CE') << top << top;
    // Compared as text, a start beginning with 9 would sort after an end beginning with 0, and the
    // range would look reversed.
    QTest::newRow("bounds compared by value, not length")
        << u"99999999999999999-00100000000000000000"_s << u"99999999999999999"_s
        << u"100000000000000000"_s;
    QTest::newRow("leading zeros do not count as digits")
        << repeated(u'0', 5000) + u"1-2"_s << u"1"_s << u"2"_s;
    QTest::newRow("a million characters") << repeated(u' ', 999'990) + u"3-4"_s << u"3"_s << u"4"_s;
}

void TestRangeCheck::accepts()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);

    const auto bounds = parse(text);
    // QVERIFY leaves the function on failure, so the bounds are not read when the optional is
    // empty.
    QVERIFY(bounds);
    QCOMPARE(QString::number(bounds->start), start);
    QCOMPARE(QString::number(bounds->end), end);
}

void TestRangeCheck::rejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("only white space") << allWhiteSpace;
    QTest::newRow("lone hyphen") << u"-"_s;
    QTest::newRow("blank pieces") << u" - "_s;
    QTest::newRow("no hyphen") << u"100"_s;
    QTest::newRow("missing end") << u"1-"_s;
    QTest::newRow("missing start") << u"-5"_s;
    QTest::newRow("three pieces") << u"1-2-3"_s;
    QTest::newRow("double hyphen") << u"1--5"_s;
    // Splitting at hyphens gives three pieces, the first one empty, so a minus sign cannot be told
    // from a separator.
    QTest::newRow("negative start") << u"-5-10"_s;
    QTest::newRow("reversed") << u"100-1"_s;
    QTest::newRow("reversed at the top") << top + u"-18446744073709551614"_s;
    QTest::newRow("reversed, longer start") << u"100000000000000000-99999999999999999"_s;
    QTest::newRow("decimal point") << u"1.5-3"_s;
    QTest::newRow("exponent") << u"1e2-300"_s;
    QTest::newRow("hex prefix") << u"0x10-0x20"_s;
    QTest::newRow("thousands separator") << u"1,000-2,000"_s;
    QTest::newRow("letters") << u"a-b"_s;
    QTest::newRow("trailing letter") << u"1-10a"_s;
    QTest::newRow("blank inside a number") << u"1 0-20"_s;
    QTest::newRow("ideographic space inside a number") << u"1\u30000-20"_s;
    QTest::newRow("blank after the sign") << u"+ 3-9"_s;
    QTest::newRow("no-break space after the sign") << u"+\u00A03-9"_s;
    QTest::newRow("two signs") << u"++3-9"_s;
    QTest::newRow("sign alone") << u"+-3"_s;
    QTest::newRow("sign after the number") << u"3+-9"_s;
    QTest::newRow("underscore first") << u"_1-5"_s;
    QTest::newRow("underscore last") << u"1_-5"_s;
    QTest::newRow("underscore after the sign") << u"+_1-5"_s;
    QTest::newRow("two underscores") << u"1__0-20"_s;
    // Full-width digits are accepted above, so the hyphen alone makes this text invalid.
    QTest::newRow("full-width hyphen") << u"１－１００"_s;
    QTest::newRow("minus sign") << u"1\u22125"_s;
    QTest::newRow("en dash") << u"1\u20135"_s;
    QTest::newRow("em dash") << u"1\u20145"_s;
    // This character and the next two are invisible but lack the White_Space property, so they
    // must not be trimmed like blanks.
    QTest::newRow("zero-width space is not white space") << u"\u200B1-5"_s;
    QTest::newRow("byte order mark is not white space") << u"\uFEFF1-5"_s;
    QTest::newRow("Mongolian vowel separator is not white space") << u"1-5\u180E"_s;
    // This character has the numeric value 12 but is not in the decimal digit category, and the
    // category is what decides.
    QTest::newRow("roman numeral is not a decimal digit") << u"\u216B-20"_s;
    QTest::newRow("superscript is not a decimal digit") << u"\u00B2-3"_s;
    QTest::newRow("CJK numeral is not a decimal digit") << u"\u4E00-\u5341"_s;
    // 0xD835 is the high half of the plane-1 digits used above, here followed by a hyphen instead
    // of a low half. The parser must not join the two.
    QTest::newRow("unpaired surrogate") << u"1"_s + QChar(0xD835) + u"-5"_s;

    // Past 2^64 - 1, however the number is written.
    QTest::newRow("2^64") << u"1-18446744073709551616"_s;
    // In the row above, an end that wrapped to 0 would still be refused, as the reversed range
    // 1-0. Here both bounds would wrap to 0 and pass as 0-0, so only a real overflow check refuses
    // it.
    QTest::newRow("2^64 as start") << u"18446744073709551616-18446744073709551616"_s;
    // Wrapping would leave 7766279631452241919, a plausible end bound, so the result alone does
    // not reveal the overflow.
    QTest::newRow("twenty nines") << u"0-99999999999999999999"_s;
    QTest::newRow("21 digits") << u"1-100000000000000000000"_s;
    QTest::newRow("2^64 after leading zeros")
        << u"1-"_s + repeated(u'0', 300) + u"18446744073709551616"_s;
    QTest::newRow("2^64 with underscores") << u"1-18_446_744_073_709_551_616"_s;
    QTest::newRow("2^64 in full-width digits")
        << u"1-"_s + inScript(u"18446744073709551616"_s, U'\uFF10');
    QTest::newRow("2^64 in Thai digits")
        << u"1-"_s + inScript(u"18446744073709551616"_s, U'\u0E50');
    QTest::newRow("a million digits") << u"1-"_s + repeated(u'7', 1'000'000);
    // Raising any one digit of 2^64 - 1 passes it, whether the last multiplication or the last
    // addition is the one that would wrap.
    for (int i = 0; i < top.size(); ++i) {
        // A 9 has no larger digit to become; the other positions each get a row.
        if (top[i] == u'9')
            continue;
        QString raised = top;
        raised[i] = QChar(top[i].unicode() + 1);
        // The start is 0 so that no wrapped end could be refused as reversed. Raising digit 20
        // gives 2^64 itself, and raising digit 1 gives 28446744073709551615.
        QTest::addRow("raised digit %d, %s", i + 1, qPrintable(raised)) << u"0-"_s + raised;
    }
    QTest::newRow("a digit appended") << u"0-"_s + top + u'0';
}

void TestRangeCheck::rejects()
{
    QFETCH(QString, text);
    // The parser gives no reason for a refusal, so a row proves what its name says only if nothing
    // else in its text is wrong.
    QVERIFY(!parse(text));
}

void TestRangeCheck::underscoresCarryNoValue()
{
    // Seven digits have six gaps, which makes 2^6 = 64 masks, including the one without
    // underscores.
    const QString digits = u"1234567"_s;
    const auto plain = parse(digits + u'-' + digits);
    QVERIFY(plain);
    // Every way of putting single underscores between the digits.
    for (int mask = 0; mask < 1 << (digits.size() - 1); ++mask) {
        QString withUnderscores;
        for (int i = 0; i < digits.size(); ++i) {
            withUnderscores += digits[i];
            // Bit i puts an underscore after digit i: mask 5 gives 1_23_4567. The masks stop short
            // of bit 6, so none follows the last digit, where it would be refused.
            if (mask & (1 << i))
                withUnderscores += u'_';
        }
        const auto bounds = parse(withUnderscores + u'-' + withUnderscores);
        QVERIFY2(bounds, qPrintable(withUnderscores));
        QCOMPARE(bounds->start, plain->start);
        QCOMPARE(bounds->end, plain->end);
    }
}

void TestRangeCheck::knowsEveryDigitAndSpaceThatQtKnows()
{
    // The range check reads the Unicode data it was built with, which may be newer than Qt's:
    // every digit that Qt knows must be a digit of the same value, and white space must agree.
    int digitsQtKnows = 0;
    int digitsOnlyHere = 0;
    // The scan takes in surrogates and unassigned code points too, so both lookups must cope with
    // any value up to U+10FFFF.
    for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
        const bool qtDigit = QChar::category(c) == QChar::Number_DecimalDigit;
        if (qtDigit) {
            ++digitsQtKnows;
            QCOMPARE(decimal_digit_value(c), QChar::digitValue(c));
        } else if (decimal_digit_value(c) >= 0) {
            ++digitsOnlyHere;
            // Qt has no value to compare with here, so only the range 0 to 9 can be checked.
            QVERIFY(decimal_digit_value(c) <= 9);
        }
        // Unlike digits, white space must match in both directions: an extra character on either
        // side fails.
        if (is_white_space(c) != QChar::isSpace(c))
            QFAIL(qPrintable(
                u"white space differs from Qt's at U+"_s + QString::number(uint(c), 16)));
    }
    // The counts are only reported, since they depend on the Unicode versions on both sides.
    qInfo("%d decimal digits in Qt's Unicode data, %d more in the build's", digitsQtKnows,
        digitsOnlyHere);
}

void TestRangeCheck::casesSharedWithThePage_data()
{
    QTest::addColumn<QString>("text");
    // The value is null for a text to be refused, otherwise an array of two decimal strings. JSON
    // numbers read as doubles would lose the low digits of large bounds.
    QTest::addColumn<QJsonValue>("bounds");

    QFile file(u":/texts.json"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray ranges = QJsonDocument::fromJson(file.readAll()).object()[u"ranges"].toArray();
    // A file that does not parse, or has no ranges, ends up as an empty array; this turns it into
    // a failure.
    QVERIFY(!ranges.isEmpty());
    for (const QJsonValue &range : ranges) {
        const QString text = range[u"text"].toString();
        // The quotes keep an empty text or outer blanks visible in the row name.
        QTest::newRow(qPrintable(u'"' + text + u'"')) << text << range[u"bounds"];
    }
}

// The browser tests read the same table through the page.
void TestRangeCheck::casesSharedWithThePage()
{
    QFETCH(QString, text);
    QFETCH(QJsonValue, bounds);

    const auto parsed = parse(text);
    // An entry without a bounds key is undefined, not null, so it counts as one to accept and then
    // fails on the values below.
    QCOMPARE(parsed.has_value(), !bounds.isNull());
    if (parsed) {
        QCOMPARE(QString::number(parsed->start), bounds[0].toString());
        QCOMPARE(QString::number(parsed->end), bounds[1].toString());
    }
}

QTEST_APPLESS_MAIN(TestRangeCheck)
#include "tst_range_check.moc"
