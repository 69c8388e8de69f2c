#include "window_fitter.h"

#include "window_placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

WindowFitter::WindowFitter(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // Creates the native window, so that a platform which knows frames before they are shown
    // tells this one.
    window->winId();
    place();
    window->installEventFilter(this);
}

bool WindowFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || m_placedWithFrame || !m_window->isVisible()
        || (event->type() != QEvent::Move && event->type() != QEvent::Resize))
        return false;
    if (m_window->windowHandle()->frameMargins().isNull())
        return false;
    // A size the user chose stays as it is.
    if (m_window->size() == m_placedSize)
        place();
    m_placedWithFrame = true;
    return false;
}

void WindowFitter::place()
{
    const QMargins frame = m_window->windowHandle()->frameMargins();
    const WindowPlacement placement = placeWindow(m_window->screen()->availableGeometry(), frame);
    if (placement.position)
        m_window->setGeometry(QRect(*placement.position, placement.size));
    else
        m_window->resize(placement.size);
    m_placedSize = placement.size;
    m_placedWithFrame = !frame.isNull();
}
