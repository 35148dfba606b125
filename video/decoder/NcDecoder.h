#pragma once

#include "video/decoder/IDecoder.h"

#include <memory>

class ZaDoreDecoder;

namespace OrvCodec {

// ZaDore updates (the legacy codec Tavix3): a 16-byte header of part lengths, then the coefficient,
// main and skip parts. The one ZaDore decoder lives as long as the adapter, so its cache storage,
// column buffer and quantiser tables carry over from update to update; a failed payload leaves it
// usable, since it resets its per-payload state at every start.
class NcDecoder : public IDecoder {
public:
    NcDecoder();
    ~NcDecoder() override;

    bool decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output) override;

private:
    std::unique_ptr<ZaDoreDecoder> m_decoder;
};

} // namespace OrvCodec
