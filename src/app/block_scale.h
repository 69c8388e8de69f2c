#pragma once

#include <QSize>

// The size the draw window is designed for: at this client size its block is drawn at scale 1.
inline constexpr QSize designClientSize { 1080, 720 };
// Below half size the prompt's text gets too small to read across a room, so the block scales no
// further down, and the window gets no smaller than this.
inline constexpr qreal minimumBlockScale = 0.5;
inline constexpr QSize minimumClientSize = designClientSize * minimumBlockScale;

// The scale of the block in a window whose client area is `client` logical pixels:
// min(width / 1080, height / 720), never below minimumBlockScale. It moves in steps at which the
// largest font, `largestFontPixels` device pixels high at scale 1, grows or shrinks by one whole
// pixel, rounded down so the block never outgrows the window: fonts are loaded once a step and
// not on every pixel of a drag, and scale 1 is exactly the designed block. Pure.
[[nodiscard]] qreal blockScale(QSize client, qreal largestFontPixels);
