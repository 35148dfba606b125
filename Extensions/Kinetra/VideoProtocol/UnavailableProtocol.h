#pragma once

#include "IProtocol.h"

// The stand-in for a generation whose client is not part of this build: it takes part in the
// selection under the generation's name and answers every connect with NotSupported, so the video
// client reports it and goes on, and the host's own video path takes over when nothing else
// connects. Any thread; no state beyond its name.
class UnavailableProtocol : public IProtocol {
public:
    explicit UnavailableProtocol(std::string id);

    ClientConnectResult connect() override;
    void disconnect() override;
    std::string id() override;

private:
    std::string m_id;
};
