#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLabel>

// A label of plain text on one line whose glyphs have a thin dark edge, so that its text stands out
// from the window's light background in every colour it takes, the light ones of the rainbow too.
// The glyphs are filled with the label's text colour (its palette's WindowText) where QLabel draws
// its text, the edge round them grows with the font, and the contents margins leave room for it.
// It has no Q_OBJECT of its own: screen readers and UI Automation see the QLabel it was, its
// class name included.
class OutlinedLabel : public QLabel {
public:
    explicit OutlinedLabel(QWidget *parent);

    // How far the edge reaches beyond the glyphs, in logical pixels: a 20th of the font's pixel
    // size, which keeps the edge as thin beside the strokes at every size.
    qreal edgeWidth() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What the glyphs' pictures were drawn for: a repaint in another colour reuses them.
    struct Shaped {
        QString text;
        QFont font;
        QSize size;
        QRect textRect;
        Qt::Alignment alignment;
        qreal devicePixelRatio = 0;
        bool operator==(const Shaped &) const = default;
    };

    void updateMargins();
    void drawGlyphs(const Shaped &shaped);
    void colourGlyphs(const QBrush &brush);

    Shaped m_shaped;
    // At the label's size in device pixels: the edge in its dark colour, the glyphs' coverage in
    // white, and that coverage in the label's text colour, each transparent elsewhere.
    QImage m_edge;
    QImage m_glyphs;
    QImage m_colouredGlyphs;
    QBrush m_glyphsBrush;
};
