#!/usr/bin/python3
"""A controller of the telvane program's automation interface, as a program outside the receiver
would be: it starts telvane with -enableIceAutomation, reads the endpoint file and drives the
receiver through the OrvTelvane objects, serving the callback interfaces itself.

Usage: automation_controller.py <telvane> <slice file> <sender simulator> <case>
with ../testing on PYTHONPATH (the test's CMake entry sets it), and the window closer in
TELVANE_WINDOW_CLOSER for the cases that close a display window.
Cases: end_to_end, endpoint_file, without_secret, silent_controller, owner_settings,
failed_resolution, stopped_dial_destroy, stopped_dial_stop, and the re-entry cases
reentry-<moment>-<action> (see reentry()).

Every wait is a wait-until with a generous bound; nothing compares times."""

import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

import Ice

from automation_client import (BOUND, SessionRecorder, check, compile_slice, fail, make_communicator, parse_endpoint,
                               serve, wait_for_endpoint, wait_until)
import automation_client

telvane, slice_file, simulator, case = sys.argv[1:5]

scratch = tempfile.mkdtemp(prefix="telvane-automation.")
OrvTelvane = compile_slice(slice_file, os.path.join(scratch, "slice"))

# A CA and a sender certificate for 127.0.0.1, made for this run. The receiver trusts the CA from
# its start (the trust list is read when its communicator is made), and every sender simulator
# started here presents that certificate.
pki = os.path.join(scratch, "pki")
os.makedirs(pki)


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
        "-subj", "/CN=Test CA", "-keyout", os.path.join(pki, "ca.key"), "-out", os.path.join(pki, "ca.pem"),
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=sender.test",
        "-keyout", os.path.join(pki, "sender.key"), "-out", os.path.join(pki, "sender.csr"))
with open(os.path.join(pki, "sender.ext"), "w") as extensions:
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "extendedKeyUsage=serverAuth\n")
openssl("x509", "-req", "-in", os.path.join(pki, "sender.csr"), "-CA", os.path.join(pki, "ca.pem"),
        "-CAkey", os.path.join(pki, "ca.key"), "-CAcreateserial", "-days", "2",
        "-extfile", os.path.join(pki, "sender.ext"), "-out", os.path.join(pki, "sender.pem"))
sender_pki = ["--ca", os.path.join(pki, "ca.pem"), "--cert", os.path.join(pki, "sender.pem"),
              "--key", os.path.join(pki, "sender.key")]

processes = []
receivers = []
communicators = []
failures = []


def expect_raises(kind, call, what):
    try:
        call()
    except kind as error:
        return error
    except Exception as error:  # noqa: BLE001
        fail("%s: expected %s, got %r" % (what, kind.__name__, error))
    fail("%s: expected %s, nothing was raised" % (what, kind.__name__))


def expect_refused(call, what):
    error = expect_raises(Ice.UnknownUserException, call, what)
    check(error.unknown == "::OrvTelvane::IIceNotAuthorizedException",
          "%s: refused as %s" % (what, error.unknown))


class Receiver:
    """The telvane program in automation mode, in a home of its own; with arguments, started with
    those (which name the endpoint file after -enableIceAutomation) in the folder cwd."""

    def __init__(self, name, callback_timeout_ms, arguments=None, cwd=None, settings=()):
        self.home = os.path.join(scratch, name)
        self.run = os.path.join(self.home, "run")
        os.makedirs(self.run)
        os.chmod(self.run, 0o700)
        self.endpoint = os.path.join(self.run, "endpoint")
        if arguments is None:
            arguments = ["-enableIceAutomation", self.endpoint]
        else:
            self.endpoint = os.path.join(cwd, arguments[arguments.index("-enableIceAutomation") + 1])
        self.log = os.path.join(self.home, "state", "Tavix", "telvane", "tl.log")
        env = dict(os.environ, HOME=self.home, XDG_STATE_HOME=os.path.join(self.home, "state"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"), XDG_RUNTIME_DIR=self.run,
                   TELVANE_AUTOMATION_CALLBACK_TIMEOUT_MS=str(callback_timeout_ms))
        self.stderr = open(os.path.join(self.home, "stderr"), "wb")
        self.process = subprocess.Popen(
            [telvane] + arguments + ["Telvane.Log.Level=DEBUG",
                                     "Telvane.Network.CertificateVerification.CA.Path=" + os.path.join(pki, "ca.pem")]
            + list(settings),
            env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=self.stderr)
        processes.append(self.process)
        receivers.append(self)
        self.lines = wait_for_endpoint(self.process, self.endpoint, self.tail)

    def tail(self):
        self.stderr.flush()
        with open(os.path.join(self.home, "stderr"), "rb") as text:
            return text.read()[-2000:].decode(errors="replace")

    def log_text(self):
        try:
            with open(self.log, errors="replace") as text:
                return text.read()
        except OSError:
            return ""

    def wait_for_exit(self):
        try:
            return self.process.wait(timeout=BOUND)
        except subprocess.TimeoutExpired:
            fail("telvane did not exit")


def communicator(server_threads=1, implicit_context=False):
    result = make_communicator(server_threads, implicit_context)
    communicators.append(result)
    return result


class AppEvents(OrvTelvane.IIceAppEvents):
    def __init__(self, silent=None):
        self.exits = 0
        self.silent = silent

    def OnExit(self, current=None):
        if self.silent is not None:
            self.silent.wait(BOUND)
        self.exits += 1


class SessionEvents(SessionRecorder, OrvTelvane.IIceSessionEvents):
    def __init__(self, silent=None):
        SessionRecorder.__init__(self, "user", "secret-password", silent)


def connect(ice, receiver):
    """The two application objects, each carrying the secret in every request's context."""
    return automation_client.connect(ice, OrvTelvane, receiver.lines)


def implicit_communicator(server_threads=1):
    return communicator(server_threads, implicit_context=True)


def check_endpoint_file(receiver):
    info = os.stat(receiver.endpoint)
    check(stat.S_IMODE(info.st_mode) == 0o600, "endpoint file mode %o" % stat.S_IMODE(info.st_mode))
    proxies, secret = parse_endpoint(receiver.lines)
    check(len(proxies) == 2, "two application proxies, got %d" % len(proxies))
    check(proxies[0] != proxies[1], "two distinct application objects")
    for proxy in proxies:
        match = re.search(r"-e 1\.0.*:tcp -h 127\.0\.0\.1 -p (\d+)", proxy)
        check(match is not None and int(match.group(1)) > 0, "a loopback TCP endpoint with encoding 1.0 in %r" % proxy)
    check(receiver.lines[-1] == "", "the file ends with a line feed")


def display_window_frame():
    """The frame (window manager's decoration included) of the visible display window, as
    (x, y, width, height), and the root window's size; None while no display window shows."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", r"127\.0\.0\.1"],
                           capture_output=True, text=True).stdout.split()
    if not found:
        return None
    info = subprocess.run(["xwininfo", "-id", found[0]], capture_output=True, text=True).stdout
    root = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout

    def field(text, name):
        match = re.search(r"%s: *(-?\d+)" % name, text)
        return int(match.group(1)) if match else None

    values = [field(info, name) for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    if None in values or "IsViewable" not in info:
        return None
    extents = subprocess.run(["xprop", "-id", found[0], "_NET_FRAME_EXTENTS"], capture_output=True,
                             text=True).stdout
    left, right, top, bottom = ([int(n) for n in re.findall(r"\d+", extents.partition("=")[2])] + [0] * 4)[:4]
    x, y, width, height = values
    return (x - left, y - top, width + left + right, height + top + bottom), (field(root, "Width"),
                                                                                field(root, "Height"))


def frame_shown_on_screen(last_seen):
    """At least 100 x 100 pixels of the display window's frame lie on the screen: a window opened
    by automation keeps its place by the rule of every display window."""
    seen = display_window_frame()
    last_seen[:] = [seen]
    if seen is None:
        return False
    (x, y, width, height), (root_width, root_height) = seen
    shared_width = min(x + width, root_width) - max(x, 0)
    shared_height = min(y + height, root_height) - max(y, 0)
    return shared_width >= 100 and shared_height >= 100


def start_simulator(*options):
    """A sender simulator with these options besides its sign-in and certificate: the process, the
    port of its main interface and the list of what it prints once ready (the display requests it
    was sent among them), read as it comes so that its output never fills."""
    sim = subprocess.Popen([simulator, "--sender-id", "automation"] + sender_pki + list(options),
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    processes.append(sim)
    lines = {}
    for line in sim.stdout:
        name, _, value = line.strip().partition(" ")
        lines[name] = value
        if name == "ready":
            break
    printed = []

    def read_printed():
        for line in sim.stdout:
            printed.append(line.strip())

    threading.Thread(target=read_printed, daemon=True).start()
    return sim, int(re.search(r"-p (\d+)", lines["main"]).group(1)), printed


def session_steps(ice, app, receiver, silent=None):
    """What needs a receiver session, which the program always makes once started."""
    try:
        session = app.CreateReceiverSession()
    except OrvTelvane.IIceFailedException:
        fail("CreateReceiverSession failed: the program made no session")
    events = SessionEvents(silent)
    handler = serve(ice, events, OrvTelvane.IIceSessionEventsPrx)
    expect_raises(OrvTelvane.IIceInvalidArgumentException, lambda: session.AddEventHandler(None), "null handler")
    session.AddEventHandler(handler)
    check(session.IsEventHandlerInstalled(), "session handler installed")
    session.HideAuthenticationDialogs()
    display = session.CreateVirtualDisplay()
    expect_raises(OrvTelvane.IIcePendingException, display.GetResolution, "resolution before connecting")
    expect_raises(OrvTelvane.IIceInvalidArgumentException, lambda: session.Connect("", 42966), "empty host")

    sim, port, printed = start_simulator()
    session.Connect("127.0.0.1", port)
    if silent is not None:
        # The callbacks are never answered: each relay gives up at the time-out and the connect goes
        # on to its end. The sign-in question goes unanswered too, so that end is a refused sign-in.
        wait_until(lambda: session.IsConnected() or "IceTelvaneSession::onConnectFailed" in receiver.log_text(),
                   "the connect's end under a silent controller")
    else:
        wait_until(lambda: events.seen("connected") or events.seen_start("failed"), "the connect's outcome")
        check(events.seen("connecting") and events.seen("connected"), "connect events: %r" % events.events)
        check(session.IsConnected(), "the session is connected")
        width, height = display.GetResolution()
        check(width > 0 and height > 0, "resolution %dx%d" % (width, height))
        # The sender's desktop is larger than the screen: the display window shows on it all the same.
        if shutil.which("xdotool") and shutil.which("xwininfo") and shutil.which("xprop"):
            last_seen = []
            wait_until(lambda: frame_shown_on_screen(last_seen),
                       lambda: "the display window on the screen (frame and screen last seen: %r)" % last_seen)
        display.SetResolution(1024, 768)
        # A desktop smaller than the receiver's screen: the sender is asked for exactly that size.
        wait_until(lambda: any(line.startswith(("display-layout", "display-size")) for line in list(printed)),
                   "the sender to be asked for a resolution")
        asked = [line for line in list(printed) if line.startswith(("display-layout", "display-size"))]
        check(asked == ["display-layout 0,0,1024x768"], "the sender was asked for %r" % asked)
        session.Disconnect()
        wait_until(lambda: events.seen("disconnect 1"), "OnDisconnect(1)")
        wait_until(lambda: not session.IsConnected(), "the session to be disconnected")
    display.Destroy()
    session.Destroy()
    sim.stdin.close()


def end_to_end():
    receiver = Receiver("end_to_end", 5000)
    check_endpoint_file(receiver)
    ice = implicit_communicator(4)
    apps, _ = connect(ice, receiver)
    app = apps[0]
    check(app.GetVersion().startswith("Version: "), "the version text")

    # Before Start only settings and handlers work.
    expect_raises(OrvTelvane.IIcePendingException, app.CreateReceiverSession, "a session before Start")
    expect_raises(OrvTelvane.IIcePendingException, app.Stop, "Stop before Start")
    expect_raises(OrvTelvane.IIceInvalidArgumentException, lambda: app.AddEventHandler(None), "a null handler")
    expect_raises(OrvTelvane.IIceFailedException, app.RemoveEventHandler, "removing no handler")

    app.SetProperty("Network.Timeout.Warning", "2500")
    check(app.GetProperty("Network.Timeout.Warning") == "2500", "a setting set and read back")
    check(app.GetProperty("No.Such.Setting") == "", "an unknown setting reads empty")
    for name, value in (("No.Such.Setting", "1"), ("Properties.AutomationApi.UnRestricted", "1"),
                        ("Telvane.IsMutable", "0")):
        expect_raises(OrvTelvane.IIceInvalidArgumentException, lambda: app.SetProperty(name, value),
                      "setting " + name)
    app.SetProperty("Session.0.Password", "hunter2-secret")

    saved = os.path.join(receiver.run, "saved.telvane")
    app.SaveProperties(saved)
    text = open(saved).read()
    check("Telvane.Network.Timeout.Warning=2500\n" in text, "the saved file holds the setting")
    check("hunter2-secret" not in text and "Password=" not in text, "the saved file holds no credentials")
    check(os.stat(saved).st_mode & 0o777 == 0o600, "the saved file is the user's alone")

    loaded = os.path.join(receiver.run, "load.telvane")
    with open(loaded, "w") as out:
        out.write("Telvane.Network.Timeout.Warning=3000\nTelvane.Properties.AutomationApi.UnRestricted=1\n"
                  "Telvane.Audio.IsMutable=0\n")
    app.LoadProperties(loaded)
    check(app.GetProperty("Network.Timeout.Warning") == "3000", "a loaded setting")
    check(app.GetProperty("Properties.AutomationApi.UnRestricted") == "0", "a locked setting is not loaded")
    check(app.GetProperty("Audio.IsMutable") in ("1", "true"), "a setting's mutability is not loaded")
    expect_raises(OrvTelvane.IIceFailedException, lambda: app.LoadProperties(os.path.join(receiver.run, "none")),
                  "loading a missing file")

    app.Start()
    wait_until(lambda: "ReceiverApplication::run - ready" in receiver.log_text(), "the event loop")
    apps[1].Start()

    panel = app.CreateControlPanel()
    panel.Show()
    panel.Hide()
    panel.HideErrorDialogs()
    panel.ShowErrorDialogs()
    panel.Destroy()
    expect_raises(Ice.ObjectNotExistException, panel.Destroy, "a destroyed panel")

    session_steps(ice, app, receiver)

    events = AppEvents()
    first = AppEvents()
    app.AddEventHandler(serve(ice, first, OrvTelvane.IIceAppEventsPrx))
    app.AddEventHandler(serve(ice, events, OrvTelvane.IIceAppEventsPrx))
    check(app.IsEventHandlerInstalled(), "the application handler is installed")
    app.Stop()
    # OnExit is a two-way call made inside Stop: it has been served when Stop returns.
    check(events.exits == 1 and first.exits == 0, "OnExit reached only the last handler")
    status = receiver.wait_for_exit()
    check(status == 0, "telvane exited with %d: %s" % (status, receiver.tail()))


def owner_settings():
    """The controller proved the run's secret, so it is the owner's: it sets the user's devices,
    log and session count and reads each back; it is refused only an unknown name, a locked
    setting and a setting's mutability."""
    receiver = Receiver("owner_settings", 5000)
    ice = implicit_communicator(4)
    apps, _ = connect(ice, receiver)
    app = apps[0]
    for name, value in (("Audio.IsEnabled", "0"), ("Mic.IsEnabled", "1"), ("Clipboard.IsEnabled", "0"),
                        ("Usb.IsEnabled", "0"), ("Session.NumSessions", "3"), ("Log.Level", "INFO"),
                        ("Log.MaxFileSize", "10240"), ("Log.IsFileLoggerEnabled", "0"),
                        ("Log.Filename", os.path.join(receiver.home, "other.log")), ("Telvane.Mic.IsEnabled", "0")):
        try:
            app.SetProperty(name, value)
        except Ice.Exception as error:
            fail("setting %s to %r: %r" % (name, value, error))
        got = app.GetProperty(name)
        check(got == value, "%s set to %r reads back %r" % (name, value, got))
    for name, value in (("No.Such.Setting", "1"), ("Stats.IsColorizerEnabled", "1"), ("Audio.IsMutable", "0"),
                        ("Properties.AutomationApi.UnRestricted", "1")):
        expect_raises(OrvTelvane.IIceInvalidArgumentException, lambda: app.SetProperty(name, value),
                      "setting " + name)
    check(app.GetProperty("Audio.IsMutable") in ("1", "true"), "the setting stays mutable")
    check(app.GetProperty("Stats.IsColorizerEnabled") == "0", "a locked setting keeps its value")
    app.Start()
    app.Stop()
    status = receiver.wait_for_exit()
    check(status == 0, "telvane exited with %d: %s" % (status, receiver.tail()))


def failed_resolution():
    """A connected sender whose display service then fails getDisplayProperties: GetResolution
    reports the failure, never a size the sender did not give."""
    receiver = Receiver("failed_resolution", 5000)
    ice = implicit_communicator(4)
    apps, _ = connect(ice, receiver)
    app = apps[0]
    app.Start()
    wait_until(lambda: "ReceiverApplication::run - ready" in receiver.log_text(), "the event loop")
    session = app.CreateReceiverSession()
    events = SessionEvents()
    session.AddEventHandler(serve(ice, events, OrvTelvane.IIceSessionEventsPrx))
    session.HideAuthenticationDialogs()
    display = session.CreateVirtualDisplay()
    sim, port, printed = start_simulator()
    session.Connect("127.0.0.1", port)
    wait_until(lambda: events.seen("connected") or events.seen_start("failed"), "the connect's outcome")
    check(session.IsConnected(), "the session is connected: %r" % events.events)
    # The connect itself asks for the desktop size; the sender fails only from now on.
    sim.stdin.write("fail getDisplayProperties\n")
    sim.stdin.flush()
    wait_until(lambda: "failing getDisplayProperties" in list(printed), "the sender to fail getDisplayProperties")
    try:
        answer = display.GetResolution()
    except OrvTelvane.IIceFailedException:
        answer = None
    check(answer is None, "GetResolution answered %r for a sender that failed to tell" % (answer,))
    check(session.IsConnected(), "the failed request left the session connected")
    session.Disconnect()
    wait_until(lambda: not session.IsConnected(), "the session to be disconnected")
    display.Destroy()
    session.Destroy()
    sim.stdin.close()
    app.Stop()
    status = receiver.wait_for_exit()
    check(status == 0, "telvane exited with %d: %s" % (status, receiver.tail()))


def stopped_dial(destroy_first):
    """Sessions that dial a stopped sender (its process stopped: its sockets open, nothing
    answered). With destroy_first, Destroy of the first stops its dial and the program goes on;
    then Stop while a session dials ends the program with status 0, every dial stopped."""
    receiver = Receiver("stopped_dial", 5000)
    ice = implicit_communicator(4)
    apps, _ = connect(ice, receiver)
    app = apps[0]
    app.Start()
    wait_until(lambda: "ReceiverApplication::run - ready" in receiver.log_text(), "the event loop")
    sim, port, _ = start_simulator()
    os.kill(sim.pid, signal.SIGSTOP)
    stopped_line = "Stopped dialling the sender at 127.0.0.1"

    def dial(count):
        session = app.CreateReceiverSession()
        session.AddEventHandler(serve(ice, SessionEvents(), OrvTelvane.IIceSessionEventsPrx))
        session.HideAuthenticationDialogs()
        session.Connect("127.0.0.1", port)
        wait_until(lambda: receiver.process.poll() is not None or
                   receiver.log_text().count("Authenticated to sender Started") >= count, "dial %d to begin" % count)
        check(receiver.process.poll() is None, "telvane ended while dialling: %s" % receiver.tail())
        return session

    dials = 1
    if destroy_first:
        dial(1).Destroy()
        wait_until(lambda: receiver.process.poll() is not None or stopped_line in receiver.log_text(),
                   "the destroyed session's dial to stop")
        check(receiver.process.poll() is None, "telvane ended after the Destroy: %s" % receiver.tail())
        dials = 2
    dial(dials)
    app.Stop()
    status = receiver.wait_for_exit()
    check(status == 0, "telvane exited with %d after a Stop while dialling: %s" % (status, receiver.tail()))
    check(receiver.log_text().count(stopped_line) == dials, "every dial was stopped")
    check("runtime error" not in receiver.tail(), "a sanitizer report: %s" % receiver.tail())
    os.kill(sim.pid, signal.SIGCONT)
    sim.stdin.close()


def readme_example():
    """The README's automation example, its lines as written: the folder it makes, telvane's
    arguments (the built program in place of scripts/run.sh, which builds one) and the example
    controller's command."""
    checkout = os.path.abspath(os.path.join(os.path.dirname(slice_file), "..", "..", ".."))
    with open(os.path.join(checkout, "README.md")) as text:
        blocks = [block for block in re.findall(r"```\n(.*?)```", text.read(), re.S) if "example_controller.py" in block]
    check(len(blocks) == 1, "one example of the example controller in the README")
    lines = blocks[0].strip("\n").split("\n")
    run = "bash scripts/run.sh "
    check(len(lines) == 3 and lines[1].startswith(run) and lines[1].endswith(" &"),
          "the README's example makes a folder, starts telvane and runs the controller: %r" % lines)
    # A folder laid out as the checkout, whose paths the example names.
    place = os.path.join(scratch, "checkout")
    os.makedirs(place)
    os.symlink(os.path.join(checkout, "receiver"), os.path.join(place, "receiver"))
    subprocess.run(["bash", "-c", lines[0]], cwd=place, check=True)
    return place, lines[1][len(run):-len(" &")].split(), lines[2]


def without_secret():
    # Started as the README's automation example starts it; its controller starts it below.
    place, arguments, controller = readme_example()
    receiver = Receiver("without_secret", 5000, arguments, place)
    proxies, secret = parse_endpoint(receiver.lines)
    ice = communicator()
    app = OrvTelvane.IIceAppPrx.uncheckedCast(ice.stringToProxy(proxies[1]))
    expect_refused(app.GetVersion, "GetVersion without the secret")
    expect_refused(app.Start, "Start without the secret")
    wrong = app.ice_context({"TelvaneAutomation.Secret": "0" * 64})
    expect_refused(wrong.Start, "Start with a wrong secret")
    expect_refused(app.ice_ping, "ice_ping without the secret")
    check("does not carry the run's secret" in receiver.log_text(), "the refusals are logged")
    check(secret not in receiver.log_text(), "the secret is not logged")
    check("ReceiverApplication::run - ready" not in receiver.log_text(), "no refused Start released the start-up")
    example = subprocess.run(["bash", "-c", controller], cwd=place, capture_output=True, text=True, timeout=BOUND)
    check(example.returncode == 0 and re.fullmatch(r"Version: .+\nstarted\n", example.stdout) is not None,
          "the README's example controller printed %r, %r" % (example.stdout, example.stderr))
    wait_until(lambda: "ReceiverApplication::run - ready" in receiver.log_text(), "the start by the example controller")
    good = app.ice_context({"TelvaneAutomation.Secret": secret})

    # Requests that need the UI thread keep coming while the receiver exits: it still ends.
    def keep_asking():
        for _ in range(50):
            try:
                good.CreateReceiverSession()
            except OrvTelvane.IIceFailedException:
                continue
            except Ice.Exception:
                return

    asker = threading.Thread(target=keep_asking)
    asker.start()
    good.Stop()
    status = receiver.wait_for_exit()
    asker.join(BOUND)
    check(not asker.is_alive(), "the requests ended with the receiver")
    check(status == 0, "telvane exited with %d: %s" % (status, receiver.tail()))


def silent_controller():
    receiver = Receiver("silent_controller", 1000)
    ice = implicit_communicator(4)
    apps, _ = connect(ice, receiver)
    app = apps[0]
    silence = threading.Event()
    try:
        app.Start()
        session_steps(ice, app, receiver, silence)
        events = AppEvents(silence)
        app.AddEventHandler(serve(ice, events, OrvTelvane.IIceAppEventsPrx))
        # The controller never answers OnExit: Stop comes back once the relay gives up, and the
        # receiver exits all the same.
        app.Stop()
        status = receiver.wait_for_exit()
        check(status == 0, "telvane exited with %d: %s" % (status, receiver.tail()))
    finally:
        silence.set()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def visible_windows(name):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True,
                          text=True).stdout.split()


# The moments at which a session's own handler is on the UI thread's stack, each with the settings
# that bring it about soon: display matching waiting for the sender's confirmation (the simulator
# never confirms a layout) or for a late answer to the layout itself, the connect time-out's error
# box (a port nobody listens on, the shortest dial time) and the display window's disconnect question.
REENTRY_SETTINGS = {
    "confirmation": ["Telvane.IsMatchReceiverResolutionEnabled=1"],
    "layout": ["Telvane.IsMatchReceiverResolutionEnabled=1"],
    "error": ["Telvane.Network.Timeout.Dialog=1500"],
    "question": ["Telvane.IsDisconnectWarningEnabled=1"],
}


def reentry(moment, action):
    """While a handler of the session waits at the moment, the controller or the sender acts on the
    session: Disconnect, Destroy, the sender's disconnect or its reconnect request. The program
    answers the controller meanwhile, shows what the action leaves (nothing of an ended connect
    goes on; a reconnect signs in again with the sender's cookie and shows the desktop), and Stop
    ends it with status 0 and no sanitizer report."""
    began = time.monotonic()
    receiver = Receiver("reentry", 5000, settings=REENTRY_SETTINGS[moment])
    ice = implicit_communicator(4)
    apps, _ = connect(ice, receiver)
    app = apps[0]
    app.Start()
    wait_until(lambda: "ReceiverApplication::run - ready" in receiver.log_text(), "the event loop")
    session = app.CreateReceiverSession()
    events = SessionEvents()
    session.AddEventHandler(serve(ice, events, OrvTelvane.IIceSessionEventsPrx))
    session.HideAuthenticationDialogs()
    display = session.CreateVirtualDisplay()
    sim = printed = None
    if moment == "error":
        # A controller's program shows no error box unless it asks for them.
        app.CreateControlPanel().ShowErrorDialogs()
        port = free_port()
    else:
        sim, port, printed = start_simulator()
    if moment == "layout":
        sim.stdin.write("delay setDisplays 4000\n")
        sim.stdin.flush()
        wait_until(lambda: "delaying setDisplays" in list(printed), "the simulator to delay the layout")
    session.Connect("127.0.0.1", port)

    def alive():
        check(receiver.process.poll() is None, "telvane ended: %s" % receiver.tail())
        return True

    if moment == "confirmation":
        wait_until(lambda: alive() and any(line.startswith("display-layout") for line in list(printed)),
                   "the layout to reach the sender")
    elif moment == "layout":
        wait_until(lambda: alive() and "DisplayView::updateMinXY - minX:" in receiver.log_text(),
                   "the layout's request")
    elif moment == "error":
        wait_until(lambda: alive() and "ErrorHandler::displayMessage - error 26 shown" in receiver.log_text(),
                   "the connect time-out's box")
    else:
        wait_until(lambda: alive() and events.seen("connected"), "the connect")
        wait_until(lambda: display_window_frame() is not None, "the display window")
        window = visible_windows(r"127\.0\.0\.1")[0]
        closer = subprocess.run([os.environ["TELVANE_WINDOW_CLOSER"], "--window", window, "10"])
        check(closer.returncode == 0, "the window closer could not ask the display window to close")
        wait_until(lambda: alive() and visible_windows("^The Receiver$"), "the disconnect question")

    acted = time.monotonic()
    if action == "disconnect":
        session.Disconnect()
    elif action == "destroy":
        display.Destroy()
        session.Destroy()
    else:
        command, answer = {"sender_disconnect": ("disconnect", "asked disconnect"),
                           "sender_reconnect": ("reconnect cookie-from-sender", "asked reconnect")}[action]
        sim.stdin.write(command + "\n")
        sim.stdin.flush()
        wait_until(lambda: answer in list(printed), "the simulator's answer to " + command)
    # The controller's requests are served on the UI thread: one answers at once.
    asked = time.monotonic()
    try:
        app.CreateReceiverSession()
    except OrvTelvane.IIceFailedException:
        pass
    answered = time.monotonic()
    check(answered - acted < 3.0 and answered - asked < 1.0,
          "the program answered %.1f s after the %s (the request took %.1f s)" % (answered - acted, action,
                                                                                answered - asked))

    if moment == "question":
        question = visible_windows("^The Receiver$")
        if question:
            subprocess.run(["xdotool", "windowfocus", "--sync", question[0]], capture_output=True)
            subprocess.run(["xdotool", "key", "Return"], capture_output=True)
        wait_until(lambda: alive() and not visible_windows("^The Receiver$"), "the question to go")
    if action == "sender_reconnect":
        wait_until(lambda: alive() and "call AuthenticateUsingReconnectInfo" in list(printed),
                   "the reconnect's sign-in with the cookie")
        if moment != "question":
            # The reconnect goes through matching again: past the confirmation's wait the session is
            # connected, the controller told so and the desktop shown, as for the connect it replaced.
            wait_until(lambda: alive() and display_window_frame() is not None, "the desktop after the reconnect")
            wait_until(lambda: alive() and events.seen("connected"), lambda: "OnConnected: %r" % events.events)
            check(session.IsConnected(), "the session is connected after the reconnect")
            check(receiver.log_text().count("is connected to") == 1, "the connect was reported once")
    else:
        if action == "disconnect" and moment != "error":
            wait_until(lambda: alive() and events.seen_start("disconnect"), "OnDisconnect")
        if moment in ("confirmation", "layout"):
            # Past the confirmation's 5 s wait and the late layout: nothing of the connect follows.
            while time.monotonic() - acted < 6.0:
                alive()
                time.sleep(0.2)
            check("is connected to" not in receiver.log_text(), "the ended session was reported connected")
        check(display_window_frame() is None, "a display window shows for the ended session")
    app.Stop()
    status = receiver.wait_for_exit()
    terminal = receiver.tail()
    check(status == 0, "telvane exited with %d: %s" % (status, terminal))
    check("runtime error" not in terminal and "Sanitizer" not in terminal, "a sanitizer report: %s" % terminal)
    if sim is not None:
        sim.stdin.close()
    print("reentry-%s-%s took %.1f s" % (moment, action, time.monotonic() - began))


def refused_start(name, prepare):
    """telvane with an endpoint path that prepare() makes unfit: it ends without serving."""
    home = os.path.join(scratch, name)
    os.makedirs(home)
    endpoint = prepare(home)
    env = dict(os.environ, HOME=home, XDG_STATE_HOME=os.path.join(home, "state"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
    process = subprocess.Popen([telvane, "-enableIceAutomation", endpoint, "Telvane.Log.Level=DEBUG"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    processes.append(process)
    try:
        _, stderr = process.communicate(timeout=BOUND)
    except subprocess.TimeoutExpired:
        fail(name + ": telvane did not end")
    terminal = stderr.decode(errors="replace")
    # An ordered end: the guard's status, no sanitizer report, no crash by a signal.
    check(process.returncode == 1, "%s: telvane ended with %d: %s" % (name, process.returncode, terminal[-2000:]))
    check("unknown exception" not in terminal, name + ": the terminal reads " + terminal[-2000:])
    with open(os.path.join(home, "state", "Tavix", "telvane", "tl.log"), errors="replace") as text:
        return endpoint, text.read(), terminal


def endpoint_file():
    def open_folder(home):
        folder = os.path.join(home, "shared")
        os.makedirs(folder)
        os.chmod(folder, 0o755)
        return os.path.join(folder, "endpoint")

    endpoint, log, terminal = refused_start("open_folder", open_folder)
    check(not os.path.exists(endpoint), "no endpoint file in a folder open to others")
    check("closed to others" in log, "the log says why the file was not written")
    # Whoever started it from a shell reads the reason there too, naming the file and the folder.
    folder = os.path.dirname(endpoint)
    check(": the automation endpoint file %s was not written: the folder %s must belong to this user and "
          "be closed to others (mode 0700)\n" % (endpoint, folder) in terminal, "the terminal reads " + terminal)

    def existing(home):
        folder = os.path.join(home, "run")
        os.makedirs(folder)
        os.chmod(folder, 0o700)
        path = os.path.join(folder, "endpoint")
        with open(path, "w") as out:
            out.write("kept\n")
        return path

    endpoint, log, terminal = refused_start("existing", existing)
    check(open(endpoint).read() == "kept\n", "an existing endpoint file is left as it was")
    check("ReceiverApplication::writeEndpoint File already exists!" in log, "the log names the existing file")
    check(": the automation endpoint file %s was not written: it already exists\n" % endpoint in terminal,
          "the terminal reads " + terminal)


try:
    {"end_to_end": end_to_end, "endpoint_file": endpoint_file, "without_secret": without_secret,
     "silent_controller": silent_controller, "owner_settings": owner_settings,
     "failed_resolution": failed_resolution, "stopped_dial_destroy": lambda: stopped_dial(True),
     "stopped_dial_stop": lambda: stopped_dial(False)}.get(case, lambda: reentry(*case.split("-")[1:3]))()
    print("PASS " + case)
    status = 0
except AssertionError as error:
    print("FAIL %s: %s" % (case, error))
    # What the programs said last, for the reason.
    for receiver in receivers:
        print("--- the end of %s's log:" % receiver.home)
        print("\n".join(receiver.log_text().splitlines()[-60:]))
    status = 1
finally:
    for process in processes:
        if process.poll() is None:
            process.kill()
            process.wait()
    for ice in communicators:
        ice.destroy()
    shutil.rmtree(scratch, ignore_errors=True)
sys.exit(status)
