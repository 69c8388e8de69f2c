"""Random texts such as people type and paste into the range entry: ranges written with the
digits of many scripts, words in many scripts, signs and blanks, characters outside the Basic
Multilingual Plane, combining marks and right-to-left letters."""

import json
import os

# Runs of characters to draw from, by what they are: digits of many scripts, words and signs,
# which the page's random input draws from too.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared",
                       "random_texts.json"), encoding="utf-8") as tables:
    _TABLES = json.load(tables)
DIGITS = _TABLES["digits"]
WORDS = _TABLES["words"]
SIGNS = _TABLES["signs"]


class RandomTexts:
    """Texts made from `random` (a random.Random), so that a seed makes the same ones again."""

    def __init__(self, random):
        self.random = random

    def digits(self, count, script=None):
        script = script or self.random.choice(list(DIGITS))
        return "".join(self.random.choice(DIGITS[script]) for _ in range(count))

    def valid_range(self):
        """A range that the program accepts, in one script of digits, with the odd blank and
        leading zero."""
        script = self.random.choice(["ascii"] * 4 + [name for name in DIGITS
                                                     if name != "chinese-numerals"])
        widest = 18446744073709551615
        start = self.random.choice([0, 1, self.random.randrange(1000),
                                    self.random.randrange(widest - 1000, widest + 1)])
        end = self.random.choice([start, start + self.random.randrange(100),
                                  self.random.randrange(start, widest + 1)])
        end = min(end, widest)
        in_script = str.maketrans("0123456789", DIGITS[script][:10])
        blank = self.random.choice(["", "", " ", "　"])
        dash = self.random.choice(["-", "-", "－"])
        return (blank + str(start).translate(in_script) + blank + dash + blank
                + str(end).translate(in_script) + blank)

    def mixed(self, length):
        """`length` characters, each from a run chosen anew: digits, words or signs."""
        runs = list(DIGITS.values()) * 2 + list(WORDS.values()) + [SIGNS]
        return "".join(self.random.choice(self.random.choice(runs)) for _ in range(length))

    def typed(self):
        """What a person types at one go."""
        kind = self.random.random()
        if kind < 0.3:
            return self.valid_range()
        if kind < 0.5:
            return self.digits(self.random.randint(1, 25))
        return self.mixed(self.random.randint(1, 15))

    def pasted(self, size):
        """A text of about `size` characters to paste: a block repeated to its size, as big
        pastes are made by copying files and pages."""
        kind = self.random.random()
        if kind < 0.3:
            block = self.digits(self.random.randint(1, 40), "ascii")
        elif kind < 0.5:
            block = self.valid_range()
        else:
            block = self.mixed(self.random.randint(1, 200))
            if self.random.random() < 0.3:
                block += "\n"
        return (block * (size // len(block) + 1))[:max(size, 1)]
