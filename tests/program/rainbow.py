"""The colours of the winner's cycle, as the pictures of the program's window show them."""

# In their order, as the toolkit knows their names (CSS colour keywords).
RAINBOW = [("red", (255, 0, 0)), ("orange", (255, 165, 0)), ("yellow", (255, 255, 0)),
           ("green", (0, 128, 0)), ("blue", (0, 0, 255)), ("indigo", (75, 0, 130)),
           ("violet", (238, 130, 238))]


def text_colour(counts):
    """Of the counts of pixels of each rainbow colour, the colour that most pixels have exactly,
    if enough do to be text (the inside of every stroke has the text's own colour, whatever the
    smoothing of its edges)."""
    name = max(counts, key=counts.get)
    return name if counts[name] > 50 else None


def colour_of_text(picture):
    """The rainbow colour of the text in `picture` (a monitor_picture.Picture), if any."""
    return text_colour({name: picture.count(rgb) for name, rgb in RAINBOW})


def colour_steps(picture, steps):
    """A condition that holds once the text's rainbow colour, as `picture()` shows it, has
    changed `steps` times since the first look: the program's own timers, not the test's
    clock, say how far the winner's colour cycle has gone."""
    seen = []

    def stepped():
        colour = colour_of_text(picture())
        if colour and (not seen or seen[-1] != colour):
            seen.append(colour)
        return len(seen) > steps
    return stepped
