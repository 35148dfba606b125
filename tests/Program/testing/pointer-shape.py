#!/usr/bin/env python3
"""Prints the pointer's shape as the X server shows it now (XFixes' cursor image of the display
in DISPLAY): one line "name NAME size WxH hot X,Y digest HEX", NAME "-" for a cursor made without
a name. The digest covers the size, the hot spot and every pixel, so two shapes are the same one
exactly when their digests are. Exit status 1, with the reason, when the display or XFixes is
missing. Only the standard library: libX11 and libXfixes are reached through ctypes.

Usage: pointer-shape.py"""
import ctypes
import ctypes.util
import hashlib
import struct
import sys


class CursorImage(ctypes.Structure):
    # XFixesCursorImage: its pixels are unsigned longs holding one ARGB value each.
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def library(name):
    path = ctypes.util.find_library(name)
    if path is None:
        sys.exit(f"pointer-shape: lib{name} is not installed")
    return ctypes.CDLL(path)


def main():
    x11 = library("X11")
    xfixes = library("Xfixes")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("pointer-shape: the X display in DISPLAY cannot be opened")
    event, error = ctypes.c_int(), ctypes.c_int()
    if not xfixes.XFixesQueryExtension(display, ctypes.byref(event), ctypes.byref(error)):
        sys.exit("pointer-shape: the X server has no XFixes extension")
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        sys.exit("pointer-shape: the X server gave no cursor image")
    shape = image.contents
    count = shape.width * shape.height
    digest = hashlib.sha1(struct.pack("<4H", shape.width, shape.height, shape.xhot, shape.yhot))
    digest.update(struct.pack(f"<{count}I", *((shape.pixels[i] & 0xFFFFFFFF) for i in range(count))))
    name = shape.name.decode("utf-8", "replace") if shape.name else ""
    print(f"name {name or '-'} size {shape.width}x{shape.height} hot {shape.xhot},{shape.yhot} "
          f"digest {digest.hexdigest()}")
    x11.XFree(image)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
