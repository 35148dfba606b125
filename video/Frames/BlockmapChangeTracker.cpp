#include "BlockmapChangeTracker.h"

#include "BlockmapAccessor.h"
#include "ChangeTrackerMerging.h"
#include "EncodeChunking.h"
#include "RotatableMemoryBlockmap.h"

#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/IDataTracker.h"

#include <algorithm>

BlockmapChangeTracker::BlockmapChangeTracker(int width, int height, FrameOrientation orientation,
                                             ChangeResolution resolution)
    : BlockmapChangeTracker(
          std::make_shared<RotatableMemoryBlockmap>(width, height, static_cast<int>(resolution), orientation))
{
}

BlockmapChangeTracker::BlockmapChangeTracker(std::shared_ptr<Blockmap> blockmap)
    : m_blockmap(std::move(blockmap)), m_imageWidth(m_blockmap->getImageWidth()),
      m_imageHeight(m_blockmap->getImageHeight()), m_resolution(m_blockmap->getBlockSize()),
      m_chunking(std::make_shared<EncodeChunking>(m_blockmap))
{
    // Each block row holds at most one rectangle per two columns, so with this room refreshing
    // the cache never reallocates; grids of tiny blocks are not worth the memory up front.
    const size_t most =
        static_cast<size_t>(m_blockmap->getHeight()) * static_cast<size_t>(m_blockmap->getWidth() / 2 + 1);
    m_dirtyAreas.reserve(std::min<size_t>(most, 1u << 16));
}

BlockmapChangeTracker::~BlockmapChangeTracker() = default;

bool BlockmapChangeTracker::hasChanges()
{
    return !getDirtyAreas().empty();
}

void BlockmapChangeTracker::addDirty(int x, int y, int w, int h)
{
    m_blockmap->addChangedArea(x, y, w, h);
    m_cacheValid = false;
}

void BlockmapChangeTracker::markAllDirty()
{
    m_blockmap->addChangedArea(0, 0, m_imageWidth, m_imageHeight);
    m_cacheValid = false;
}

void BlockmapChangeTracker::addCopy(int x1, int y1, int x2, int y2, int w, int h)
{
    addDirty(x1, y1, w, h);
    addDirty(x2, y2, w, h);
}

const std::vector<IChangeTracker::Rectangle>& BlockmapChangeTracker::getDirtyAreas()
{
    if (m_cacheValid)
        return m_dirtyAreas;
    m_dirtyAreas.clear();
    // The callback form fills the kept vector in place, which the list form would allocate anew.
    m_blockmap->getChangedAreas([this](int x, int y, int w, int h) {
        const Rectangle next = Rectangle::fromXYWH(x, y, w, h);
        if (!m_dirtyAreas.empty() && canMerge(m_dirtyAreas.back(), next))
            m_dirtyAreas.back().bottom = next.bottom;
        else
            m_dirtyAreas.push_back(next);
    });
    m_cacheValid = true;
    return m_dirtyAreas;
}

IChangeTracker::Rectangle BlockmapChangeTracker::getChangedExtents()
{
    const std::vector<Rectangle>& areas = getDirtyAreas();
    if (areas.empty())
        return Rectangle{};
    Rectangle box = areas.front();
    for (const Rectangle& area : areas) {
        box.left = std::min(box.left, area.left);
        box.top = std::min(box.top, area.top);
        box.right = std::max(box.right, area.right);
        box.bottom = std::max(box.bottom, area.bottom);
    }
    return box;
}

void BlockmapChangeTracker::clear()
{
    m_blockmap->clear();
    m_cacheValid = false;
}

void BlockmapChangeTracker::copyChanges(std::shared_ptr<IChangeTracker> other)
{
    copyDirtyAreasOf(*this, other);
}

void BlockmapChangeTracker::mergeChanges(std::shared_ptr<IChangeTracker> other)
{
    addDirtyAreasOf(*this, other);
}

void BlockmapChangeTracker::optimize()
{
    m_timings[MapBlockmap]->startTimer();
    BlockmapAccessor access(*m_blockmap, MapMode::Read);
    m_timings[MapBlockmap]->markTime();

    m_timings[CalculateBlocks]->startTimer();
    m_chunking->clear();
    m_chunking->chunkify();
    const std::vector<Rectangle>& areas = m_chunking->areas();
    m_dirtyAreas.assign(areas.begin(), areas.end());
    m_timings[CalculateBlocks]->markTime();
    m_cacheValid = true;
}

ChangeResolution BlockmapChangeTracker::resolution() const
{
    return static_cast<ChangeResolution>(m_resolution);
}

void BlockmapChangeTracker::trackStats(std::shared_ptr<Utilities::Statistics> stats)
{
    m_timings.setStatsRoot(std::move(stats));
    m_timings.setStatisticsName("BlockmapChangeTracker");
    for (Stats step : Cxx::getParser<Stats>().getAllEnums()) {
        m_timings.addExecutionTracker(Cxx::getParser<Stats>().toString(step),
                                      std::make_shared<Utilities::Math::SampleWindowMovingAverage>(500.0), nullptr);
    }
}

void BlockmapChangeTracker::update(const std::shared_ptr<Blockmap>& other)
{
    m_blockmap->copy(other);
    m_cacheValid = false;
}

std::shared_ptr<Blockmap> BlockmapChangeTracker::getBlockMap() const
{
    return m_blockmap;
}
