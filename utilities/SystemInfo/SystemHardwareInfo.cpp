#include "MacSystemHardwareInfo.h"

#include "platform/SystemInfo/SystemDescription.h"
#include "utilities/Log/LogStream.h"

#include <atomic>
#include <mutex>

namespace Utilities {

namespace {

std::atomic<int> g_built{0};

// Runs one probe step; a test that throws is logged with the probe's own texts.
template <typename Step> void guarded(const char* probe, Step step)
{
    try {
        step();
    } catch (const SystemHardwareInfoException&) {
        LOG_ERROR("SystemHardwareInfo::" << probe << ": SystemHardwareInfoException");
    } catch (...) {
        LOG_ERROR("SystemHardwareInfo::" << probe << ": Caught an unknown exception.");
    }
}

} // namespace

SystemHardwareInfo::~SystemHardwareInfo() = default;

bool SystemHardwareInfo::isVantorGraphics() const
{
    for (const Adapter& a : m_adapters) {
        if (a.first == 0x1002 && (a.second == 0x4752 || a.second == 0x515E)) {
            return true;
        }
    }
    return false;
}

void SystemHardwareInfo::initIsTavixOrQuorrel()
{
    guarded("initIsTavixOrQuorrel",
            [this] { m_isTavixOrQuorrel = biosManufacturerContains("Tavix") || biosManufacturerContains("Quorrel"); });
}

void SystemHardwareInfo::initIsWorkstationReruz()
{
    m_isReruz = false;
    if (!m_isTavixOrQuorrel) {
        return;
    }
    guarded("initIsReruz", [this] {
        if (biosModelContains("Reruz") && biosModelContains("Workstation")) {
            m_isReruz = true;
            m_isWorkstationReruz = true;
        }
    });
}

void SystemHardwareInfo::initIsPelluReruz()
{
    m_isPelluReruz = false;
    if (!m_isTavixOrQuorrel) {
        return;
    }
    guarded("initIsPelluReruz", [this] {
        if (biosModelContains("Reruz") && biosModelContains("PC")) {
            m_isPelluReruz = true;
            m_isReruz = true;
        }
    });
}

void SystemHardwareInfo::initIsVdi()
{
    guarded("initIsVdi", [this] {
        if (biosManufacturerContains("VMWARE") || biosManufacturerContains("XEN") ||
            biosManufacturerContains("CITRIX") ||
            (biosManufacturerContains("MICROSOFT") && biosModelContains("Virtual Machine"))) {
            m_isVdi = true;
        }
    });
}

MacSystemHardwareInfo::MacSystemHardwareInfo()
{
    ++g_built;
    initStandardInfo();
    initNumCores();
    initDisplays();
    initModel();
    initBiosUuid();
}

MacSystemHardwareInfo::~MacSystemHardwareInfo() = default;

int MacSystemHardwareInfo::instancesBuilt()
{
    return g_built;
}

void MacSystemHardwareInfo::initStandardInfo()
{
    m_isTavixOrQuorrel = false;
    m_isReruz = false;
    m_isWorkstationReruz = false;
    m_isPelluReruz = false;
    m_isVdi = false;
    m_touchCapable = false;
}

void MacSystemHardwareInfo::initNumCores()
{
    const int threads = Platform::hardwareThreads();
    m_numCores = threads > 0 ? threads : 1;
}

void MacSystemHardwareInfo::initDisplays() {}

void MacSystemHardwareInfo::initModel()
{
    m_model = Platform::hardwareModel();
}

void MacSystemHardwareInfo::initBiosUuid()
{
    m_biosUuid = Platform::biosUuid();
}

std::shared_ptr<SystemHardwareInfo> getSystemHardwareInfo()
{
    static std::mutex mutex;
    static std::shared_ptr<SystemHardwareInfo> info;
    static std::atomic<bool> built{false};
    if (!built.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!info) {
            info = std::make_shared<MacSystemHardwareInfo>();
            built.store(true, std::memory_order_release);
        }
    }
    return info;
}

} // namespace Utilities
