#!/usr/bin/env python3
"""Times a program's UI thread from outside: sends the window a window manager's ping
(_NET_WM_PING, which a Qt program answers on its UI thread) every 100 ms, on the X display in
DISPLAY, until it gets SIGTERM or SIGINT. It then prints one line, "longest MS pings N answered M
worst-at MS": the longest time a ping went unanswered (those still unanswered at the end counted to
the end) and when, in ms after the first ping, the worst one was sent; "pinging" first, once the
signals are taken. SIGUSR1 starts the judged
span anew: from then on only the time since that moment counts, so that a test judges the UI
thread from a chosen event on (a sender's stop) and not the program's start-up. A window that goes away
meanwhile ends no run: its pings are simply not answered. Only the standard library: libX11 is
reached through ctypes.

Usage: wm-ping.py WINDOW-ID"""
import ctypes
import ctypes.util
import select
import signal
import sys
import time

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
PERIOD_S = 0.1


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def x11_library():
    path = ctypes.util.find_library("X11")
    if path is None:
        sys.exit("wm-ping: libX11 is not installed")
    x11 = ctypes.CDLL(path)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    return x11


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    window = int(sys.argv[1], 0)
    x11 = x11_library()
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("wm-ping: the X display in DISPLAY cannot be opened")
    # A window that has gone makes its pings fail with BadWindow, which would end the process.
    ignore = ERROR_HANDLER(lambda _display, _error: 0)
    x11.XSetErrorHandler(ignore)
    root = x11.XDefaultRootWindow(display)
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ping = x11.XInternAtom(display, b"_NET_WM_PING", 0)
    # The answer goes to the root window, to the clients that watch its structure (Qt's mask) or
    # its substructure (the standard's).
    x11.XSelectInput(display, root, STRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_NOTIFY_MASK)
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(1))
    sent = {}  # sequence number -> monotonic time sent
    longest, worst_at, pings, answered = 0.0, 0.0, 0, 0
    start = time.monotonic()
    judged = [start]

    def judge_anew(*_):
        nonlocal longest, worst_at
        judged[0] = time.monotonic()
        longest, worst_at = 0.0, judged[0] - start

    signal.signal(signal.SIGUSR1, judge_anew)
    print("pinging", flush=True)
    next_ping = start
    event = Event()
    while not stopping:
        now = time.monotonic()
        if now >= next_ping:
            pings += 1
            message = Event()
            message.client.type = CLIENT_MESSAGE
            message.client.window = window
            message.client.message_type = protocols
            message.client.format = 32
            message.client.data[0] = ping
            message.client.data[1] = pings
            message.client.data[2] = window
            x11.XSendEvent(display, window, 0, 0, ctypes.byref(message))
            x11.XFlush(display)
            sent[pings] = now
            next_ping = now + PERIOD_S
        try:
            select.select([x11.XConnectionNumber(display)], [], [], max(0.0, next_ping - time.monotonic()))
        except InterruptedError:
            pass
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            reply = event.client
            if (event.type != CLIENT_MESSAGE or reply.message_type != protocols or reply.data[0] != ping or
                    reply.data[2] != window):
                continue
            at = sent.pop(reply.data[1], None)
            if at is None:
                continue
            answered += 1
            waited = time.monotonic() - max(at, judged[0])
            if waited > longest:
                longest, worst_at = waited, at - start
    end = time.monotonic()
    for at in sent.values():
        if end - max(at, judged[0]) > longest:
            longest, worst_at = end - max(at, judged[0]), at - start
    print(f"longest {round(longest * 1000)} pings {pings} answered {answered} worst-at {round(worst_at * 1000)}",
          flush=True)


if __name__ == "__main__":
    main()
