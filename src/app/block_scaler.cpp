/*
 * Turns the window's resize and screen events into calls of the callback, one for each change of
 * scale; the first comes from within the constructor.
 */
#include "block_scaler.h"

#include "block_scale.h"

#include <QEvent>
#include <QWidget>

BlockScaler::BlockScaler(QWidget *window, qreal largestFontPoints, std::function<void(qreal)> apply)
    : QObject(window)
    , m_window(window)
    , m_largestFontPoints(largestFontPoints)
    , m_apply(std::move(apply))
{
    window->installEventFilter(this);
    update();
}

bool BlockScaler::eventFilter(QObject *watched, QEvent *event)
{
    // A window moved to a screen of another density is told by a change of its screen.
    if (watched == m_window
        && (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal))
        update();
    return false;
}

void BlockScaler::update()
{
    // A point is 1/72 inch: 36 points at 96 dpi and pixel ratio 2 make 96 device pixels.
    const qreal largestFontPixels =
        m_largestFontPoints * m_window->logicalDpiY() / 72 * m_window->devicePixelRatioF();
    const qreal scale = blockScale(m_window->size(), largestFontPixels);
    // Sizes within one step end here; the initial 0 lies below the minimum scale, so the first
    // call passes.
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_apply(scale);
}
