#include "block_scale.h"

#include <algorithm>
#include <cmath>

qreal blockScale(QSize client, qreal largestFontPixels)
{
    const qreal fitting = std::min(qreal(client.width()) / designClientSize.width(),
        qreal(client.height()) / designClientSize.height());
    const qreal pixelsPerStep = std::max<qreal>(1, std::round(largestFontPixels));
    // The epsilon keeps a size that is exactly a step, such as the design size itself, on it.
    const qreal stepped = std::floor(fitting * pixelsPerStep + 1e-9) / pixelsPerStep;
    return std::max(stepped, minimumBlockScale);
}
