#!/usr/bin/python3
"""Another program on the same X display, for the real-window drag and drop tests: a small GTK3
window that is either a drop target or a drag source, moved by xdotool like any other window.

  gtk_dnd_peer.py receive X Y OUT
      A 300 x 300 drop target at (X, Y) that takes text/uri-list. For the first drop it writes
      OUT: one line per URI, the URI as it arrived, a tab, and the local path GLib makes of it
      (or "REFUSED: reason"), then a line "RAW <bytes as a Python literal>"; then it exits.
  gtk_dnd_peer.py send X Y TYPES FILE...
      A 300 x 300 drag source at (X, Y) offering FILE... under TYPES, a comma-separated list in
      the order the source announces them (for example "text/uri-list" or
      "UTF8_STRING,text/plain,text/uri-list"); text types carry the same URI list as text. It
      exits once its first drag has ended.
Both print "ready" once their window is mapped. Each exits only once the other side has heard the
drag's end (XdndFinished sent, or received): a drag ended halfway, by a peer killed too soon,
leaves the other program waiting for it, and the next drag then never starts.
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402
import Xlib.display  # noqa: E402


def make_window(x, y, title):
    window = Gtk.Window(title=title)
    window.set_default_size(300, 300)
    window.move(x, y)
    window.connect("destroy", Gtk.main_quit)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label=title))
    window.add(area)
    window.connect("map-event", lambda *_: (print("ready", flush=True), False)[1])
    return window, area


def receive(x, y, out_path):
    window, area = make_window(x, y, "GTK drop target")
    targets = [Gtk.TargetEntry.new("text/uri-list", 0, 0)]
    # The drop itself is taken here, not by GTK's default, so that a refused data request shows.
    area.drag_dest_set(Gtk.DestDefaults.MOTION | Gtk.DestDefaults.HIGHLIGHT, targets, Gdk.DragAction.COPY)

    def on_drop(widget, context, _x, _y, time):
        owner = Xlib.display.Display().get_selection_owner(Xlib.display.Display().intern_atom("XdndSelection"))
        print("drop (data from window %#x)" % (owner.id if owner else 0), flush=True)
        widget.drag_get_data(context, Gdk.Atom.intern("text/uri-list", False), time)
        return True

    def on_received(_widget, context, _x, _y, data, _info, time):
        print("data of %d bytes" % data.get_length(), flush=True)
        raw = data.get_data() or b""
        lines = []
        for uri in data.get_uris() or []:
            try:
                path, _host = GLib.filename_from_uri(uri)
                lines.append(uri + "\t" + path)
            except GLib.Error as error:
                lines.append(uri + "\tREFUSED: " + error.message)
        lines.append("RAW " + repr(bytes(raw)))
        # The source hears that the drop is over before anyone reads OUT.
        Gtk.drag_finish(context, True, False, time)
        Gdk.Display.get_default().flush()
        with open(out_path + ".part", "w", encoding="utf-8", errors="surrogateescape") as out:
            out.write("\n".join(lines) + "\n")
        os.replace(out_path + ".part", out_path)
        print("received", flush=True)
        Gtk.main_quit()

    area.connect("drag-data-received", on_received)
    # What the source said, for a failure's report.
    area.connect("drag-motion", lambda *_: print("motion", flush=True) or False)
    area.connect("drag-leave", lambda *_: print("leave", flush=True))
    area.connect("drag-drop", on_drop)
    window.show_all()
    Gtk.main()


def send(x, y, types, files):
    window, area = make_window(x, y, "GTK drag source")
    names = types.split(",")
    targets = [Gtk.TargetEntry.new(name, 0, i) for i, name in enumerate(names)]
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY)
    uris = [GLib.filename_to_uri(f, None) for f in files]

    def on_get(_widget, _context, data, info, _time):
        print("asked for " + names[info], flush=True)
        if names[info] == "text/uri-list":
            data.set_uris(uris)
        else:
            data.set(data.get_target(), 8, "".join(u + "\r\n" for u in uris).encode())

    area.connect("drag-data-get", on_get)

    def on_end(*_):
        print("ended", flush=True)
        Gdk.Display.get_default().flush()
        Gtk.main_quit()

    area.connect("drag-end", on_end)
    area.connect("drag-failed", lambda _w, _c, result: print("failed: " + result.value_nick, flush=True) or False)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "receive":
        receive(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif mode == "send":
        send(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5:])
    else:
        sys.exit("usage: gtk_dnd_peer.py receive X Y OUT | send X Y TYPES FILE...")
