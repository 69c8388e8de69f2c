#pragma once

#include <QRect>
#include <optional>

class QWindow;

// The X server's own word on a top-level window's client area, in device pixels, for the few
// moments where Qt's word is not enough: Qt reports the geometry that it asked for last, which a
// busy window manager may not have applied, and it sends no request for a geometry that it
// believes the window already has. Elsewhere than on X11 both do nothing.

// The client area as the X server has it now, in root window coordinates, or nothing.
[[nodiscard]] std::optional<QRect> x11ClientRect(QWindow *window);

// Asks the X server for `rect` as the client area, as Qt would (Qt's size hints make the window
// manager read the position as the client area's), whatever Qt believes the window has.
void x11RequestClientRect(QWindow *window, const QRect &rect);
