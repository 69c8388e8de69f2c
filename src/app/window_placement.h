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

// The design size with no position where that fits in `available` with its frame; otherwise the
// largest client size of the same shape that does, never below the minimum client size, with its
// frame centred in `available`. Pure.
[[nodiscard]] WindowPlacement placeWindow(const QRect &available, const QMargins &frame);
