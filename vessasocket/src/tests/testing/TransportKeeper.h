#pragma once

#include <Ice/Ice.h>

#include <string>

// The transport library runs while at least one communicator of the process has the plug-in
// initialised, and cannot be started again once stopped. Tests that use the transport therefore
// share one communicator that keeps it running until the test program ends.
namespace VessaSocketTesting {

// Properties for a communicator with the plug-in registered and named, on encoding 1.0 and with
// messages up to 32 MiB.
Ice::PropertiesPtr pluginProperties();

// Starts the transport for the rest of the test program (once); returns an empty text when it
// runs, else the reason it could not start.
std::string keepTransportRunning();

} // namespace VessaSocketTesting
