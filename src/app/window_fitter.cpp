#include "window_fitter.h"

#include "window_placement.h"
#include "x11_geometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;

// How long the window manager has to agree before the fitter lets the window be, and how often
// it is asked meanwhile: long enough for a window manager on a machine under load.
constexpr auto recheck_interval = 100ms;
constexpr auto watch_time = 10s;

// Whether `frame` is a window manager's frame. Where there is none yet, Qt on X11 measures the
// window against the window it has been put in, which gives nonsense while it is being framed.
bool knownFrame(const QMargins &frame)
{
    return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0
        && frame.bottom() >= 0;
}

// Within a logical pixel, as a fractional scale rounds device pixels either way.
bool sameSize(QSize a, QSize b)
{
    return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

QRect toDevicePixels(const QRect &logical, qreal scale)
{
    return QRect(qRound(logical.x() * scale), qRound(logical.y() * scale),
        qRound(logical.width() * scale), qRound(logical.height() * scale));
}

QRectF toLogicalPixels(const QRect &device, qreal scale)
{
    return QRectF(
        device.x() / scale, device.y() / scale, device.width() / scale, device.height() / scale);
}

} // namespace

WindowFitter::WindowFitter(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_recheck(new QTimer(this))
    , m_giveUp(new QTimer(this))
{
    m_recheck->setSingleShot(true);
    m_recheck->setInterval(recheck_interval);
    connect(m_recheck, &QTimer::timeout, this, [this] { check(); });
    m_giveUp->setSingleShot(true);
    m_giveUp->setInterval(watch_time);
    connect(m_giveUp, &QTimer::timeout, this, [this] { stop(); });
    // Creates the native window, so that a platform which knows frames before they are shown
    // tells this one.
    window->winId();
    // An X11 window manager frames a window before it maps it, and it may put the frame round
    // the window where it is, so that neither moves: the window's exposure is what tells.
    window->windowHandle()->installEventFilter(this);
    place();
}

bool WindowFitter::eventFilter(QObject *, QEvent *event)
{
    // A window manager that frames the window late still activates it (focus comes in).
    if (event->type() == QEvent::Expose || event->type() == QEvent::Move
        || event->type() == QEvent::Resize || event->type() == QEvent::FocusIn)
        check();
    return false;
}

void WindowFitter::check()
{
    const QMargins frame = m_window->windowHandle()->frameMargins();
    if (!m_window->isVisible() || !knownFrame(frame))
        return;
    if (!m_giveUp->isActive())
        m_giveUp->start();
    // A size the user chose stays as it is.
    const QSize size = m_window->size();
    if (std::none_of(m_placedSizes.cbegin(), m_placedSizes.cend(),
            [size](QSize placed) { return sameSize(size, placed); })) {
        stop();
        return;
    }
    const qreal scale = m_window->devicePixelRatioF();
    const std::optional<QRect> onServer = x11ClientRect(m_window->windowHandle());
    const QRectF client =
        onServer ? toLogicalPixels(*onServer, scale) : QRectF(m_window->geometry());
    // Half a logical pixel of rounding either way.
    const QRectF available =
        QRectF(m_window->screen()->availableGeometry()).adjusted(-0.5, -0.5, 0.5, 0.5);
    // Seen whole, it is still watched for a while: the window manager may yet apply an earlier
    // placement, which Qt then reports.
    if (available.contains(client.marginsAdded(QMarginsF(frame))) || m_recheck->isActive())
        return;
    place();
    m_recheck->start();
}

void WindowFitter::stop()
{
    m_recheck->stop();
    m_giveUp->stop();
    m_window->windowHandle()->removeEventFilter(this);
}

void WindowFitter::place()
{
    const QMargins frame = m_window->windowHandle()->frameMargins();
    // At a fractional scale, the frame and the free area come rounded to logical pixels, each
    // perhaps a device pixel short of what they cover: a logical pixel more of frame makes up.
    const qreal scale = m_window->devicePixelRatioF();
    const QMargins slack = scale == std::floor(scale) ? QMargins() : QMargins(1, 1, 1, 1);
    const WindowPlacer placer = QGuiApplication::platformName() == QLatin1String("windows")
        ? WindowPlacer::Program
        : WindowPlacer::WindowManager;
    const WindowPlacement placement =
        placeWindow(m_window->screen()->availableGeometry(), frame + slack, placer);
    if (placement.position) {
        const QRect target(*placement.position, placement.size);
        // Qt sends nothing for the geometry it last asked for, which the window manager may
        // have lost: then the server is asked directly.
        if (m_window->isVisible() && m_window->geometry() == target)
            x11RequestClientRect(m_window->windowHandle(), toDevicePixels(target, scale));
        m_window->setGeometry(target);
    } else {
        m_window->resize(placement.size);
    }
    m_placedSizes.removeAll(placement.size);
    m_placedSizes.append(placement.size);
}
