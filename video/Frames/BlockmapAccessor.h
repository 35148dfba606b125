#pragma once

#include "Blockmap.h"

// Maps a blockmap for the life of a scope unless it was mapped already, and unmaps it at the end
// with the same mode only when it mapped it. The test and the mapping are two steps: build it
// under the blockmap's lock when other threads share the blockmap.
class BlockmapAccessor {
public:
    BlockmapAccessor(Blockmap& blockmap, MapMode mode);
    ~BlockmapAccessor();
    BlockmapAccessor(const BlockmapAccessor&) = delete;
    BlockmapAccessor& operator=(const BlockmapAccessor&) = delete;

private:
    Blockmap& m_blockmap;
    bool m_mappedHere = false;
    MapMode m_mode;
};
