"""Input as a person gives it who sees or hears what it did: keys pressed again, and text typed
again, where they did not arrive."""

import sys
import time

from patience import PATIENCE, before_trying_again

# How long keys may take to show their effect before they count as lost, on an idle machine.
ARRIVAL_SECONDS = 5
# A key that toggles (F11) undoes its effect when pressed twice: it goes again only after the
# longest wait, on the idle machine as on a busy one.
TOGGLE_SECONDS = PATIENCE


def send_until(send, arrived, what, again=None, seconds=ARRIVAL_SECONDS):
    """Sends input with send() and waits until arrived() holds. Where it has not after a while
    (`seconds` on an idle machine, longer on a busy one), the input counts as lost on the way (a
    compositor or an input driver dropped some, or a screen reader took it before it had
    followed the focus): again() puts back what the input would have replaced, and it is sent
    once more. Returns how many times it was sent; raises where it never arrived."""
    deadline = time.monotonic() + PATIENCE
    sent = 0
    while True:
        send()
        sent += 1
        arrival = time.monotonic() + before_trying_again(seconds)
        while time.monotonic() < arrival and not arrived():
            time.sleep(0.05)
        if arrived():
            return sent
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for %s, sent %d times" % (what, sent))
        print("no %s yet: sending it again" % what, file=sys.stderr)
        if again:
            again()


def press_until(press, key, state, what, toggles=False):
    """Presses `key` with press(key) until state() holds, as send_until does; how often is
    printed where it took more than once."""
    presses = send_until(lambda: press(key), state, what,
                         seconds=TOGGLE_SECONDS if toggles else ARRIVAL_SECONDS)
    if presses > 1:
        print("%s pressed %d times for %s" % (key, presses, what), file=sys.stderr)


def type_until_held(text, type_text, select_all, entry_text, what="the entry"):
    """Types `text` with type_text(text) into an entry that has the focus, until entry_text()
    gives it: where keys were lost, select_all() selects what the entry holds and the text is
    typed again, over it. How often is printed; returns how many times it was typed again."""
    try:
        typed = send_until(lambda: type_text(text), lambda: entry_text() == text,
                           "%s to hold %r" % (what, text), select_all)
    except AssertionError as error:
        raise AssertionError("%s; %s holds %r" % (error, what, entry_text()))
    print("%s holds %r, %s" % (what, text, "typed once" if typed == 1
                               else "typed %d times" % typed), file=sys.stderr)
    return typed - 1
