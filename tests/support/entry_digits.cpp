/*
 * Fills a test table with one range per digit set, and checks a range's glyphs in the font a new
 * LotteryApp gives its entry.
 */
#include "entry_digits.h"

#include "decimal_digit_sets.h"
#include "glyph_check.h"
#include "lottery_app.h"

#include <QLineEdit>
#include <QTest>

void addEveryDigitSetRangeRow()
{
    QTest::addColumn<QString>("range");
    for (const DecimalDigitSet &set : decimalDigitSets())
        QTest::newRow(qPrintable(set.name())) << set.rangeText();
}

QString glyphsMissingInEntry(const QString &range)
{
    // Declared first, so it is destroyed after the app that was given its address.
    QWidget master;
    LotteryApp app(&master);
    return missingGlyphs(range, app.range_entry->font());
}
