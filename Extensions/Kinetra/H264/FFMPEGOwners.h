#pragma once

#include "FFMPEGInterface.h"

#include <memory>

// Owners of the decoder's FFmpeg objects: each frees through the call layer that made the object,
// so a substitute layer sees every release. The layer must outlive the owners.
namespace FFMPEGOwners {

struct FrameFree {
    FFMPEGInterface* api = nullptr;
    void operator()(AVFrame* frame) const { api->av_frame_free(&frame); }
};
struct ParserClose {
    FFMPEGInterface* api = nullptr;
    void operator()(AVCodecParserContext* parser) const { api->av_parser_close(parser); }
};
struct ContextFree {
    FFMPEGInterface* api = nullptr;
    void operator()(AVCodecContext* context) const { api->avcodec_free_context(&context); }
};
struct ScalerFree {
    FFMPEGInterface* api = nullptr;
    void operator()(SwsContext* scaler) const { api->sws_freeContext(scaler); }
};
struct PacketFree {
    FFMPEGInterface* api = nullptr;
    void operator()(AVPacket* packet) const { api->av_packet_free(&packet); }
};
struct BufferUnref {
    FFMPEGInterface* api = nullptr;
    void operator()(AVBufferRef* buffer) const { api->av_buffer_unref(&buffer); }
};

using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Parser = std::unique_ptr<AVCodecParserContext, ParserClose>;
using Context = std::unique_ptr<AVCodecContext, ContextFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Buffer = std::unique_ptr<AVBufferRef, BufferUnref>;

} // namespace FFMPEGOwners
