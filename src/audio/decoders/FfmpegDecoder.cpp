#include "FfmpegDecoder.h"

#include "FfmpegFamilies.h"
#include "FileProbe.h"
#include "Mp3InfoTag.h"

extern "C" {
#include <libavutil/avstring.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace velmora::audio::detail {

namespace {

// A decoder that fails this many frames in a row has nothing more to give.
constexpr int kMaxDecodeErrors = 1000;

Error errorFromAv(int code)
{
    if (code == AVERROR(ENOMEM)) {
        return Error::Memory;
    }
    if (code == AVERROR(ENOENT) || code == AVERROR(EACCES) || code == AVERROR(EISDIR) ||
        code == AVERROR(EIO) || code == AVERROR(EPERM)) {
        return Error::FileOpen;
    }
    return Error::Format;
}

} // namespace

OpenResult FfmpegDecoder::open(const std::string& path, DecoderFamily family)
{
    OpenResult result;
    std::unique_ptr<FfmpegDecoder> decoder(new (std::nothrow) FfmpegDecoder);
    if (!decoder) {
        result.error = Error::Memory;
        return result;
    }
    Error error = decoder->openInput(path, family);
    if (error == Error::Ok) {
        error = decoder->primeFirstFrame();
    }
    if (error == Error::Ok) {
        error = decoder->measureLength(path);
    }
    if (error == Error::Ok && !decoder->positionAt(0)) {
        error = Error::Format;
    }
    if (error != Error::Ok) {
        result.error = error;
        return result;
    }
    result.decoder = std::move(decoder);
    return result;
}

Error FfmpegDecoder::openInput(const std::string& path, DecoderFamily family)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", formatWhitelist(family), 0);
    // Only local files: a name must never select a network or concat protocol.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Stream analysis decodes up to five seconds by default (9 ms of a WAV file's open);
    // every container here names its codec in the header, and the first frames give the
    // rest, so a fifth of a second is plenty.
    av_dict_set(&options, "analyzeduration", "200000", 0);
    // A tag header that claims more bytes than the file holds would send the demuxer past the
    // end; the audio that follows it is found and read from there instead.
    if (family == DecoderFamily::General) {
        if (const int64_t audioStart = audioStartPastOverlongId3(path); audioStart > 0) {
            av_dict_set_int(&options, "skip_initial_bytes", audioStart, 0);
        }
    }
    // The "file:" prefix keeps a ':' in the name from being read as a protocol; the
    // bytes after it reach open() unchanged.
    const std::string url = "file:" + path;
    AVFormatContext* raw = nullptr;
    int r = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) {
        // Not on the family's whitelist shows up as EINVAL: the wrong kind of file.
        return r == AVERROR(EINVAL) ? Error::Format : errorFromAv(r);
    }
    format_.reset(raw);

    r = avformat_find_stream_info(format_.get(), nullptr);
    if (r < 0) {
        return errorFromAv(r);
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        AVStream* st = format_->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && streamIndex_ < 0) {
            streamIndex_ = int(i); // the first audio track, as the player expects
            stream_ = st;
        } else {
            st->discard = AVDISCARD_ALL;
        }
    }
    if (!stream_) {
        return Error::Format;
    }
    const AVCodecID codecId = stream_->codecpar->codec_id;
    if (!familyAcceptsCodec(family, codecId, lowerExtension(path))) {
        return Error::Codec;
    }
    // FFmpeg has two MP3 decoders; the floating-point one decodes the same sound for less than
    // half the processor time of the fixed-point one, so it is asked for by name rather than
    // left to the order in which they are registered.
    const AVCodec* codec =
        codecId == AV_CODEC_ID_MP3 ? avcodec_find_decoder_by_name("mp3float") : nullptr;
    if (!codec) {
        codec = avcodec_find_decoder(codecId);
    }
    if (!codec) {
        return Error::Codec;
    }
    codec_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !frame_) {
        return Error::Memory;
    }
    if (avcodec_parameters_to_context(codec_.get(), stream_->codecpar) < 0) {
        return Error::Codec;
    }
    codec_->pkt_timebase = stream_->time_base;
    r = avcodec_open2(codec_.get(), codec, nullptr);
    if (r < 0) {
        return r == AVERROR(ENOMEM) ? Error::Memory : Error::Codec;
    }
    return Error::Ok;
}

Error FfmpegDecoder::primeFirstFrame()
{
    firstPts_ = AV_NOPTS_VALUE;
    if (!receiveFrame()) {
        return Error::Format; // nothing decodable: not really this format
    }
    rate_ = frame_->sample_rate;
    channels_ = frame_->ch_layout.nb_channels;
    if (rate_ <= 0 || channels_ < 1) {
        return Error::Format;
    }
    if (channels_ > 8) {
        return Error::Codec;
    }
    const int64_t pts = frame_->best_effort_timestamp;
    origin_ = pts == AV_NOPTS_VALUE
                  ? 0
                  : av_rescale_q_rnd(pts, stream_->time_base, AVRational{1, rate_},
                                     AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (firstPts_ == AV_NOPTS_VALUE) {
        firstPts_ = 0;
    }
    preroll_ = seekPrerollFrames(stream_->codecpar->codec_id, rate_,
                                 int(av_rescale(stream_->codecpar->seek_preroll, rate_,
                                                std::max(1, stream_->codecpar->sample_rate))));
    buffer_.reserve(size_t(8192) * size_t(channels_));
    if (av_match_name("ogg", format_->iformat->name)) {
        // Ogg stamps the packets of the page a seek lands on backwards from the page's
        // end; on the last page that end is trimmed, so those stamps come out early.
        // Landing a few seconds before the end keeps seeks off the last page.
        tailMargin_ = int64_t(rate_) * 5;
    }
    if (!convertFrame()) {
        return Error::Memory;
    }
    return Error::Ok;
}

// Decodes the next frame of our stream into frame_; false at the end.
bool FfmpegDecoder::receiveFrame()
{
    int errors = 0;
    while (errors < kMaxDecodeErrors) {
        int r = avcodec_receive_frame(codec_.get(), frame_.get());
        if (r == 0) {
            if (frame_->nb_samples > 0) {
                return true;
            }
            av_frame_unref(frame_.get());
            continue;
        }
        if (r == AVERROR_EOF) {
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            ++errors; // a corrupt frame: go on with the next one
            continue;
        }
        if (inputEnded_) {
            return false;
        }
        r = av_read_frame(format_.get(), packet_.get());
        if (r < 0) {
            inputEnded_ = true; // end of file or a read error: drain what is buffered
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index != streamIndex_) {
            av_packet_unref(packet_.get());
            continue;
        }
        if (firstPts_ == AV_NOPTS_VALUE && packet_->pts != AV_NOPTS_VALUE) {
            firstPts_ = packet_->pts;
        }
        r = avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (r < 0 && r != AVERROR(EAGAIN)) {
            ++errors;
        }
    }
    return false;
}

// Converts frame_ into buffer_; false when the stream changed shape mid-way or on failure.
bool FfmpegDecoder::convertFrame()
{
    AVFrame* f = frame_.get();
    if (f->sample_rate != rate_ || f->ch_layout.nb_channels != channels_) {
        return false; // a chained stream of another shape: treat it as the end
    }
    if (!swr_ || f->format != swrFormat_) {
        SwrContext* raw = nullptr;
        if (swr_alloc_set_opts2(&raw, &f->ch_layout, AV_SAMPLE_FMT_S16, rate_, &f->ch_layout,
                                AVSampleFormat(f->format), rate_, 0, nullptr) < 0 ||
            swr_init(raw) < 0) {
            swr_free(&raw);
            return false;
        }
        swr_.reset(raw);
        swrFormat_ = f->format;
    }
    const size_t needed = size_t(f->nb_samples) * size_t(channels_);
    if (buffer_.size() < needed) {
        buffer_.resize(needed); // only for a frame larger than any before
    }
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(buffer_.data())};
    const int converted = swr_convert(swr_.get(), outPlanes, f->nb_samples,
                                      const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (converted < 0) {
        return false;
    }
    bufferFrames_ = converted;
    bufferUsed_ = 0;
    return true;
}

int64_t FfmpegDecoder::frameIndex(const AVFrame* frame) const
{
    const int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        return AV_NOPTS_VALUE;
    }
    if (!ptsIndex_.empty()) {
        const auto it = std::lower_bound(ptsIndex_.begin(), ptsIndex_.end(),
                                         std::pair<int64_t, int64_t>(pts, INT64_MIN));
        if (it != ptsIndex_.end() && it->first == pts) {
            return it->second;
        }
    }
    const int64_t index = av_rescale_q_rnd(pts, stream_->time_base, AVRational{1, rate_},
                                           AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX)) -
                          origin_;
    if (frameGrid_ > 0) {
        const int64_t half = frameGrid_ / 2;
        return (index >= 0 ? (index + half) / frameGrid_ : (index - half) / frameGrid_) *
               frameGrid_;
    }
    return index;
}

void FfmpegDecoder::resetBuffer()
{
    bufferFrames_ = 0;
    bufferUsed_ = 0;
    inputEnded_ = false;
    ended_ = false;
    av_frame_unref(frame_.get());
    avcodec_flush_buffers(codec_.get());
}

bool FfmpegDecoder::seekDemuxer(int64_t index)
{
    const int64_t ts = av_rescale_q(index + origin_, AVRational{1, rate_}, stream_->time_base);
    if (avformat_seek_file(format_.get(), streamIndex_, INT64_MIN, ts, ts, 0) < 0) {
        return false;
    }
    resetBuffer();
    return true;
}

bool FfmpegDecoder::rewind()
{
    if (avformat_seek_file(format_.get(), streamIndex_, INT64_MIN, firstPts_, firstPts_, 0) < 0 &&
        av_seek_frame(format_.get(), streamIndex_, firstPts_, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0) {
        return false;
    }
    resetBuffer();
    return true;
}

// Leaves the decoder so that the next read() starts exactly at `target`: seek the demuxer
// before it (with preroll for the decoder to settle), decode, and drop what comes before.
bool FfmpegDecoder::positionAt(int64_t target)
{
    const int64_t start = std::min(target - preroll_, length_ - tailMargin_);
    bool fromStart = start <= 0 || !seekDemuxer(start);
    if (fromStart && !rewind()) {
        return false;
    }
    // From the start, a stream without timestamps is counted from its first sample.
    int64_t counted = 0;
    for (;;) {
        if (!receiveFrame()) {
            bufferFrames_ = bufferUsed_ = 0;
            position_ = target;
            ended_ = true; // past the decodable end: read() pads or ends
            return true;
        }
        int64_t index = frameIndex(frame_.get());
        if (index == AV_NOPTS_VALUE) {
            if (!fromStart) {
                fromStart = true; // cannot place this frame: count from the start instead
                if (!rewind()) {
                    return false;
                }
                counted = 0;
                continue;
            }
            index = counted;
        }
        if (!fromStart && !ptsIndex_.empty() && counted == 0 &&
            index + frame_->nb_samples <= target &&
            !std::binary_search(
                ptsIndex_.begin(), ptsIndex_.end(),
                std::pair<int64_t, int64_t>(frame_->best_effort_timestamp, index))) {
            // A frame the demuxer trimmed after the seek, stamped to the nearest
            // millisecond: only frames found in the index place the stream exactly.
            continue;
        }
        if (!fromStart && index > target) {
            fromStart = true; // the demuxer overshot: go the long way
            if (!rewind()) {
                return false;
            }
            counted = 0;
            continue;
        }
        counted = index + frame_->nb_samples;
        if (counted > target) {
            if (!convertFrame()) {
                bufferFrames_ = bufferUsed_ = 0;
                ended_ = true;
            } else {
                bufferUsed_ = std::max<int64_t>(0, target - index);
            }
            position_ = target;
            return true;
        }
    }
}

int64_t FfmpegDecoder::read(int16_t* out, int64_t frames)
{
    int64_t done = 0;
    // A decoder that ends a little short of the measured length (a lossy codec's last
    // frame) is padded with silence so length and delivery agree; a larger gap means the
    // file is cut short, and reading simply ends there.
    const int64_t padLimit = rate_ / 2;
    while (done < frames && position_ < length_) {
        if (bufferUsed_ == bufferFrames_) {
            if (!ended_ && receiveFrame() && convertFrame()) {
                continue;
            }
            ended_ = true;
            const int64_t missing = length_ - position_;
            if (missing > padLimit) {
                break;
            }
            const int64_t n = std::min(frames - done, missing);
            std::memset(out + done * channels_, 0, size_t(n * channels_) * sizeof(int16_t));
            done += n;
            position_ += n;
            continue;
        }
        const int64_t n =
            std::min({frames - done, bufferFrames_ - bufferUsed_, length_ - position_});
        std::memcpy(out + done * channels_, buffer_.data() + bufferUsed_ * channels_,
                    size_t(n * channels_) * sizeof(int16_t));
        bufferUsed_ += n;
        done += n;
        position_ += n;
    }
    return done;
}

bool FfmpegDecoder::seek(int64_t frame)
{
    if (frame < 0 || frame > length_) {
        return false;
    }
    if (indexPending_) {
        // Built here rather than at open: opening stays cheap, and only a file that is
        // actually sought pays for the decode.
        indexPending_ = false;
        scanByDecoding();
    }
    return positionAt(frame);
}

} // namespace velmora::audio::detail
