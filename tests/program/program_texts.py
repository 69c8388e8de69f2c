"""The program's texts as a user sees them, from tests/shared/texts.json, which the page's tests
read too."""

import json
import os
import re

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared", "texts.json"),
          encoding="utf-8") as texts_file:
    TEXTS = json.load(texts_file)["texts"]

TITLE = TEXTS["window_title"]
PROMPT = TEXTS["range_prompt"]
BUTTON = TEXTS["draw_button_text"]
BUSY = TEXTS["busy_text"]
MESSAGE = TEXTS["invalid_range_message"]


def winner_of(numbers):
    """The winner's text for a number matching the pattern `numbers`, such as "[1-5]", which is
    the first group."""
    return re.compile(re.escape(TEXTS["winner_prefix"]) + "(" + numbers + ")"
                      + re.escape(TEXTS["winner_suffix"]))


# The winner's text, its number the first group.
WINNER = winner_of(r"\d+")
