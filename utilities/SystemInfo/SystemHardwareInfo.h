#pragma once

// The hardware description: model, machine UUID, core count and machine-class flags. The
// description is made once per process (getSystemHardwareInfo) and never changes afterwards,
// so any thread may read it. Queries take no lock and do not throw.

#include "utilities/Exception.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Utilities {

// What a platform's manufacturer or model test may raise.
class SystemHardwareInfoException : public Exception {
public:
    using Exception::Exception;
};

class SystemHardwareInfo {
public:
    // (vendor id, device id) of one display adapter.
    using Adapter = std::pair<unsigned, unsigned>;

    SystemHardwareInfo() = default;
    virtual ~SystemHardwareInfo();

    virtual std::string getModel() const { return m_model; }
    virtual std::string getSerialNumber() const { return m_serialNumber; }
    virtual std::string getLocalBiosUuid() const { return m_biosUuid; }
    virtual std::string getAdapterList() const { return "Unknown"; }
    virtual bool isTavixOrQuorrel() const { return m_isTavixOrQuorrel; }
    virtual bool isVantorEnabled() const { return m_isReruz && !m_isPelluReruz && isVantorGraphics(); }
    virtual bool isVantorGraphics() const;
    virtual bool isReruz() const { return m_isReruz; }
    virtual bool isWorkstationReruz() const { return m_isWorkstationReruz; }
    virtual bool isPelluReruz() const { return m_isPelluReruz; }
    virtual bool isVdiEnvironment() const { return m_isVdi; }
    virtual int getNumCores() const { return m_numCores; }
    virtual bool isTouchCapable() const { return m_touchCapable; }
    // May throw SystemHardwareInfoException on platforms that read firmware tables.
    virtual bool biosManufacturerContains(const std::string& text) const = 0;
    virtual bool biosModelContains(const std::string& text) const = 0;

protected:
    // Probes for platforms whose manufacturer and model tests answer; each logs and keeps its
    // flags when a test throws.
    void initIsTavixOrQuorrel();
    void initIsWorkstationReruz();
    void initIsPelluReruz();
    void initIsVdi();

    bool m_isTavixOrQuorrel = true;
    std::string m_model;
    std::string m_serialNumber;
    std::string m_biosUuid;
    bool m_isReruz = false;
    bool m_isWorkstationReruz = false;
    bool m_isPelluReruz = false;
    bool m_isVdi = false;
    int m_numCores = -1;
    std::vector<Adapter> m_adapters;
    bool m_touchCapable = false;
};

// The process-wide hardware description, made on first use; never empty.
std::shared_ptr<SystemHardwareInfo> getSystemHardwareInfo();

} // namespace Utilities
