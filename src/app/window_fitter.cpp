#include "window_fitter.h"

#include "window_placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace {

// Whether `frame` is a window manager's frame. Where there is none yet, Qt on X11 measures the
// window against the window it has been put in, which gives nonsense while it is being framed.
bool knownFrame(const QMargins &frame)
{
    return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0
        && frame.bottom() >= 0;
}

} // namespace

WindowFitter::WindowFitter(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // Creates the native window, so that a platform which knows frames before they are shown
    // tells this one.
    window->winId();
    // An X11 window manager frames a window before it maps it, and it may put the frame round
    // the window where it is, so that neither moves: the window's exposure is what tells.
    window->windowHandle()->installEventFilter(this);
    place();
}

bool WindowFitter::eventFilter(QObject *watched, QEvent *event)
{
    // A window manager that frames the window late still activates it (focus comes in).
    if (event->type() != QEvent::Expose && event->type() != QEvent::Move
        && event->type() != QEvent::Resize && event->type() != QEvent::FocusIn)
        return false;
    const QMargins frame = m_window->windowHandle()->frameMargins();
    if (!m_window->isVisible() || !knownFrame(frame))
        return false;
    // A size the user chose stays as it is, and so does a window seen whole with its frame.
    // Otherwise it is placed again: the frame that Qt measured first may still have been
    // growing.
    const QRect framed = m_window->geometry().marginsAdded(frame);
    if (m_window->size() != m_placedSize
        || m_window->screen()->availableGeometry().contains(framed))
        watched->removeEventFilter(this);
    else
        place();
    return false;
}

void WindowFitter::place()
{
    const QMargins frame = m_window->windowHandle()->frameMargins();
    // At a fractional scale, the frame and the free area come rounded to logical pixels, each
    // perhaps a device pixel short of what they cover: a logical pixel more of frame makes up.
    const qreal scale = m_window->devicePixelRatioF();
    const QMargins slack = scale == std::floor(scale) ? QMargins() : QMargins(1, 1, 1, 1);
    const WindowPlacement placement =
        placeWindow(m_window->screen()->availableGeometry(), frame + slack);
    if (placement.position)
        m_window->setGeometry(QRect(*placement.position, placement.size));
    else
        m_window->resize(placement.size);
    m_placedSize = placement.size;
}
