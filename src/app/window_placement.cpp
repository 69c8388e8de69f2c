/*
 * Picks a window's opening size and position by pure arithmetic on the free area and the frame's
 * margins.
 */
#include "window_placement.h"

#include "block_scale.h"

#include <algorithm>

WindowPlacement placeWindow(const QRect &available, const QMargins &frame)
{
    const QSize room = available.size().shrunkBy(frame);
    if (room.width() >= designClientSize.width() && room.height() >= designClientSize.height())
        return { designClientSize, std::nullopt };

    const QSize fitted =
        designClientSize.scaled(room, Qt::KeepAspectRatio).expandedTo(minimumClientSize);
    const QSize framed = fitted.grownBy(frame);
    // If the minimum size makes the frame taller than the free area, its top edge stays at the
    // area's top.
    const QPoint frameTopLeft(available.x() + (available.width() - framed.width()) / 2,
        available.y() + std::max(0, (available.height() - framed.height()) / 2));
    return { fitted, frameTopLeft + QPoint(frame.left(), frame.top()) };
}
