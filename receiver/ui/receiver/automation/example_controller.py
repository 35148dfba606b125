#!/usr/bin/python3
"""The smallest controller of telvane's automation interface, the README's example.

telvane started with -enableIceAutomation FILE waits before it shows anything until a controller
starts it, and writes FILE: two proxies of its application object and the run's secret. This
controller waits until the file is whole, compiles the Slice module OrvTelvane
(../IceTelvaneTypeInfo.ice) with slice2py, asks telvane for its version and starts it. The secret
goes with every call, in the request's context under "TelvaneAutomation.Secret": here a shared
implicit context carries it for every proxy of the communicator; a call without it is refused
with IIceNotAuthorizedException. What a fuller controller needs (callback servants, the recorder
of a session's events) is in testing/automation_client.py, which this uses.

Usage: example_controller.py <endpoint file>"""

import os
import shutil
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "testing"))
from automation_client import compile_slice, connect, endpoint_complete, make_communicator, wait_until  # noqa: E402

if len(sys.argv) != 2:
    sys.exit("usage: example_controller.py <endpoint file>")
endpoint = sys.argv[1]
wait_until(lambda: endpoint_complete(endpoint), "telvane's endpoint file " + endpoint)
slice_folder = tempfile.mkdtemp(prefix="telvane-slice.")
ice = make_communicator(implicit_context=True)
try:
    OrvTelvane = compile_slice(os.path.join(here, "..", "IceTelvaneTypeInfo.ice"), slice_folder)
    with open(endpoint) as text:
        applications, _ = connect(ice, OrvTelvane, text.read().split("\n"))
    print(applications[0].GetVersion())
    applications[0].Start()
    print("started")
finally:
    ice.destroy()
    shutil.rmtree(slice_folder, ignore_errors=True)
