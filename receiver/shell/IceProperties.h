#pragma once

#include "Properties/IProperties.h"

#include <Ice/PropertiesF.h>

namespace Receiver {

// The property set the program's communicator is made with: the transport plug-in registered and
// loaded, the TLS defaults (legacy ones only when EnableLegacySecurity is on), the certificate
// store and CA file, the transport tuning, timeouts, thread pools, then the administrator's
// "iceconfig" file (Globals::iceConfigFile) over all of that, and last the settings the file may
// not change: IceSSL's own peer checks off, because the program's certificate verifier judges every
// sender (it is installed on the communicator before the first connection), and the metrics facet
// the connection statistics read.
//
// Main thread, before the communicator exists. Reads settings from the global property system (or
// the given one); a transport setting that is no integer is logged and passed as 0 (the transport's
// own default). Ice's errors while loading an existing iceconfig file are thrown.
Ice::PropertiesPtr initIceProperties();
Ice::PropertiesPtr initIceProperties(const Utilities::IProperties& settings);

} // namespace Receiver
