#include "RegionChangeTracker.h"

#include "RegionOptimizations.h"

#include "utilities/Exception.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Region/Region.h"
#include "utilities/Statistics/IDataTracker.h"
#include "video/Frames/Blockmap.h"
#include "video/Frames/BlockmapAccessor.h"
#include "video/Frames/ChangeTrackerMerging.h"

#include <mutex>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

short to16(int value)
{
    return static_cast<short>(value);
}

} // namespace

RegionChangeTracker::RegionChangeTracker(unsigned width, unsigned height, ChangeResolution resolution)
    : m_width(width), m_height(height), m_resolution(resolution)
{
    Utilities::PrivateRegionAccess::init(&m_changes, nullptr, 0);
    Utilities::PrivateRegionAccess::init(&m_optimised, nullptr, 0);
}

RegionChangeTracker::~RegionChangeTracker()
{
    Utilities::PrivateRegionAccess::uninit(&m_changes);
    Utilities::PrivateRegionAccess::uninit(&m_optimised);
}

bool RegionChangeTracker::hasChanges()
{
    return Utilities::PrivateRegionAccess::notEmpty(&m_changes);
}

void RegionChangeTracker::addDirty(int x, int y, int w, int h)
{
    Utilities::PrivateRegionAccess::uniteCoords(&m_changes, &m_changes, to16(x), to16(y), to16(w), to16(h),
                                                Utilities::PositionAndSize);
}

void RegionChangeTracker::markAllDirty()
{
    addDirty(0, 0, int(m_width), int(m_height));
}

void RegionChangeTracker::addCopy(int x1, int y1, int x2, int y2, int w, int h)
{
    // A copy changes both where it reads and where it writes.
    addDirty(x1, y1, w, h);
    addDirty(x2, y2, w, h);
}

const std::vector<IChangeTracker::Rectangle>& RegionChangeTracker::getDirtyAreas()
{
    m_dirtyAreas = RegionOptimizations::toBoxVec(answeringRegion());
    return m_dirtyAreas;
}

IChangeTracker::Rectangle RegionChangeTracker::getChangedExtents()
{
    const Utilities::_Box& box = answeringRegion()->extents;
    return Rectangle{box.x1, box.y1, box.x2, box.y2};
}

void RegionChangeTracker::clear()
{
    m_useOptimised = false;
    Utilities::PrivateRegionAccess::empty(&m_changes);
}

void RegionChangeTracker::copyChanges(std::shared_ptr<IChangeTracker> other)
{
    copyDirtyAreasOf(*this, other);
}

void RegionChangeTracker::mergeChanges(std::shared_ptr<IChangeTracker> other)
{
    addDirtyAreasOf(*this, other);
}

void RegionChangeTracker::optimize()
{
    bundleRegions();
    optimizeRegions();
}

void RegionChangeTracker::bundleRegions()
{
    RegionOptimizations::bundleRegions(&m_changes, &m_changes, kBundleArea, kBundleFillPercent, kBundleRowAlign);
}

void RegionChangeTracker::optimizeRegions()
{
    Lock lock(Utilities::RegionAccess::m_regionMutex);
    // The optimiser writes a fresh block into its destination, so the old one goes first.
    Utilities::PrivateRegionAccess::uninit(&m_optimised);
    Utilities::PrivateRegionAccess::init(&m_optimised, nullptr, 0);
    m_useOptimised = Utilities::PrivateRegionAccess::optimize(&m_optimised, &m_changes);
}

void RegionChangeTracker::trackStats(std::shared_ptr<Utilities::Statistics> root)
{
    m_timings.setStatsRoot(std::move(root));
    m_timings.setStatisticsName("RegionChangeTracker");
    for (Stats step : Cxx::getParser<Stats>().getAllEnums())
        m_timings.addExecutionTracker(Cxx::getParser<Stats>().toString(step),
                                      std::make_shared<Utilities::Math::SampleWindowMovingAverage>(
                                          Utilities::ExecutionDataTrackerHelper::s_defaultSampleSize),
                                      nullptr);
}

void RegionChangeTracker::update(const std::shared_ptr<Blockmap>& blockmap)
{
    if (!blockmap)
        throw Utilities::Exception("Invalid blockmap supplied");
    Lock lock(Utilities::RegionAccess::m_regionMutex);
    m_timings[MapBlockmap]->startTimer();
    BlockmapAccessor access(*blockmap, MapMode::Read);
    m_timings[MapBlockmap]->markTime();

    m_timings[CalculateBlocks]->startTimer();
    Utilities::PrivateRegionAccess::empty(&m_changes);
    blockmap->getChangedAreas([this](int x, int y, int w, int h) { addDirty(x, y, w, h); });
    m_timings[CalculateBlocks]->markTime();
}
