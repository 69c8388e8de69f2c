/*
 * Finds the decimal digit sets by scanning Qt's Unicode data for digits of value zero, then spells
 * out each set's ten consecutive characters as a row name or a range.
 */
#include "decimal_digit_sets.h"

using namespace Qt::StringLiterals;

namespace {

QString digits(char32_t zero)
{
    QString text;
    for (char32_t digit = zero; digit < zero + 10; ++digit)
        text += QString::fromUcs4(&digit, 1);
    return text;
}

} // namespace

QString DecimalDigitSet::name() const
{
    // Pads to at least four hex digits: 0x966 becomes 0966, 0x1D7CE stays 1D7CE.
    const QString codePoint = QString::number(uint(zero), 16).toUpper().rightJustified(4, u'0');
    return u"U+"_s + codePoint + u' ' + digits(zero);
}

QString DecimalDigitSet::rangeText() const
{
    return digits(zero) + u'-' + digits(zero);
}

QList<DecimalDigitSet> decimalDigitSets()
{
    QList<DecimalDigitSet> sets;
    for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
        if (QChar::category(c) == QChar::Number_DecimalDigit && QChar::digitValue(c) == 0)
            sets.append(DecimalDigitSet { c });
    }
    return sets;
}
