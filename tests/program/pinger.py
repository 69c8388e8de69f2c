"""Asks a window's client whether it still answers, as a window manager does: _NET_WM_PING."""

import threading
import time

from Xlib import X, display
from Xlib.protocol import event


class Pinger:
    """Sends _NET_WM_PING to a window every `interval` seconds, from a thread and an X
    connection of its own, and notes when each ping is answered.

        with Pinger(window_id, 1.0) as pinger:
            ...
        print(pinger.slowest())
    """

    def __init__(self, window_id, interval):
        self.window_id = window_id
        self.interval = interval
        self.sent = {}
        self.answered = {}
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.stopped_at = None
        self.thread = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def stop(self, grace=5):
        """Stops pinging, and waits up to `grace` seconds for the pings still unanswered."""
        self.stopped_at = time.monotonic()
        self.stopping.set()
        self.grace = grace
        self.thread.join()

    def run(self):
        connection = display.Display()
        # The client answers to the root window, to clients that select StructureNotify there.
        connection.screen().root.change_attributes(event_mask=X.StructureNotifyMask)
        window = connection.create_resource_object("window", self.window_id)
        protocols = connection.intern_atom("WM_PROTOCOLS")
        ping = connection.intern_atom("_NET_WM_PING")
        serial, next_ping = 1, time.monotonic()
        try:
            while True:
                now = time.monotonic()
                if self.stopping.is_set():
                    with self.lock:
                        waiting = len(self.answered) < len(self.sent)
                    if not waiting or now > self.stopped_at + self.grace:
                        return
                elif now >= next_ping:
                    message = event.ClientMessage(window=window, client_type=protocols,
                                                  data=(32, [ping, serial, window.id, 0, 0]))
                    with self.lock:
                        self.sent[serial] = now
                    window.send_event(message, event_mask=X.NoEventMask)
                    connection.flush()
                    serial += 1
                    next_ping = now + self.interval
                while connection.pending_events():
                    reply = connection.next_event()
                    if reply.type == X.ClientMessage and reply.data[1][0] == ping:
                        with self.lock:
                            self.answered.setdefault(reply.data[1][1], time.monotonic())
                time.sleep(0.002)
        finally:
            connection.close()

    def latencies(self):
        """(time sent, seconds to the answer) of every ping; one still unanswered counts up to
        now, or up to the end of the wait for answers once the pinger has stopped."""
        with self.lock:
            sent, answered = dict(self.sent), dict(self.answered)
        end = time.monotonic() if self.thread.is_alive() else self.stopped_at + self.grace
        return [(at, answered.get(serial, end) - at) for serial, at in sent.items()]

    def slowest(self):
        """The slowest answer so far, in seconds."""
        return max((latency for _, latency in self.latencies()), default=0.0)
