/*
 * Each deleter hands FFmpeg's free function the address of its own copy of the pointer, since
 * those functions take a pointer to the pointer; unique_ptr calls a deleter only for a non-null
 * pointer.
 */
#pragma once
// Owning pointers for FFmpeg's handles, so every exit path frees them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace velmora::audio::detail {

struct FormatCloser
{
    // avformat_close_input rather than a plain free, because the context comes from
    // avformat_open_input.
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecCloser
{
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct PacketFreer
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer
{
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct SwrFreer
{
    void operator()(SwrContext* p) const { swr_free(&p); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

} // namespace velmora::audio::detail
