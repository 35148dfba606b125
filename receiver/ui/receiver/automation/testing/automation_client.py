"""What a Python controller of telvane's automation interface needs, whichever test drives it:
the Slice compiled at run time, bounded waits, the endpoint file telvane writes, communicators,
callback servants and the recorder of a session's events.

The tests find this module through PYTHONPATH, which their CMake entries set to this folder.
Failed checks raise AssertionError; every wait is a wait-until with a generous bound."""

import os
import re
import subprocess
import sys
import threading
import time

import Ice

BOUND = 90.0


def fail(text):
    raise AssertionError(text)


def check(condition, text):
    if not condition:
        fail(text)


def wait_until(condition, what, bound=BOUND):
    """what names the awaited state; a function giving that text is called only on a time-out, so
    that the text can tell what was last seen."""
    deadline = time.monotonic() + bound
    while not condition():
        if time.monotonic() > deadline:
            fail("timed out waiting for " + (what() if callable(what) else what))
        time.sleep(0.05)


def compile_slice(slice_file, folder):
    """The OrvTelvane module, compiled by slice2py into folder and imported from there."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["slice2py", "--output-dir", folder, slice_file], check=True)
    sys.path.insert(0, folder)
    import OrvTelvane  # noqa: E402  (compiled just above)
    return OrvTelvane


def endpoint_complete(endpoint):
    """Whether telvane has written the whole endpoint file (two proxies and the secret)."""
    try:
        with open(endpoint) as text:
            return text.read().count("\n") >= 3
    except OSError:
        return False


def wait_for_endpoint(process, endpoint, describe=lambda: ""):
    """The endpoint file's lines once it is whole; fails when telvane ends first (describe() is
    added to the reason)."""
    wait_until(lambda: process.poll() is not None or endpoint_complete(endpoint), "the endpoint file")
    check(process.poll() is None, "telvane ended before it wrote the endpoint file" +
          (": " + describe() if describe() else ""))
    with open(endpoint) as text:
        return text.read().split("\n")


def parse_endpoint(lines):
    """The proxies in file order and the secret; fails on a line of any other form."""
    proxies = []
    secret = None
    for line in lines:
        if not line:
            continue
        match = re.fullmatch(r'TelvaneAutomation\.(Proxy|Secret)="([^"]*)"', line)
        check(match is not None, "endpoint line %r" % line)
        if match.group(1) == "Proxy":
            proxies.append(match.group(2))
        else:
            secret = match.group(2)
    return proxies, secret


def make_communicator(server_threads=1, implicit_context=False):
    """A controller's communicator: encoding 1.0 as telvane's adapters speak it; with
    implicit_context, a shared implicit context that connect() puts the run's secret in."""
    data = Ice.InitializationData()
    data.properties = Ice.createProperties()
    data.properties.setProperty("Ice.Default.EncodingVersion", "1.0")
    if implicit_context:
        data.properties.setProperty("Ice.ImplicitContext", "Shared")
    data.properties.setProperty("Ice.ThreadPool.Server.SizeMax", str(server_threads))
    data.properties.setProperty("Ice.Warn.Connections", "0")
    return Ice.initialize(data)


def connect(ice, OrvTelvane, lines):
    """The application objects of the endpoint file's lines and the secret, which from now on goes
    with every request of ice (made with implicit_context): the controller's own proxies
    (sessions, panels) are made from replies."""
    proxies, secret = parse_endpoint(lines)
    check(secret is not None and re.fullmatch(r"[0-9a-f]{64}", secret), "a 64-digit secret in the endpoint file")
    ice.getImplicitContext().put("TelvaneAutomation.Secret", secret)
    return [OrvTelvane.IIceAppPrx.uncheckedCast(ice.stringToProxy(p)) for p in proxies], secret


def serve(ice, servant, prx_type):
    """The servant on an adapter of its own on 127.0.0.1, as a proxy of prx_type."""
    adapter = ice.createObjectAdapterWithEndpoints("", "tcp -h 127.0.0.1")
    adapter.activate()
    return prx_type.uncheckedCast(adapter.addWithUUID(servant))


class SessionRecorder:
    """The session callbacks, each recorded as a word ("connecting", "failed <reason>",
    "disconnect <reason>", ...); the sign-in questions are answered with the user and password
    given. With silent (a threading.Event), every callback first waits for it, up to the bound: a
    controller that does not answer. Mixed into a servant of the Slice's IIceSessionEvents:
    class SessionEvents(SessionRecorder, OrvTelvane.IIceSessionEvents)."""

    def __init__(self, user, password, silent=None):
        self.events = []
        self.lock = threading.Lock()
        self.user = user
        self.password = password
        self.silent = silent

    def record(self, event):
        if self.silent is not None:
            self.silent.wait(BOUND)
        with self.lock:
            self.events.append(event)

    def seen(self, event):
        with self.lock:
            return event in self.events

    def seen_start(self, prefix):
        with self.lock:
            return any(event.startswith(prefix) for event in self.events)

    def OnConnecting(self, current=None):
        self.record("connecting")

    def OnConnectFailed(self, reason, current=None):
        self.record("failed %d" % reason.value)

    def OnConnected(self, current=None):
        self.record("connected")

    def OnAuthenticating(self, current=None):
        self.record("authenticating")

    def OnAuthenticated(self, current=None):
        self.record("authenticated")

    def OnAuthorizing(self, current=None):
        self.record("authorizing")

    def OnAuthorized(self, current=None):
        self.record("authorized")

    def OnDisconnect(self, reason, current=None):
        self.record("disconnect %d" % reason.value)

    def OnConnectionOk(self, current=None):
        self.record("ok")

    def OnConnectionWarning(self, current=None):
        self.record("warning")

    def OnPromptUsernamePassword(self, current=None):
        self.record("prompt")
        return (True, self.user, self.password)

    def OnPromptPamResponse(self, style, message, current=None):
        self.record("pam")
        return self.password
