#pragma once

#include "utilities/testing/ProcessScratchFolder.h"

#include <Ice/Ice.h>

#include <string>

namespace Utilities {
namespace Testing {

// A throw-away folder with a self-signed certificate and key for 127.0.0.1, made with the
// openssl command. Removed with the object.
class TemporaryCertificate {
public:
    TemporaryCertificate();
    ~TemporaryCertificate();
    const std::string& folder() const { return m_folder; }

private:
    ProcessScratchFolder m_scratch;
    std::string m_folder;
};

// Properties of a communicator that speaks TLS without checking the peer (tests only).
Ice::PropertiesPtr tlsProperties(const TemporaryCertificate* serverCertificate);

// A servant that answers ice_ping only.
class PingServant : public Ice::Blobject {
public:
    bool ice_invoke(const std::vector<Ice::Byte>&, std::vector<Ice::Byte>&, const Ice::Current&) override;
};

} // namespace Testing
} // namespace Utilities
