#pragma once

#include <QString>

// What the Linux and Windows widget tests share to check that the range entry draws the digits
// of every script that the range check accepts.

// Adds a "range" column and a row for every decimal digit set: "0123456789-0123456789" in that
// set's digits, named by its first code point and its digits.
void addEveryDigitSetRangeRow();

// What of `range`, in the program's range entry, no installed face draws; empty when every
// character has a glyph.
QString glyphsMissingInEntry(const QString &range);
