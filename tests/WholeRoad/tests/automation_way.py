#!/usr/bin/python3
"""The automation way into the whole-road test: a controller starts telvane with
-enableIceAutomation (in the home the calling script made, with the settings given), signs in
through its session callbacks and connects to the sender host. It prints "connected" once the
session is connected, then waits until its standard input closes, disconnects, stops the program
and ends with the program's exit status.

Usage: automation_way.py <telvane> <slice file> <host> <port> <setting>...
Every wait is a wait-until with a generous bound."""

import os
import subprocess
import sys
import tempfile
import threading
import time

import Ice

BOUND = 90.0
telvane, slice_file, host, port = sys.argv[1:5]
settings = sys.argv[5:]

generated = tempfile.mkdtemp(prefix="telvane-wholeroad-slice.")
subprocess.run(["slice2py", "--output-dir", generated, slice_file], check=True)
sys.path.insert(0, generated)
import OrvTelvane  # noqa: E402  (compiled just above)


def wait_until(condition, what):
    deadline = time.monotonic() + BOUND
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class SessionEvents(OrvTelvane.IIceSessionEvents):
    def __init__(self):
        self.events = []
        self.lock = threading.Lock()

    def record(self, event):
        with self.lock:
            self.events.append(event)

    def seen(self, prefix):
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
        return (True, "tester", "secret")

    def OnPromptPamResponse(self, style, message, current=None):
        self.record("pam")
        return "secret"


def main():
    endpoint = os.path.join(os.environ["XDG_RUNTIME_DIR"], "endpoint")
    program = subprocess.Popen([telvane, "-enableIceAutomation", endpoint] + settings,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(os.environ["HOME"], "stderr"), "wb"))
    data = Ice.InitializationData()
    data.properties = Ice.createProperties()
    data.properties.setProperty("Ice.Default.EncodingVersion", "1.0")
    data.properties.setProperty("Ice.ImplicitContext", "Shared")
    data.properties.setProperty("Ice.ThreadPool.Server.SizeMax", "4")
    data.properties.setProperty("Ice.Warn.Connections", "0")
    ice = Ice.initialize(data)
    try:
        def complete():
            try:
                return open(endpoint).read().count("\n") >= 3
            except OSError:
                return False
        wait_until(lambda: program.poll() is not None or complete(), "the endpoint file")
        if program.poll() is not None:
            raise AssertionError("telvane ended before it wrote the endpoint file")
        proxies, secret = [], None
        for line in open(endpoint).read().split("\n"):
            if line.startswith("TelvaneAutomation.Proxy="):
                proxies.append(line.split("=", 1)[1].strip('"'))
            elif line.startswith("TelvaneAutomation.Secret="):
                secret = line.split("=", 1)[1].strip('"')
        ice.getImplicitContext().put("TelvaneAutomation.Secret", secret)
        app = OrvTelvane.IIceAppPrx.uncheckedCast(ice.stringToProxy(proxies[0]))
        app.Start()
        session = app.CreateReceiverSession()
        events = SessionEvents()
        adapter = ice.createObjectAdapterWithEndpoints("", "tcp -h 127.0.0.1")
        adapter.activate()
        session.AddEventHandler(OrvTelvane.IIceSessionEventsPrx.uncheckedCast(adapter.addWithUUID(events)))
        session.HideAuthenticationDialogs()
        session.Connect(host, int(port))
        wait_until(lambda: events.seen("connected") or events.seen("failed"), "the connect's outcome")
        if not events.seen("connected"):
            raise AssertionError("the connect failed: %r" % events.events)
        print("connected", flush=True)
        sys.stdin.read()
        session.Disconnect()
        wait_until(lambda: events.seen("disconnect"), "OnDisconnect")
        app.Stop()
        status = program.wait(timeout=BOUND)
        print("status %d" % status, flush=True)
        return status
    except AssertionError as error:
        print("FAIL " + str(error), flush=True)
        return 1
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        ice.destroy()


sys.exit(main())
