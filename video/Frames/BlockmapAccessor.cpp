#include "BlockmapAccessor.h"

BlockmapAccessor::BlockmapAccessor(Blockmap& blockmap, MapMode mode) : m_blockmap(blockmap), m_mode(mode)
{
    if (!m_blockmap.isMapped()) {
        m_blockmap.map(mode);
        m_mappedHere = true;
    }
}

BlockmapAccessor::~BlockmapAccessor()
{
    if (!m_mappedHere)
        return;
    try {
        m_blockmap.unmap(m_mode);
    } catch (...) {
        // Someone unmapped it behind our back; there is nothing left to undo.
    }
}
