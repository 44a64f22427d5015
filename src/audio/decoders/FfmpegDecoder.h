#pragma once
// The FFmpeg wrapper: every family except modules and MIDI. Decodes with libavcodec and
// converts to 16-bit interleaved with libswresample at the stream's own rate and channel
// count (never resampling). Positions are counted from the first sample the file is meant
// to play, after encoder delay, so length and seeking agree with what read() delivers.
// Like every Decoder it is used by one thread at a time after open.

#include "FfmpegHandles.h"
#include "audio/Decoder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora::audio::detail {

class FfmpegDecoder final : public Decoder
{
public:
    // Opens `path` as `family`. Thread-safe; blocks on file I/O (a cheap packet scan for
    // formats whose headers do not give an exact length).
    static OpenResult open(const std::string& path, DecoderFamily family);

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int64_t lengthFrames() const override { return length_; }
    int64_t read(int16_t* out, int64_t frames) override;
    bool seek(int64_t frame) override;

private:
    FfmpegDecoder() = default;

    Error openInput(const std::string& path, DecoderFamily family);
    Error primeFirstFrame();
    bool receiveFrame();
    bool convertFrame();
    int64_t frameIndex(const AVFrame* frame) const;
    bool seekDemuxer(int64_t index);
    bool rewind();
    bool positionAt(int64_t target);
    void resetBuffer();

    // Length measurement (FfmpegLength.cpp).
    Error measureLength(const std::string& path);
    int64_t headerLength() const;
    int64_t scanPackets();
    int64_t scanByDecoding();
    int64_t probeEnd(int64_t estimate, bool untimedFollows = false);
    int64_t asfLength();
    int64_t packetSamples(const AVPacket* packet) const;
    bool timeBaseIsSampleExact() const;

    FormatPtr format_;
    CodecPtr codec_;
    PacketPtr packet_;
    FramePtr frame_;
    SwrPtr swr_;
    AVStream* stream_ = nullptr;
    int streamIndex_ = -1;

    int rate_ = 0;
    int channels_ = 0;
    int64_t length_ = 0;
    int64_t origin_ = 0;   // pts, in samples, of the first sample the file plays
    int64_t firstPts_ = 0; // pts of the first packet, where a rewind goes
    int preroll_ = 0;
    int64_t tailMargin_ = 0; // seeks do not land this close to the end (see positionAt)
    // Exact sample index by timestamp, for containers whose clock is coarser than a sample
    // (Matroska and ASF count milliseconds); filled while measuring the length, or on the
    // first seek when indexPending_ says the open skipped it.
    std::vector<std::pair<int64_t, int64_t>> ptsIndex_;
    bool indexPending_ = false;
    // WMA v1/v2 frames all start on multiples of the codec's frame length, so a millisecond
    // stamp places them exactly by rounding to that grid (0: no such grid).
    int64_t frameGrid_ = 0;

    int swrFormat_ = -1;          // the sample format swr_ was made for
    std::vector<int16_t> buffer_; // the current decoded frame, converted
    int64_t bufferFrames_ = 0;
    int64_t bufferUsed_ = 0;
    int64_t position_ = 0; // index of the next frame read() delivers
    bool inputEnded_ = false;
    bool ended_ = false;
};

} // namespace velmora::audio::detail
