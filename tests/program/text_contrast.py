"""How well the result's text stands out from the window's background, judged from a picture of
the window by the rule of tests/shared/text_contrast.json, which the widget tests follow too: of
the text's pixels, those that differ from the background, enough must have WCAG 2's contrast
ratio of at least 3:1 against it. A light colour alone has none such; its dark edge has them."""

import collections
import json
import os

from monitor_picture import Picture
from rainbow import RAINBOW, text_colour

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared",
                       "text_contrast.json")) as rule:
    RULE = json.load(rule)


def relative_luminance(rgb):
    """WCAG 2's relative luminance of an sRGB colour: 0 for black, 1 for white."""
    def linear(value):
        value /= 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = map(linear, rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast_ratio(first, second):
    """WCAG 2's contrast ratio of two colours: 1 for the same, 21 for black and white."""
    lighter, darker = sorted((relative_luminance(first), relative_luminance(second)),
                             reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


class TextContrast:
    def __init__(self, text_pixels, standing_out):
        self.text_pixels = text_pixels
        self.standing_out = standing_out

    def share(self):
        return self.standing_out / self.text_pixels if self.text_pixels else 0

    def meets_the_rule(self):
        return self.share() >= RULE["minimum_share"]

    def __str__(self):
        return "%d of %d text pixels (%.0f%%) at %g:1, %.0f%% needed" % (
            self.standing_out, self.text_pixels, 100 * self.share(), RULE["minimum_contrast"],
            100 * RULE["minimum_share"])


def measure(data, width, height, fill):
    """The contrast of the text filled with `fill` (red, green, blue) in a picture of the window,
    `data` 4 bytes a pixel (blue, green, red, unused): over the rectangle round the pixels of
    exactly that colour, widened by a quarter of its height each way to take in the edge and the
    smoothing, well short of the widgets above; against that rectangle's commonest colour, the
    window's background. None where no pixel has the colour."""
    box = Picture(data, width, height).colour_box(fill)
    if box is None:
        return None
    left, top, right, bottom = box
    margin = max(2, (bottom - top) // 4)
    left, top = max(0, left - margin), max(0, top - margin)
    right, bottom = min(width, right + margin), min(height, bottom + margin)
    colours = collections.Counter()
    for y in range(top, bottom):
        row = data[4 * (y * width + left):4 * (y * width + right)]
        colours.update(zip(row[2::4], row[1::4], row[0::4]))
    background = colours.most_common(1)[0][0]
    text_pixels = sum(colours.values()) - colours[background]
    standing_out = sum(count for colour, count in colours.items()
                       if contrast_ratio(colour, background) >= RULE["minimum_contrast"])
    return TextContrast(text_pixels, standing_out)


def shown_text_contrast(data, width, height):
    """The rainbow colour that the result's text shows in a picture of the window, and the text's
    contrast: (name, TextContrast), or None while no text of a rainbow colour shows."""
    picture = Picture(data, width, height)
    name = text_colour({name: picture.count(rgb) for name, rgb in RAINBOW})
    return (name, measure(data, width, height, dict(RAINBOW)[name])) if name else None
