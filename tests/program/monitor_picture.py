"""One picture of a monitor, 4 bytes a pixel (blue, green, red and one unused), and what the tests
read from it: which pixels have a colour exactly, and the rectangle round them. Each colour
channel is looked at on its own, so that no match can straddle two pixels."""

# Each byte at least 0x80 becomes 1, each smaller one 0.
LIGHT = bytes(value >= 0x80 for value in range(256))


def exactly(value):
    """The table that turns `value` into 1 and every other byte into 0."""
    return bytes(byte == value for byte in range(256))


class Picture:
    def __init__(self, data, width, height):
        self.width = width
        self.height = height
        # Blue, green and red, a byte a pixel each.
        self.channels = [data[channel::4] for channel in range(3)]

    def mask(self, rgb):
        """A number whose bytes, one a pixel, are 1 where the pixel has the colour `rgb`."""
        mask = -1
        for channel, value in zip(self.channels, reversed(rgb)):
            mask &= int.from_bytes(channel.translate(exactly(value)), "big")
        return mask

    def count(self, rgb):
        return self.mask(rgb).bit_count()

    def box(self, mask):
        """The smallest rectangle round the pixels of `mask`: left, top, right and bottom, the
        last two just outside it; None if there are none."""
        pixels = mask.to_bytes(self.width * self.height, "big")
        left, right, rows = self.width, 0, []
        for y in range(self.height):
            row = pixels[self.width * y:self.width * (y + 1)]
            first = row.find(1)
            if first >= 0:
                left = min(left, first)
                right = max(right, row.rfind(1) + 1)
                rows.append(y)
        return (left, rows[0], right, rows[-1] + 1) if rows else None

    def colour_box(self, rgb):
        return self.box(self.mask(rgb))

    def light_box(self):
        """The rectangle round every pixel with a channel of at least 0x80: on mutter's dark
        background, that is the window, whose every pixel is light but for text and lines."""
        light = 0
        for channel in self.channels:
            light |= int.from_bytes(channel.translate(LIGHT), "big")
        return self.box(light)

    def fills(self, box):
        return box == (0, 0, self.width, self.height)


def shows_texts(picture):
    """Whether `picture` shows the window's texts: the black pixels of the prompt and the button."""
    return picture.count((0, 0, 0)) > 500
