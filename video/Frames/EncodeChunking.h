#pragma once

#include "Blockmap.h"
#include "EncodeChunk.h"

#include <memory>
#include <vector>

// Turns the changed cells of a blockmap into a short list of pixel rectangles for an encoder or a
// copy: block rows are grouped into chunks of about 0x40000 pixels, dense rows span, rectangles
// of consecutive rows with one extent join, and dense chunks become their bounding box.
//
// One thread at a time (the owning change tracker's); the scan takes the blockmap's lock only
// inside the blockmap's calls. All room is made at construction, so a pass (clear, chunkify,
// getAreas) does not allocate besides the copy getAreas hands out.
class EncodeChunking {
public:
    using Rectangle = EncodeRow::Rectangle;

    explicit EncodeChunking(const std::shared_ptr<Blockmap>& blockmap);

    // Adds the blockmap's runs to the rows (a pass without clear appends a second scan).
    void chunkify();
    // The areas of every chunk, computed once after each clear or chunkify.
    std::vector<Rectangle> getAreas();
    // As getAreas, without the copy; valid until the next pass.
    const std::vector<Rectangle>& areas();
    std::vector<EncodeChunk>& getChunks() { return m_chunks; }
    void clear();

    int rowsPerChunk() const { return m_rowsPerChunk; }

private:
    std::vector<EncodeChunk> m_chunks;
    std::vector<Rectangle> m_areas;
    std::shared_ptr<Blockmap> m_blockmap;
    int m_rowsPerChunk = 1;
};
