#pragma once

#include <QList>
#include <QString>

// One set of ten decimal digits, zero to nine at consecutive code points, as the range check
// accepts them.
struct DecimalDigitSet {
    char32_t zero;

    // "U+0966 ०१२३४५६७८९": the first code point and the digits, for a test row.
    QString name() const;
    // "0123456789-0123456789" in these digits: a range as a user types it, with the ASCII
    // hyphen between digits of the set.
    QString rangeText() const;
};

// Every set of decimal digits in Qt's Unicode data (general category Nd), in code point order.
QList<DecimalDigitSet> decimalDigitSets();
