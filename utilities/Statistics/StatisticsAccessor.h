#pragma once

#include "Statistics.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Utilities {

// Holds the process-wide statistics root. The first instance() names the root (the shell asks
// first, with "Telvane"); later names are ignored. The video extension installs the host's root
// with Initialize(root) and drops its accessor with ClearInstance at shutdown.
//
// Threads: instance() is safe from any thread: the accessor is published, with its root already
// installed, through an atomic pointer. The root is read and replaced atomically too.
class StatisticsAccessor {
    struct Private {};

public:
    StatisticsAccessor(Private, StatisticsPtr root);

    static std::shared_ptr<StatisticsAccessor> instance(std::string name);
    // Installs a new root of that name, or the given root, releasing the former one.
    static void Initialize(std::string name);
    static void Initialize(StatisticsPtr root);
    static void ClearInstance();

    StatisticsPtr root() const;
    Statistics::TrackerMap getAllDataTrackers() const;
    Statistics::NodeMap getAllStatistics() const;

    static std::string delimiter();
    static std::string makePath(const std::vector<std::string>& parts);

private:
    StatisticsPtr m_root;

    static std::shared_ptr<StatisticsAccessor> s_instance;
    static std::mutex s_mutex;
};

} // namespace Utilities
