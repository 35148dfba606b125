#!/usr/bin/env python3
# Prints the cursor an X server shows now, as its XFIXES extension reports it: the shape's size and
# hot spot and a digest of its pixels, "WIDTHxHEIGHT+XHOT+YHOT DIGEST". Two displays that show the
# same cursor print the same line.
#
# Usage: cursor-image.py <display>
import ctypes
import hashlib
import sys


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: cursor-image.py <display>")
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(sys.argv[1].encode())
    if not display:
        sys.exit("cursor-image.py: cannot open display " + sys.argv[1])
    event, error = ctypes.c_int(), ctypes.c_int()
    if not xfixes.XFixesQueryExtension(display, ctypes.byref(event), ctypes.byref(error)):
        sys.exit("cursor-image.py: the display has no XFIXES")
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        sys.exit("cursor-image.py: no cursor image")
    shape = image.contents
    digest = hashlib.sha1()
    for i in range(shape.width * shape.height):
        digest.update((shape.pixels[i] & 0xFFFFFFFF).to_bytes(4, "little"))
    print("%dx%d+%d+%d %s" % (shape.width, shape.height, shape.xhot, shape.yhot, digest.hexdigest()))
    x11.XFree(image)
    x11.XCloseDisplay(display)


main()
