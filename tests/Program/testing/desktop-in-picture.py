#!/usr/bin/env python3
"""Checks that a picture (PNG) shows the sender simulator's quadrant desktop: each of the four
colours covers a share of the picture, and their centres lie in the quadrants' order (top left,
top right, bottom left, bottom right). Exit status 0 when it does; the reason otherwise.

Usage: desktop-in-picture.py <picture.png> <desktop width> <desktop height> [--box]
With --box a second line gives where the desktop lies in the picture: "box LEFT TOP RIGHT BOTTOM"
(inclusive), from the outermost pixels of the three saturated quadrants: the light grey one may
be matched by the window's own frame.
The picture is decoded by ffmpeg into RGB, so nothing but the standard library is needed here."""
import subprocess
import sys

# As the simulator sends them (0xAARRGGBB without the alpha).
COLOURS = {"top left": (0x20, 0x60, 0xA0), "top right": (0xC0, 0x80, 0x20),
           "bottom left": (0x30, 0xA0, 0x50), "bottom right": (0xE0, 0xE0, 0xE0)}
TOLERANCE = 12


def size_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout.strip()
    width, height = out.split(",")[:2]
    return int(width), int(height)


def main():
    path, desktop_w, desktop_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height = size_of(path)
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    if len(raw) != width * height * 3:
        print(f"picture of {width}x{height} decoded to {len(raw)} bytes")
        return 1
    found = {name: [0, 0, 0] for name in COLOURS}  # count, sum x, sum y
    boxes = {name: [width, height, -1, -1] for name in COLOURS}
    for y in range(height):
        row = y * width * 3
        for x in range(width):
            r, g, b = raw[row + 3 * x], raw[row + 3 * x + 1], raw[row + 3 * x + 2]
            for name, (cr, cg, cb) in COLOURS.items():
                if abs(r - cr) <= TOLERANCE and abs(g - cg) <= TOLERANCE and abs(b - cb) <= TOLERANCE:
                    entry = found[name]
                    entry[0] += 1
                    entry[1] += x
                    entry[2] += y
                    box = boxes[name]
                    box[0], box[1] = min(box[0], x), min(box[1], y)
                    box[2], box[3] = max(box[2], x), max(box[3], y)
                    break
    # The window may scale the desktop, but each quadrant keeps at least a tenth of its pixels.
    least = desktop_w * desktop_h // 4 // 10
    centres = {}
    for name, (count, sx, sy) in found.items():
        if count < least:
            print(f"the {name} colour covers {count} pixels, fewer than {least}")
            return 1
        centres[name] = (sx / count, sy / count)
    left_right = centres["top left"][0] < centres["top right"][0] and \
        centres["bottom left"][0] < centres["bottom right"][0]
    top_bottom = centres["top left"][1] < centres["bottom left"][1] and \
        centres["top right"][1] < centres["bottom right"][1]
    if not (left_right and top_bottom):
        print(f"the quadrants are out of place: {centres}")
        return 1
    print("the desktop is in the picture: " + ", ".join(f"{n} {c[0]}" for n, c in found.items()))
    if "--box" in sys.argv[4:]:
        print("box %d %d %d %d" % (boxes["top left"][0], boxes["top left"][1], boxes["top right"][2],
                                   boxes["bottom left"][3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
