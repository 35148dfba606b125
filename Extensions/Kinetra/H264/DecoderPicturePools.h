#pragma once

#include "Extensions/Kinetra/VideoComponents/IDecodedPictureAccount.h"

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

// The picture buffers of one software decoder, from pools of its own (one a plane, laid out as
// libavcodec's default lays them out), so that what the decoder's pictures hold is what is really
// allocated: a picture takes the buffers its pools keep, and the ones they lack are held together
// to the decoder's IDecodedPictureAccount before they are made (a picture refused makes none), each
// given back only when its pool frees it. A pool keeps the buffers returned to it for the next
// pictures, so an idle decoder still counts them; a picture of another geometry replaces the pools
// (the old ones free their buffers as they come back), and the destructor lets go of every pool.
// The first plane's buffers also carry the per-macroblock tables the decoder pools beside each
// picture.
//
// Threads: get on the decoder's thread; a buffer is given back on whichever thread lets go of it
// last. Outlives the codec context it serves; a pool it let go of lives on until its last buffer
// returns.
class DecoderPicturePools {
public:
    explicit DecoderPicturePools(std::shared_ptr<IDecodedPictureAccount> account);
    ~DecoderPicturePools();
    DecoderPicturePools(const DecoderPicturePools&) = delete;
    DecoderPicturePools& operator=(const DecoderPicturePools&) = delete;

    // What get_buffer2 does for the context: the frame's planes from the pools of its geometry.
    // AVERROR(ENOMEM) when a buffer the account refuses (or the heap) is missing, which costs that
    // picture; AVERROR(EINVAL) for a geometry no buffer can be laid out for.
    int get(AVCodecContext* context, AVFrame* frame);

private:
    struct Plane;
    static constexpr int kPlanes = 4;

    // Lets go of the pools; each frees its buffers as they come back.
    void releasePools();
    int makePools(AVCodecContext* context, const AVFrame& frame);

    const std::shared_ptr<IDecodedPictureAccount> m_account;
    AVBufferPool* m_pools[kPlanes] = {};
    Plane* m_planes[kPlanes] = {};
    int m_linesizes[kPlanes] = {};
    // The geometry the pools were made for.
    int m_format = -1;
    int m_width = 0;
    int m_height = 0;
};
