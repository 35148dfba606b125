#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/receive/IMorvelVideoSourceObserver.h"
#include "mediaStream/receive/IReceiveGraph.h"

#include <map>
#include <shared_mutex>
#include <string>

namespace MediaStream {

// The entry of encoded video into a session's receive graph (per-session registry object
// "MorvelVideoSource"): forwards every unit and capture rate to its named source tasks, in name
// order, under its lock held shared. The tasks are not owned; the graph's owner removes them
// (removeObserver) before the graph is destroyed, which waits for forwarding in flight.
class MorvelVideoSource : public Crestal::CrestalObjectT<MorvelVideoSource>, public IVideoSource {
public:
    static inline std::string m_crestalName = "MorvelVideoSource";

    MorvelVideoSource();
    ~MorvelVideoSource() override;

    void handleMedia(const std::vector<unsigned char>& unit) override;
    void notifyCaptureRate(int rate) override;
    void registerObserver(const std::string& name, IMorvelVideoSourceObserver* observer);
    void unregisterObserver(const std::string& name) override;
    void unregisterAllObservers();
    // Every entry of that task, without notifyOfRemoval.
    void removeObserver(IMorvelVideoSourceObserver* observer);

private:
    std::map<std::string, IMorvelVideoSourceObserver*> m_observers;
    mutable std::shared_mutex m_mutex;
};

} // namespace MediaStream
