#!/usr/bin/env python3
"""Compares a picture of the receiver's display window with a picture of the sender's desktop
(both PNG): the desktop must appear unscaled in the window, at its top left, centred, or where
the window is just its size. Prints the PSNR over the desktop's pixels (RGB, "inf" for equal
pictures) and the place; exit status 0 when the pictures are equal ("equal") or the PSNR is at
least the given number of decibels.

Usage: picture-compare.py <window.png> <desktop.png> <equal|least dB>
The pictures are decoded by ffmpeg into RGB, so nothing but the standard library is needed."""
import math
import subprocess
import sys


def decode(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout.strip()
    width, height = (int(v) for v in out.split(",")[:2])
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    if len(raw) != width * height * 3:
        raise ValueError(f"{path}: {width}x{height} decoded to {len(raw)} bytes")
    return width, height, raw


def squared_error(window, desktop, left, top):
    ww, _, wraw = window
    dw, dh, draw = desktop
    total = 0
    for y in range(dh):
        wrow = wraw[((top + y) * ww + left) * 3:((top + y) * ww + left + dw) * 3]
        drow = draw[y * dw * 3:(y + 1) * dw * 3]
        if wrow != drow:
            total += sum((a - b) * (a - b) for a, b in zip(wrow, drow))
    return total


def main():
    window = decode(sys.argv[1])
    desktop = decode(sys.argv[2])
    wanted = sys.argv[3]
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
    text = f"PSNR {psnr:.2f} dB over {dw}x{dh} at +{left}+{top} of the {ww}x{wh} window"
    print(text)
    if wanted == "equal":
        return 0 if mse == 0 else 1
    return 0 if psnr >= float(wanted) else 1


if __name__ == "__main__":
    sys.exit(main())
