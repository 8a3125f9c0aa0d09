#!/usr/bin/python3
# A window manager for the placement tests, run on an X server of the test's own: it maps windows
# where they ask to be, without frames or borders (as their frame extents say), and answers configure requests as ICCCM asks
# (a synthetic ConfigureNotify with the geometry it gave) and _NET_REQUEST_FRAME_EXTENTS (no
# frames); with --no-questions it lists no _NET_REQUEST_FRAME_EXTENTS among what it supports, as
# KWin does not. The test steers it by lines on standard input, each acknowledged with "ready" on
# standard output:
#   honour          configure every window as it asks
#   refuse XID      leave that window where it lies: answer its moves with its geometry unchanged
#   hold XID        be busy: from that window's next move on, read nothing more until "release",
#                   but answer late an earlier request of the window (its geometry as it is) after
#                   each event of the window that comes in meanwhile; "holding question" tells that
#                   a _NET_REQUEST_FRAME_EXTENTS waits there too
#   release         handle what was held, in order, and go on as with "honour"
import select
import sys

from Xlib import X, Xatom, display, error
from Xlib.protocol import event as xevent

conn = display.Display()
root = conn.screen().root
atom = conn.intern_atom


def announce_support():
    check = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    for window in (root, check):
        window.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    check.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, b"placing-wm")
    supported = ["_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE"]
    if "--no-questions" not in sys.argv:
        supported.append("_NET_REQUEST_FRAME_EXTENTS")
    root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32, [atom(a) for a in supported])


def tell(line):
    print(line, flush=True)


def answer_configure(window):
    g = window.get_geometry()
    notify = xevent.ConfigureNotify(
        window=window,
        event=window,
        above_sibling=X.NONE,
        x=g.x,
        y=g.y,
        width=g.width,
        height=g.height,
        border_width=0,
        override=False,
    )
    window.send_event(notify, event_mask=X.StructureNotifyMask)


def set_no_frame(window):
    window.change_property(atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL, 32, [0] * 4)


def configure(e, with_position):
    changes = {}
    for name, bit in (("width", X.CWWidth), ("height", X.CWHeight)):
        if e.value_mask & bit:
            changes[name] = getattr(e, name)
    if with_position:
        for name, bit in (("x", X.CWX), ("y", X.CWY)):
            if e.value_mask & bit:
                changes[name] = getattr(e, name)
    if changes:
        e.window.configure(**changes)
    answer_configure(e.window)


def moves(e):
    g = e.window.get_geometry()
    return (e.value_mask & X.CWX and e.x != g.x) or (e.value_mask & X.CWY and e.y != g.y)


class Manager:
    def __init__(self):
        self.refused = None
        self.held = None
        self.holding = None  # the events read while busy, in order

    def command(self, line):
        words = line.split()
        if words[0] == "honour":
            self.refused = self.held = None
        elif words[0] == "refuse":
            self.refused, self.held = int(words[1], 0), None
        elif words[0] == "hold":
            self.refused, self.held = None, int(words[1], 0)
        elif words[0] == "release":
            held, self.holding, self.held = self.holding or [], None, None
            for e in held:
                try:
                    self.handle(e)
                except error.BadDrawable:
                    pass
        tell("ready")

    def read(self, e):
        if self.holding is None and e.type == X.ConfigureRequest and e.window.id == self.held:
            if moves(e):
                self.holding = []
        if self.holding is None:
            self.handle(e)
            return
        self.holding.append(e)
        if e.type == X.ClientMessage and e.client_type == atom("_NET_REQUEST_FRAME_EXTENTS"):
            tell("holding question")
        elif getattr(e, "window", None) and e.window.id == self.held:
            # Past the X server's serial of everything the window asked so far.
            answer_configure(e.window)

    def handle(self, e):
        if e.type == X.MapRequest:
            # Without frames, as other window managers do, without borders either.
            e.window.configure(border_width=0)
            e.window.change_attributes(event_mask=X.PropertyChangeMask)
            set_no_frame(e.window)
            e.window.map()
        elif e.type == X.ConfigureRequest:
            configure(e, with_position=e.window.id != self.refused)
        elif e.type == X.ClientMessage and e.client_type == atom("_NET_REQUEST_FRAME_EXTENTS"):
            set_no_frame(e.window)


def main():
    failed = []
    root.change_attributes(
        event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask,
        onerror=lambda err, request: failed.append(err),
    )
    conn.sync()
    if failed:
        sys.exit("placing-wm: another window manager runs")
    announce_support()
    # A window may go away before its request is handled: no error of ours.
    conn.set_error_handler(lambda err, request: None)
    conn.flush()
    manager = Manager()
    tell("ready")
    while True:
        # A reply, or even a flush, takes in the events that came before it: wait on the socket
        # only once the last look found none queued, or an event read meanwhile waits for ever.
        conn.flush()
        if conn.pending_events():
            try:
                manager.read(conn.next_event())
            except error.BadDrawable:
                pass
            continue
        readable, _, _ = select.select([conn.fileno(), sys.stdin], [], [])
        if sys.stdin in readable:
            line = sys.stdin.readline()
            if not line:
                return
            manager.command(line)


try:
    main()
except error.ConnectionClosedError:
    pass
