#include "outlined_label.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace {

// As dark as the window's other texts: 14:1 against its light background.
constexpr QColor edgeColor(0x20, 0x20, 0x20);
constexpr qreal edgePerFontPixel = 1.0 / 20;

// A transparent picture of `size` logical pixels at `devicePixelRatio`.
QImage transparentImage(QSize size, qreal devicePixelRatio)
{
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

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

// Outlines that the raster engine fills anew on every paint would cost milliseconds for each
// colour step; the glyphs and their edge are drawn once for each text and size, and a colour
// step only colours the glyphs' picture again.
void OutlinedLabel::paintEvent(QPaintEvent *)
{
    const Shaped shaped { text(), font(), size(),
        contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin())),
        QStyle::visualAlignment(
            text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment()),
        devicePixelRatioF() };
    if (shaped != m_shaped)
        drawGlyphs(shaped);
    const QBrush &brush = palette().brush(foregroundRole());
    if (brush != m_glyphsBrush || m_colouredGlyphs.isNull())
        colourGlyphs(brush);

    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_edge);
    painter.drawImage(QPointF(0, 0), m_colouredGlyphs);
}

// Lays the text out on one line as QPainter::drawText does for QLabel (the same fallback faces
// for the characters that the label's font lacks, the same alignment in the contents rectangle),
// and draws its glyphs and the edge round them.
void OutlinedLabel::drawGlyphs(const Shaped &shaped)
{
    m_shaped = shaped;
    m_edge = transparentImage(shaped.size, shaped.devicePixelRatio);
    m_glyphs = transparentImage(shaped.size, shaped.devicePixelRatio);
    m_colouredGlyphs = QImage();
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

    const QRectF rect = shaped.textRect;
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
    const qreal ratio = shaped.devicePixelRatio;
    const qreal baseline = origin.y() + line.ascent();
    origin.ry() += std::round(baseline * ratio) / ratio - baseline;

    // Glyph by glyph: the raster engine fills many small outlines much faster than one long one.
    QPainterPathStroker stroker;
    stroker.setWidth(2 * edgeWidth());
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    QPainter edgePainter(&m_edge);
    edgePainter.setRenderHint(QPainter::Antialiasing);
    QPainter glyphsPainter(&m_glyphs);
    glyphsPainter.setRenderHint(QPainter::Antialiasing);
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont face = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            QPainterPath glyph = face.pathForGlyph(indexes[i]).translated(origin + positions[i]);
            glyph.setFillRule(Qt::WindingFill);
            edgePainter.fillPath(stroker.createStroke(glyph), edgeColor);
            glyphsPainter.fillPath(glyph, Qt::white);
        }
    }
}

void OutlinedLabel::colourGlyphs(const QBrush &brush)
{
    m_glyphsBrush = brush;
    m_colouredGlyphs = m_glyphs.copy();
    m_colouredGlyphs.setDevicePixelRatio(m_glyphs.devicePixelRatio());
    QPainter painter(&m_colouredGlyphs);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), m_colouredGlyphs.deviceIndependentSize()), brush);
}
