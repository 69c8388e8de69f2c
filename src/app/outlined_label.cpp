#include "outlined_label.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace {

// As dark as the window's other texts: at least 14:1 against a light background.
constexpr QColor edgeColor(0x20, 0x20, 0x20);
constexpr qreal edgePerFontPixel = 1.0 / 20;

} // namespace

OutlinedLabel::OutlinedLabel(QWidget *parent)
    : QLabel(parent)
{
    updateMargins();
}

qreal OutlinedLabel::edgeWidth() const
{
    return QFontInfo(font()).pixelSize() * edgePerFontPixel;
}

void OutlinedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateMargins();
    QLabel::changeEvent(event);
}

void OutlinedLabel::updateMargins()
{
    const int room = int(std::ceil(edgeWidth()));
    setContentsMargins(room, room, room, room);
}

void OutlinedLabel::paintEvent(QPaintEvent *)
{
    const Shaped shaped { text(), font(),
        contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin())),
        QStyle::visualAlignment(
            text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment()),
        devicePixelRatioF() };
    if (shaped != m_shaped)
        shapeGlyphs(shaped);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(m_edge, edgeColor);
    painter.fillPath(m_glyphs, palette().brush(foregroundRole()));
}

// Lays the text out on one line as QPainter::drawText does for QLabel (the same fallback faces
// for the characters that the label's font lacks, the same alignment in the contents), and keeps
// the outlines of its glyphs and of the edge round them.
void OutlinedLabel::shapeGlyphs(const Shaped &shaped)
{
    m_shaped = shaped;
    m_glyphs = QPainterPath();
    m_glyphs.setFillRule(Qt::WindingFill);
    m_edge = QPainterPath();
    if (shaped.text.isEmpty())
        return;

    QTextLayout layout(shaped.text, shaped.font, this);
    QTextOption option;
    option.setTextDirection(shaped.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();

    const QRectF rect = shaped.rect;
    QPointF origin = rect.topLeft();
    if (shaped.alignment & Qt::AlignRight)
        origin.rx() += rect.width() - line.horizontalAdvance();
    else if (shaped.alignment & Qt::AlignHCenter)
        origin.rx() += (rect.width() - line.horizontalAdvance()) / 2;
    if (shaped.alignment & Qt::AlignBottom)
        origin.ry() += rect.height() - line.height();
    else if (shaped.alignment & Qt::AlignVCenter)
        origin.ry() += (rect.height() - line.height()) / 2;
    // QPainter puts a line's baseline on a whole device pixel.
    const qreal baseline = origin.y() + line.ascent();
    origin.ry() +=
        std::round(baseline * shaped.devicePixelRatio) / shaped.devicePixelRatio - baseline;

    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont face = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            m_glyphs.addPath(face.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    }

    QPainterPathStroker stroker;
    stroker.setWidth(2 * edgeWidth());
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    m_edge = stroker.createStroke(m_glyphs);
}
