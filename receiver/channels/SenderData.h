#pragma once

// What a sender reports about its pen support: its pen library and interface versions and
// whether its network pen interface is on. A plain record; the pen system's sender data builds on
// it.
namespace Pen {
namespace Receiver {

class SenderData {
public:
    SenderData(int senderLibraryVersion, int senderInterfaceVersion, bool isNetworkInterfaceEnabled);
    virtual ~SenderData() = default;

    int getSenderLibraryVersion() const { return m_senderLibraryVersion; }
    int getSenderInterfaceVersion() const { return m_senderInterfaceVersion; }
    bool getIsNetworkInterfaceEnabled() const { return m_isNetworkInterfaceEnabled; }
    void setSenderLibraryVersion(int version) { m_senderLibraryVersion = version; }
    void setSenderInterfaceVersion(int version) { m_senderInterfaceVersion = version; }
    void setIsNetworkInterfaceEnabled(bool enabled) { m_isNetworkInterfaceEnabled = enabled; }

private:
    int m_senderLibraryVersion;
    int m_senderInterfaceVersion;
    bool m_isNetworkInterfaceEnabled;
};

} // namespace Receiver
} // namespace Pen
