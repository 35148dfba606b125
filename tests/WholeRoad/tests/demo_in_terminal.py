#!/usr/bin/env python3
"""The demo started from a terminal where there is no desktop session, as a person over ssh starts
it: scripts/demo.sh runs on a pseudo-terminal of its own, in front, with DISPLAY unset, so that it
starts telvane on a virtual display and, once telvane shows the sender's frames, writes a picture
of that screen. Every process the demo starts runs in a background group of its own on that
terminal; one that reads the terminal is stopped by it (state T), which no process may be. The
picture must be written, of the virtual screen's size; then a Ctrl+C typed on the terminal ends
the demo with status 130 and every process it started, within the demo's own wait for one process
(10 s): none of them is left to run out its bound.

Usage: demo_in_terminal.py <demo.sh> <telvane> <wholeRoadSenderHost> <folder> <transcript> <bound>
"""
import os
import pty
import select
import signal
import struct
import sys
import time

demo, telvane, host, folder, transcript_path, bound = sys.argv[1:7]
bound = float(bound)
END_BOUND = 10.0
SCREEN = (1280, 1024)
PICTURE_SAID = b"telvane's screen, as it showed the sender's frames: "

output = bytearray()


def fail(text):
    with open(transcript_path, "wb") as transcript:
        transcript.write(bytes(output))
    print("FAIL demo in a terminal: " + text, file=sys.stderr)
    sys.exit(1)


def read_available(fd, seconds):
    """Reads what the terminal has within seconds; False once the terminal is closed."""
    ready, _, _ = select.select([fd], [], [], seconds)
    if not ready:
        return True
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        return False
    if not chunk:
        return False
    output.extend(chunk)
    return True


def session_processes(session):
    """pid -> (state, command) of every process of the terminal's session but its leader."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                text = stat.read()
        except OSError:
            continue
        command = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        if int(fields[3]) == session and int(entry) != session:
            found[int(entry)] = (fields[0], command)
    return found


def stopped(session):
    return ["%d (%s)" % (pid, command) for pid, (state, command) in session_processes(session).items()
            if state in ("T", "t")]


env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
child, terminal = pty.fork()
if child == 0:
    os.execvpe("bash", ["bash", demo, telvane, host, folder, "Telvane.Log.Level=DEBUG"], env)

status = None
deadline = time.monotonic() + bound
while PICTURE_SAID not in output:
    if time.monotonic() > deadline:
        fail("no picture of telvane's screen was said within %d s" % bound)
    halted = stopped(child)
    if halted:
        fail("stopped by the terminal: " + ", ".join(halted))
    done, status = os.waitpid(child, os.WNOHANG)
    if done:
        fail("the demo ended by itself (status %d)" % status)
    read_available(terminal, 0.5)

picture = os.path.join(folder, "telvane-screen.png")
# The line is said once ffmpeg has written the file.
try:
    with open(picture, "rb") as png:
        header = png.read(24)
except OSError as error:
    fail("the picture said is not there: %s" % error)
if header[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", header[16:24]) != SCREEN:
    fail("the picture is no PNG of %dx%d: %r" % (SCREEN + (header,)))
halted = stopped(child)
if halted:
    fail("stopped by the terminal: " + ", ".join(halted))

started = session_processes(child)
if len(started) < 5:
    fail("only %d processes below the demo: %s" % (len(started), started))
# Ctrl+C as typed: the terminal sends the interrupt to its group in front, the demo's.
os.write(terminal, b"\x03")
pressed = time.monotonic()
while True:
    done, status = os.waitpid(child, os.WNOHANG)
    if done:
        break
    if time.monotonic() - pressed > 3 * END_BOUND:
        os.killpg(child, signal.SIGKILL)
        fail("the demo did not end within %d s of Ctrl+C" % (3 * END_BOUND))
    read_available(terminal, 0.1)
took = time.monotonic() - pressed
while read_available(terminal, 0.2):
    pass
text = output.decode(errors="replace")
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 130:
    fail("the demo ended with %r after Ctrl+C, not status 130" % status)
if "demo: ended " not in text:
    fail("the demo did not say what it ended")
left = [pid for pid in started if os.path.exists("/proc/%d" % pid) and session_processes(child).get(pid, ("Z",))[0] != "Z"]
if left:
    fail("left running after the demo: %s" % [started[pid] for pid in left])
if took >= END_BOUND:
    fail("Ctrl+C took %.1f s to end the demo (bound %.0f s)" % (took, END_BOUND))
with open(transcript_path, "wb") as transcript:
    transcript.write(bytes(output))
print("passed: the picture %s (%dx%d); Ctrl+C ended %d processes in %.1f s" % ((picture,) + SCREEN + (len(started), took)))
