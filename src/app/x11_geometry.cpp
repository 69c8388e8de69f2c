/*
 * Talks to the X server over Qt's own connection: one function waits for the server's replies, the
 * other sends its request without waiting for an answer.
 */
#include "x11_geometry.h"

#include <QGuiApplication>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <memory>
#include <xcb/xcb.h>

namespace {

xcb_connection_t *x11Connection()
{
    // The interface is null when Qt runs on another platform plugin, even in a build with xcb.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

std::optional<QRect> x11ClientRect(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t id = xcb_window_t(window->winId());
    // xcb allocates replies with malloc, hence std::free; a failed request gives null.
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    if (!geometry)
        return std::nullopt;
    // The geometry's x and y are relative to the parent, which may be the window manager's frame,
    // so the window's origin is translated to the root.
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr),
        &std::free);
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

void x11RequestClientRect(QWindow *window, const QRect &rect)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    // The values must follow the order of the mask's bits: x, y, width, height.
    const std::uint32_t values[] = { std::uint32_t(rect.x()), std::uint32_t(rect.y()),
        std::uint32_t(rect.width()), std::uint32_t(rect.height()) };
    xcb_configure_window(connection, xcb_window_t(window->winId()),
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
            | XCB_CONFIG_WINDOW_HEIGHT,
        values);
    xcb_flush(connection);
}

#else

std::optional<QRect> x11ClientRect(QWindow *)
{
    return std::nullopt;
}

void x11RequestClientRect(QWindow *, const QRect &)
{
}

#endif
