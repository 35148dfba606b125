/*
 * Sits between a decoder and the real FFmpeg calls: the overrides update a counter or consult an
 * injected failure, then forward to FFMPEGInterface. A test keeps its own shared pointer to the
 * object, sets the failures between calls, and compares the made counts with the freed ones after
 * the decoder is destroyed. The fields are plain integers and a plain deque without a lock, so the
 * decoder's calls and the test's reads must not run at the same time.
 */
#pragma once

#include "Extensions/Kinetra/H264/FFMPEGInterface.h"

#include <deque>

namespace H264Testing {

// The real FFmpeg calls, with errors injected into avcodec_send_packet (one queued code per call,
// 0 passes the packet on) and the scaler's creation, and counts of what was made and freed.
class FakeFFMPEGInterface : public FFMPEGInterface {
public:
    // Taken from the front, one per send. With {0, AVERROR_UNKNOWN} the first packet reaches
    // libavcodec, the second call fails without it, and later packets pass because the queue is
    // empty.
    std::deque<int> sendResults;
    bool failScaler = false;
    int contexts = 0, contextsFreed = 0;
    int frames = 0, framesFreed = 0;
    int parsers = 0, parsersFreed = 0;
    int scalers = 0, scalersFreed = 0;
    int parseCalls = 0;

    AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) override
    {
        ++contexts;
        return FFMPEGInterface::avcodec_alloc_context3(codec);
    }
    void avcodec_free_context(AVCodecContext** context) override
    {
        // Read before the real call, because avcodec_free_context sets the caller's pointer to
        // null. Freeing a null pointer is not counted, so made and freed can still balance.
        contextsFreed += *context != nullptr;
        FFMPEGInterface::avcodec_free_context(context);
    }
    AVFrame* av_frame_alloc() override
    {
        ++frames;
        return FFMPEGInterface::av_frame_alloc();
    }
    void av_frame_free(AVFrame** frame) override
    {
        framesFreed += *frame != nullptr;
        FFMPEGInterface::av_frame_free(frame);
    }
    AVCodecParserContext* av_parser_init(int codecId) override
    {
        ++parsers;
        return FFMPEGInterface::av_parser_init(codecId);
    }
    void av_parser_close(AVCodecParserContext* parser) override
    {
        parsersFreed += parser != nullptr;
        FFMPEGInterface::av_parser_close(parser);
    }
    SwsContext* sws_getContext(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH, AVPixelFormat dstFormat,
                               int flags, SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param) override
    {
        if (failScaler)
            return nullptr;
        // Counted after the injected failure has returned, so a scaler that was refused is not
        // expected among the freed ones.
        ++scalers;
        return FFMPEGInterface::sws_getContext(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter,
                                               dstFilter, param);
    }
    void sws_freeContext(SwsContext* context) override
    {
        scalersFreed += context != nullptr;
        FFMPEGInterface::sws_freeContext(context);
    }
    int av_parser_parse2(AVCodecParserContext* parser, AVCodecContext* context, uint8_t** outData, int* outSize,
                         const uint8_t* data, int size, int64_t pts, int64_t dts, int64_t pos) override
    {
        ++parseCalls;
        return FFMPEGInterface::av_parser_parse2(parser, context, outData, outSize, data, size, pts, dts, pos);
    }
    int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet) override
    {
        if (!sendResults.empty()) {
            const int result = sendResults.front();
            sendResults.pop_front();
            if (result != 0)
                return result;
        }
        return FFMPEGInterface::avcodec_send_packet(context, packet);
    }
};

} // namespace H264Testing
