#!/usr/bin/env python3
"""Compares a picture of the receiver's display window with a picture of the sender's desktop,
both raw RGB (three bytes a pixel, rows top to bottom, as ffmpeg's x11grab writes them with
"-f rawvideo -pix_fmt rgb24"): the desktop must appear unscaled in the window, at its top left,
centred, or where the window is just its size. Prints the PSNR over the desktop's pixels ("inf"
for equal pictures) and the place; exit status 0 when the pictures are equal ("equal") or the
PSNR is at least the given number of decibels.

Usage: picture-compare.py <window.rgb> <WIDTHxHEIGHT> <desktop.rgb> <WIDTHxHEIGHT> <equal|least dB>"""
import math
import sys


def load(path, size):
    width, height = (int(v) for v in size.split("x"))
    with open(path, "rb") as picture:
        raw = picture.read()
    if len(raw) != width * height * 3:
        raise ValueError(f"{path}: {len(raw)} bytes, not {width}x{height} RGB")
    return width, height, raw


def squared_error(window, desktop, left, top):
    ww, _, wraw = window
    dw, dh, draw = desktop
    total = 0
    for y in range(dh):
        start = ((top + y) * ww + left) * 3
        wrow = wraw[start:start + dw * 3]
        drow = draw[y * dw * 3:(y + 1) * dw * 3]
        if wrow != drow:
            total += sum((a - b) * (a - b) for a, b in zip(wrow, drow))
    return total


def main():
    window = load(sys.argv[1], sys.argv[2])
    desktop = load(sys.argv[3], sys.argv[4])
    wanted = sys.argv[5]
    ww, wh, _ = window
    dw, dh, _ = desktop
    if ww < dw or wh < dh:
        print(f"the window ({ww}x{wh}) is smaller than the desktop ({dw}x{dh})")
        return 1
    places = {(0, 0), ((ww - dw) // 2, (wh - dh) // 2), (0, wh - dh), ((ww - dw) // 2, 0)}
    best = None
    for left, top in sorted(places):
        error = squared_error(window, desktop, left, top)
        if best is None or error < best[0]:
            best = (error, left, top)
    error, left, top = best
    mse = error / (dw * dh * 3)
    psnr = math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)
    print(f"PSNR {psnr:.2f} dB over {dw}x{dh} at +{left}+{top} of the {ww}x{wh} window")
    if wanted == "equal":
        return 0 if mse == 0 else 1
    return 0 if psnr >= float(wanted) else 1


if __name__ == "__main__":
    sys.exit(main())
