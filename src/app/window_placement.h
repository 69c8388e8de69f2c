#pragma once

#include <QMargins>
#include <QRect>
#include <optional>

// Where a window of the design size opens on a screen whose free area (less taskbars and panels)
// is `available`, given the margins of its frame.
struct WindowPlacement {
    // The client area's size.
    QSize size;
    // Where the client area's top left corner goes, or nothing to let the window manager place it.
    std::optional<QPoint> position;
};

// Who puts a new window somewhere on the screen when the program names no place: an X11 window
// manager or a Wayland compositor does; Windows leaves it where the toolkit first put it, which
// Qt works out for the window's first size, before the program gives it its own.
enum class WindowPlacer { WindowManager, Program };

// The design size where that fits in `available` with its frame, with no position if `placer`
// places it; otherwise the largest client size of the same shape that does, never below the
// minimum client size. A position puts the frame centred in `available`. Pure.
[[nodiscard]] WindowPlacement placeWindow(
    const QRect &available, const QMargins &frame, WindowPlacer placer);
