#pragma once

#include <cstdint>

// What one decoder's pictures may hold, where the decoder allocates them: each picture buffer the
// decoder allocates is held here before it is used and given back when its memory is freed (a
// buffer a pool keeps for later pictures stays held while the pool keeps it), so that a
// sender's parameter sets read otherwise than the connection's budget read them cost at most a
// refused picture. The owner of the decoder makes it (a connection's budget behind it) and hands it
// to the decoder through DecoderConfig::pictures; the decoder and its buffers share it.
//
// Any thread: a picture may be released on whichever thread lets go of it last.
class IDecodedPictureAccount {
public:
    // One picture as its decoder allocates it.
    struct Picture {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // What the decoder was asked to keep when it allocated it.
        std::uint32_t referenceFrames = 0;
        std::uint32_t reorderFrames = 0;
        // The bytes allocated for it: its buffers' or one of them (a pool makes each buffer on
        // its own), with what the decoder keeps per picture beside them.
        std::uint64_t bytes = 0;
    };

    virtual ~IDecodedPictureAccount() = default;

    // Holds the picture's bytes beside the decoder's others; false (nothing held) when they do not
    // fit, the refusal logged and reported by the account.
    virtual bool hold(const Picture& picture) = 0;
    // Gives back bytes held before.
    virtual void release(std::uint64_t bytes) = 0;
};
