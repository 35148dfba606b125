#!/usr/bin/env python3
"""Checks that a 16-bit PCM WAV file (as ALSA's file plugin writes it) holds a tone of the given
frequency lasting at least the given time: its first channel's audible stretches last that long
together and cross zero at the tone's rate (within 2 %). Exit status 0 when it does; the reason otherwise. The file may
still be open for writing: its data runs to the end of the file whatever its header says.

Usage: tone-in-wav.py <file.wav> <hertz> <least milliseconds>"""
import struct
import sys

AUDIBLE = 2000  # of 32767: well above dither and resampler noise, well below the tone's peak


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    at, rate, channels = 12, 0, 0
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if kind == b"fmt ":
            tag, channels, rate = struct.unpack_from("<HHI", data, body)
            bits = struct.unpack_from("<H", data, body + 14)[0]
            if tag != 1 or bits != 16:
                raise ValueError(f"format {tag} of {bits} bits, not 16-bit PCM")
        elif kind == b"data":
            if not rate:
                raise ValueError("data before fmt")
            end = min(len(data), body + size)
            end -= (end - body) % (2 * channels)
            samples = struct.unpack_from(f"<{(end - body) // 2}h", data, body)
            return rate, channels, list(samples[0::channels])
        at = body + size + (size & 1)
    raise ValueError("no data chunk yet")


def main():
    path, hertz, least_ms = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    try:
        rate, channels, x = read(path)
    except (OSError, ValueError, struct.error) as error:
        print(f"{path}: {error}")
        return 1
    # The stretches of sound: a device without a clock of its own writes silence while the
    # player waits for the sender's next block, so a tone sent in real time may come in pieces.
    stretches, first, last = [], None, None
    for i, v in enumerate(x):
        if abs(v) >= AUDIBLE:
            if first is not None and i - last > rate // 100:
                stretches.append((first, last))
                first = None
            if first is None:
                first = i
            last = i
    if first is not None:
        stretches.append((first, last))
    if not stretches:
        print(f"nothing audible in {len(x)} frames at {rate} Hz")
        return 1
    # Within each stretch, the half periods between its first and last crossing of zero (with a
    # little hysteresis).
    halves, frames, audible = 0, 0, 0
    for first, last in stretches:
        audible += last - first + 1
        crossings, sign = [], 0
        for i in range(first, last + 1):
            now = 1 if x[i] > 200 else -1 if x[i] < -200 else sign
            if sign and now != sign:
                crossings.append(i)
            sign = now
        if len(crossings) >= 2:
            halves += len(crossings) - 1
            frames += crossings[-1] - crossings[0]
    span = audible / rate
    if span * 1000 < least_ms or not frames:
        print(f"{span * 1000:.0f} ms audible in {len(stretches)} stretches, fewer than {least_ms:.0f}")
        return 1
    found = halves / 2 / (frames / rate)
    if abs(found - hertz) > 0.02 * hertz:
        print(f"a tone of {found:.1f} Hz, not {hertz:.1f} Hz ({span * 1000:.0f} ms audible at {rate} Hz, "
              f"{channels} channels)")
        return 1
    print(f"a tone of {found:.1f} Hz, {span * 1000:.0f} ms audible in {len(stretches)} stretches at {rate} Hz, "
          f"{channels} channels")
    return 0


if __name__ == "__main__":
    sys.exit(main())
