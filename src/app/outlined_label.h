#pragma once

#include <QFont>
#include <QLabel>
#include <QPainterPath>

// A one-line label whose glyphs have a thin dark edge, so that its text stands out from the
// window's light background in every colour it takes, the light ones of the rainbow too. The
// glyphs are filled with the label's text colour (its palette's WindowText) where QLabel draws
// its text, the edge round them grows with the font, and the contents margins leave room for it.
// It has no Q_OBJECT of its own: screen readers and UI Automation see the QLabel it was, its
// class name included.
class OutlinedLabel : public QLabel {
public:
    explicit OutlinedLabel(QWidget *parent);

    // How far the edge reaches beyond the glyphs, in logical pixels: a 20th of the font's height
    // in pixels, which keeps the edge as thin next to the strokes at every size.
    qreal edgeWidth() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What the glyphs' shapes were made from: a repaint for a new colour reuses them.
    struct Shaped {
        QString text;
        QFont font;
        QRect rect;
        Qt::Alignment alignment;
        qreal devicePixelRatio = 0;
        bool operator==(const Shaped &) const = default;
    };

    void updateMargins();
    void shapeGlyphs(const Shaped &shaped);

    Shaped m_shaped;
    QPainterPath m_glyphs;
    QPainterPath m_edge;
};
