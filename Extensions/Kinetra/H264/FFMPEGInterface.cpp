/*
 * Forwards each call unchanged to the FFmpeg library and hands back its result, adding no checks,
 * state or ownership. The leading :: in each body is essential: without it the name would find the
 * member itself, and the call would recurse without end. Failures therefore arrive as FFmpeg
 * reports them, as null pointers or negative codes, and the caller must test for them.
 */
#include "FFMPEGInterface.h"

const AVCodec* FFMPEGInterface::avcodec_find_decoder(AVCodecID id)
{
    return ::avcodec_find_decoder(id);
}
AVCodecContext* FFMPEGInterface::avcodec_alloc_context3(const AVCodec* codec)
{
    return ::avcodec_alloc_context3(codec);
}
AVHWDeviceType FFMPEGInterface::av_hwdevice_find_type_by_name(const char* name)
{
    return ::av_hwdevice_find_type_by_name(name);
}
// Callers count index up from 0 until null comes back, which marks the end of the list and is not
// an error.
const AVCodecHWConfig* FFMPEGInterface::avcodec_get_hw_config(const AVCodec* codec, int index)
{
    return ::avcodec_get_hw_config(codec, index);
}
int FFMPEGInterface::av_hwdevice_ctx_create(AVBufferRef** deviceContext, AVHWDeviceType type, const char* device,
                                            AVDictionary* options, int flags)
{
    return ::av_hwdevice_ctx_create(deviceContext, type, device, options, flags);
}
// The result is a new reference to the same data, to be released separately with av_buffer_unref;
// null means the allocation failed.
AVBufferRef* FFMPEGInterface::av_buffer_ref(const AVBufferRef* buffer)
{
    return ::av_buffer_ref(buffer);
}
// Drops the packet's data but keeps the packet itself for reuse; av_packet_free releases both.
void FFMPEGInterface::av_packet_unref(AVPacket* packet)
{
    ::av_packet_unref(packet);
}
int FFMPEGInterface::avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    return ::avcodec_open2(context, codec, options);
}
AVCodecParserContext* FFMPEGInterface::av_parser_init(int codecId)
{
    return ::av_parser_init(codecId);
}
AVFrame* FFMPEGInterface::av_frame_alloc()
{
    return ::av_frame_alloc();
}
SwsContext* FFMPEGInterface::sws_getContext(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
                                            AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                                            SwsFilter* dstFilter, const double* param)
{
    return ::sws_getContext(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param);
}
AVPacket* FFMPEGInterface::av_packet_alloc()
{
    return ::av_packet_alloc();
}
// Returns the number of input bytes consumed, which may be less than size, so the caller advances
// by it and calls again. An outSize of 0 means no complete picture's data has been gathered yet.
int FFMPEGInterface::av_parser_parse2(AVCodecParserContext* parser, AVCodecContext* context, uint8_t** outData,
                                      int* outSize, const uint8_t* data, int size, int64_t pts, int64_t dts,
                                      int64_t pos)
{
    return ::av_parser_parse2(parser, context, outData, outSize, data, size, pts, dts, pos);
}
int FFMPEGInterface::avcodec_send_packet(AVCodecContext* context, const AVPacket* packet)
{
    return ::avcodec_send_packet(context, packet);
}
// AVERROR(EAGAIN) is a negative result but no failure: the decoder needs another packet before it
// can give a picture.
int FFMPEGInterface::avcodec_receive_frame(AVCodecContext* context, AVFrame* frame)
{
    return ::avcodec_receive_frame(context, frame);
}
int FFMPEGInterface::sws_scale(SwsContext* context, const uint8_t* const srcSlice[], const int srcStride[],
                               int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[])
{
    return ::sws_scale(context, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}
void FFMPEGInterface::av_frame_free(AVFrame** frame)
{
    ::av_frame_free(frame);
}
// Takes the plain pointer, so the caller's copy is left dangling, as with sws_freeContext; the
// calls that take a pointer to the pointer set it to null.
void FFMPEGInterface::av_parser_close(AVCodecParserContext* parser)
{
    ::av_parser_close(parser);
}
void FFMPEGInterface::avcodec_free_context(AVCodecContext** context)
{
    ::avcodec_free_context(context);
}
void FFMPEGInterface::sws_freeContext(SwsContext* context)
{
    ::sws_freeContext(context);
}
void FFMPEGInterface::av_packet_free(AVPacket** packet)
{
    ::av_packet_free(packet);
}
void FFMPEGInterface::av_buffer_unref(AVBufferRef** buffer)
{
    ::av_buffer_unref(buffer);
}
