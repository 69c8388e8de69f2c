/*
 * Takes the frame off the free area, fits the client size into the rest, then adds the frame back
 * to centre the whole.
 */
#include "window_placement.h"

#include "block_scale.h"

#include <algorithm>

WindowPlacement placeWindow(const QRect &available, const QMargins &frame, WindowPlacer placer)
{
    const QSize room = available.size().shrunkBy(frame);
    const bool designFits =
        room.width() >= designClientSize.width() && room.height() >= designClientSize.height();
    const QSize fitted = designFits
        ? designClientSize
        : designClientSize.scaled(room, Qt::KeepAspectRatio).expandedTo(minimumClientSize);
    if (designFits && placer == WindowPlacer::WindowManager)
        return { fitted, std::nullopt };

    const QSize framed = fitted.grownBy(frame);
    // A frame taller than the free area, as the minimum size can make it, starts at the area's
    // top; a wider one overhangs both sides.
    const QPoint frameTopLeft(available.x() + (available.width() - framed.width()) / 2,
        available.y() + std::max(0, (available.height() - framed.height()) / 2));
    return { fitted, frameTopLeft + QPoint(frame.left(), frame.top()) };
}
