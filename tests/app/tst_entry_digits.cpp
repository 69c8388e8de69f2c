#include "entry_digits.h"
#include "qt_text.h"
#include "range_check.h"

#include <QTest>

// The range check takes the decimal digits of every script; the entry must show them, or the
// user cannot see what was typed.
class TestEntryDigits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyAcceptedDigitIsDrawn_data();
    void everyAcceptedDigitIsDrawn();
};

void TestEntryDigits::everyAcceptedDigitIsDrawn_data()
{
    addEveryDigitSetRangeRow();
}

// Zero to nine of each set, with the ASCII hyphen between them, in the entry's font: a glyph
// from an installed face for every character, the hyphen included, which Qt draws with the face
// of the digits around it.
void TestEntryDigits::everyAcceptedDigitIsDrawn()
{
    QFETCH(QString, range);
    QVERIFY(parse_range(utf16(range)));
    const QString missing = glyphsMissingInEntry(range);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

QTEST_MAIN(TestEntryDigits)
#include "tst_entry_digits.moc"
