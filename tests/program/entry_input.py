"""Typing into the program's entry as a person does who sees or hears what the entry holds: the
text typed again where it did not all arrive."""

import sys
import time

from patience import PATIENCE, before_trying_again

# How long typed keys may take to show in the entry before they count as lost, on an idle
# machine.
ARRIVAL_SECONDS = 5


def type_until_held(text, type_text, select_all, entry_text, what="the entry"):
    """Types `text` with type_text(text) into an entry that has the focus, and waits until
    entry_text() gives it. Where keys were lost on the way (a compositor or an input driver
    dropped some, or a screen reader took them before it had followed the focus to the entry),
    select_all() selects what the entry holds and the text is typed again, over it; how often
    is printed. Returns how many times it was typed again."""
    deadline = time.monotonic() + PATIENCE
    again = 0
    while True:
        type_text(text)
        arrival = time.monotonic() + before_trying_again(ARRIVAL_SECONDS)
        while time.monotonic() < arrival and entry_text() != text:
            time.sleep(0.05)
        held = entry_text()
        if held == text:
            break
        if time.monotonic() > deadline:
            raise AssertionError("%s holds %r after %r was typed %d times"
                                 % (what, held, text, again + 1))
        print("%s holds %r after %r was typed: typing it again" % (what, held, text),
              file=sys.stderr)
        select_all()
        again += 1
    print("%s holds %r, %s" % (what, text, "typed once" if again == 0
                               else "typed %d times" % (again + 1)), file=sys.stderr)
    return again
