#pragma once

#include <QColor>

class QImage;

// How well a text stands out from the plain background it is drawn on, judged from its pixels
// as WCAG 2 judges a text's colour: by the contrast ratio of relative luminances. The rule (the
// least contrast a pixel needs, and the least share of the text's pixels that need it) is the one
// of tests/shared/text_contrast.json, which the tests of the whole program read too.

// WCAG 2's relative luminance of an sRGB colour: 0 for black, 1 for white.
[[nodiscard]] qreal relativeLuminance(QColor color);
// WCAG 2's contrast ratio of two colours: 1 for the same, 21 for black and white.
[[nodiscard]] qreal contrastRatio(QColor a, QColor b);

struct TextContrast {
    // The pixels that differ from the background: the text's fill, its edge, their smoothing.
    qsizetype textPixels = 0;
    // Of those, the ones with at least the rule's contrast against the background.
    qsizetype standingOut = 0;

    [[nodiscard]] qreal share() const;
    [[nodiscard]] bool meetsTheRule() const;
    // "412 of 1000 text pixels (41%) at 3:1", for a failure's message.
    [[nodiscard]] QString description() const;
};

// Measures every pixel of `picture` against `background`.
[[nodiscard]] TextContrast measureTextContrast(const QImage &picture, QColor background);
