#pragma once

#include "video/decoder/IDecoder.h"

#include <cstdint>
#include <memory>

class RERUZ_Decoder;

namespace OrvCodec {

// RERUZ updates (the legacy codec Tavix2). The coder's error states are sticky, so after any
// failure the coder is replaced and the next update starts clean. The row table, one pointer per
// surface row, is rebuilt only when the surface size changes.
class ReruzDecoder : public IDecoder {
public:
    ReruzDecoder();
    ~ReruzDecoder() override;

    bool decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output) override;

    // Replaces the row table by one of `height` entries for a surface of width x height.
    virtual void init(int width, int height);

    void deleteCodecBuffer();

    // Copies `count` lines of `length` pixels, line i from lines[i] to row y + i, column x of a
    // buffer whose rows are the row table's width apart and which holds its height rows. Lines
    // that would leave that buffer are not copied.
    void writeImageLines(unsigned x, unsigned y, unsigned length, unsigned count, unsigned** lines, char* buffer);

private:
    void resetCoder();

    std::unique_ptr<RERUZ_Decoder> m_coder;
    uint32_t** m_rows = nullptr;
    int m_width = 0;
    int m_height = 0;
};

} // namespace OrvCodec
