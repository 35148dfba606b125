#pragma once

#include <string>

namespace Receiver {

// The flags of a sender's capability text. A token counts when its text occurs anywhere in the
// capability text (case-sensitive): senders end each token with ";" but readers never split, so
// whatever surrounds a token does not matter. Immutable after construction; any thread.
class SenderCapabilitiesParser {
public:
    // The accelerated transport's token as senders write it: "transportype" with one "t" before
    // "type". The shared constant OrvCore::CommonGlobals::TRANSPORT_VESSA_UDP spells it
    // "transporttype:vessaudp", which no sender sends and which does not contain this token.
    static const std::string VESSA_UDP_TOKEN;

    explicit SenderCapabilitiesParser(const std::string& capabilities);
    virtual ~SenderCapabilitiesParser() = default;

    bool isH264CudaAvailable() const { return m_h264Cuda; }
    bool isH264SWAvailable() const { return m_h264SW; }
    bool isNC2Available() const { return m_nc2; }
    bool isVessaUdpAvailable() const { return m_vessaUdp; }
    bool isTcpAvailable() const { return m_tcp; }
    bool isGridAvailable() const { return m_grid; }
    // GPU encoding (or a GPU grid) counts only while "ImageCodec.UseGPU" is on; software H.264
    // always does. Reads the setting on every call.
    bool isH264Available() const;

private:
    bool m_h264Cuda = false;
    bool m_h264SW = false;
    bool m_nc2 = false;
    bool m_vessaUdp = false;
    bool m_tcp = false;
    bool m_grid = false;
};

} // namespace Receiver
