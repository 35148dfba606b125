#!/usr/bin/python3
"""The automation way into the whole-road test: a controller starts telvane with
-enableIceAutomation (in the home the calling script made, with the settings given), signs in
through its session callbacks and connects to the sender host. It prints "connected" once the
session is connected, then waits until its standard input closes, disconnects, stops the program
and ends with the program's exit status.

Usage: automation_way.py <telvane> <slice file> <host> <port> <setting>...
with receiver/ui/receiver/automation/testing on PYTHONPATH (the test's CMake entry sets it).
Every wait is a wait-until with a generous bound."""

import os
import subprocess
import sys
import tempfile

from automation_client import (BOUND, SessionRecorder, compile_slice, connect, make_communicator, serve,
                               wait_for_endpoint, wait_until)

telvane, slice_file, host, port = sys.argv[1:5]
settings = sys.argv[5:]

OrvTelvane = compile_slice(slice_file, tempfile.mkdtemp(prefix="telvane-wholeroad-slice."))


class SessionEvents(SessionRecorder, OrvTelvane.IIceSessionEvents):
    pass


def main():
    endpoint = os.path.join(os.environ["XDG_RUNTIME_DIR"], "endpoint")
    program = subprocess.Popen([telvane, "-enableIceAutomation", endpoint] + settings,
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(os.environ["HOME"], "stderr"), "wb"))
    ice = make_communicator(4, implicit_context=True)
    try:
        apps, _ = connect(ice, OrvTelvane, wait_for_endpoint(program, endpoint))
        app = apps[0]
        app.Start()
        session = app.CreateReceiverSession()
        events = SessionEvents("tester", "secret")
        session.AddEventHandler(serve(ice, events, OrvTelvane.IIceSessionEventsPrx))
        session.HideAuthenticationDialogs()
        session.Connect(host, int(port))
        wait_until(lambda: events.seen("connected") or events.seen_start("failed"), "the connect's outcome")
        if not events.seen("connected"):
            raise AssertionError("the connect failed: %r" % events.events)
        print("connected", flush=True)
        sys.stdin.read()
        session.Disconnect()
        wait_until(lambda: events.seen_start("disconnect"), "OnDisconnect")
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
