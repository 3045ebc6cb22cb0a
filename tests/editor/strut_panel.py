#!/usr/bin/env python3
"""A desktop panel for the window tests: a dock window across the top of the screen that reserves
HEIGHT pixels there (_NET_WM_STRUT_PARTIAL), as a laptop's top bar does. Runs until killed.
    strut_panel.py HEIGHT"""
import sys

from Xlib import X, Xatom, Xutil, display

height = int(sys.argv[1])
x = display.Display()
screen = x.screen()
width = screen.width_in_pixels
panel = screen.root.create_window(0, 0, width, height, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                  background_pixel=0x3a3f4b)
panel.set_wm_name("panel")
# Where it asks to be, not where the window manager would place a new window.
panel.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=0, y=0, width=width, height=height)
panel.change_property(x.intern_atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                      [x.intern_atom("_NET_WM_WINDOW_TYPE_DOCK")])
# left, right, top, bottom, then the start and end of each side's span
panel.change_property(x.intern_atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                      [0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])
panel.change_property(x.intern_atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, [0, 0, height, 0])
panel.map()
x.flush()
while True:
    x.next_event()
