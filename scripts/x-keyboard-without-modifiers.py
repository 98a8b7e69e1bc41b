#!/usr/bin/env python3
"""Takes the modifier keys (Shift, Control, Alt, Meta, Super, Hyper, AltGr)
off the keyboard of the X display in $DISPLAY.

The tests type through Windows' SendInput, which the X server never sees, so
for X no key is ever held. Whenever one of Wine's windows gets the X focus,
the server follows the FocusIn with a KeymapNotify, and Wine sets each
modifier key up that X does not hold: a Ctrl or Shift a test had pressed a
moment before was let go before the key it went with, and Ctrl+F typed "f".
A keycode with no symbol maps to no Windows key, so Wine leaves the
modifiers as the tests set them. Keeps to the running server: Xvfb needs
-noreset, or it loads the keyboard again when its last client leaves.

Xlib through ctypes: libX11 comes with Wine, and no X tool that changes a
keyboard map comes with Xvfb.
"""
import ctypes
import ctypes.util
import sys

MODIFIER_KEYSYMS = {
    0xFFE1, 0xFFE2,  # Shift_L, Shift_R
    0xFFE3, 0xFFE4,  # Control_L, Control_R
    0xFFE7, 0xFFE8,  # Meta_L, Meta_R
    0xFFE9, 0xFFEA,  # Alt_L, Alt_R
    0xFFEB, 0xFFEC,  # Super_L, Super_R
    0xFFED, 0xFFEE,  # Hyper_L, Hyper_R
    0xFE03,          # ISO_Level3_Shift (AltGr)
}
VOID_SYMBOL = 0xFFFFFF

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("x-keyboard-without-modifiers.py: cannot open the X display")
first, last = ctypes.c_int(), ctypes.c_int()
x11.XDisplayKeycodes(display, ctypes.byref(first), ctypes.byref(last))
count = last.value - first.value + 1
per_key = ctypes.c_int()
keysyms = x11.XGetKeyboardMapping(display, first.value, count, ctypes.byref(per_key))
width = per_key.value
void = (ctypes.c_ulong * width)(*([VOID_SYMBOL] * width))
taken = 0
for index in range(count):
    if any(keysyms[index * width + level] in MODIFIER_KEYSYMS for level in range(width)):
        x11.XChangeKeyboardMapping(display, first.value + index, width, void, 1)
        taken += 1
x11.XFree(keysyms)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
if taken == 0:
    sys.exit("x-keyboard-without-modifiers.py: the keyboard has no modifier key to take off")
