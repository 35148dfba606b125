#pragma once

#include "Blockmap.h"

#include <vector>

// A blockmap whose cells lie in system memory, row stride = columns. Every cell starts clear.
class MemoryBlockmap : public Blockmap {
public:
    // Throws "Invalid block size" for a block size below 1 or odd and not 1.
    MemoryBlockmap(int width, int height, int blockSize);

    void map(MapMode mode) override;
    void unmap(MapMode mode) override;
    void clear() override;
    unsigned char* bits() override;
    bool isMapped() const override { return m_mapped; }

private:
    bool m_mapped = false;
    std::vector<unsigned char> m_cells;
};
