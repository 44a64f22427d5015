// How long a file is, in the frames read() will deliver. Headers are exact for PCM, FLAC,
// WavPack, MP4 and Ogg; a short decode of the end catches files cut short. An MP3 whose
// LAME tag still matches the file has its exact length there. Other MP3s and ADTS carry no
// trustworthy total, so their packets are counted (no decoding; it also builds the seek
// index); Matroska counts Opus packets from their TOC bytes. WMA frames can only be counted
// by decoding, which takes a tenth of a second or more for a long file: ASF instead
// decodes the last seconds before the header's play time and takes where the audio ends
// (the header's figure is a frame longer than the codec yields, and a cut file has less).

#include "FfmpegDecoder.h"
#include "Mp3InfoTag.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/avstring.h>
}

namespace velmora::audio::detail {

namespace {

// Samples at 48 kHz in one Opus packet, from its TOC byte (RFC 6716, 3.1).
int64_t opusPacketSamples(const uint8_t* data, int size)
{
    if (size < 1) {
        return 0;
    }
    const int config = data[0] >> 3;
    int frameSize = 0;
    if (config < 12) {
        static const int silk[4] = {480, 960, 1920, 2880};
        frameSize = silk[config & 3];
    } else if (config < 16) {
        frameSize = (config & 1) ? 960 : 480;
    } else {
        frameSize = 120 << (config & 3);
    }
    int count = 0;
    switch (data[0] & 3) {
    case 0:
        count = 1;
        break;
    case 1:
    case 2:
        count = 2;
        break;
    default:
        count = size < 2 ? 0 : (data[1] & 0x3f);
        break;
    }
    return int64_t(frameSize) * count;
}

bool formatIs(const AVFormatContext* format, const char* name)
{
    return av_match_name(name, format->iformat->name) != 0;
}

} // namespace

bool FfmpegDecoder::timeBaseIsSampleExact() const
{
    // Each tick of the stream's clock must be a whole fraction of a sample.
    const AVRational tb = stream_->time_base;
    return tb.num > 0 && int64_t(tb.den) % (int64_t(rate_) * tb.num) == 0;
}

int64_t FfmpegDecoder::packetSamples(const AVPacket* packet) const
{
    if (timeBaseIsSampleExact() && packet->duration > 0) {
        return av_rescale_q(packet->duration, stream_->time_base, AVRational{1, rate_});
    }
    if (stream_->codecpar->codec_id == AV_CODEC_ID_OPUS && rate_ == 48000) {
        return opusPacketSamples(packet->data, packet->size);
    }
    return -1;
}

int64_t FfmpegDecoder::headerLength() const
{
    const bool exactHeader = formatIs(format_.get(), "flac") || formatIs(format_.get(), "wav") ||
                             formatIs(format_.get(), "aiff") || formatIs(format_.get(), "wv") ||
                             formatIs(format_.get(), "mov") || formatIs(format_.get(), "ogg");
    if (!exactHeader || stream_->duration <= 0 || stream_->duration == AV_NOPTS_VALUE ||
        !timeBaseIsSampleExact()) {
        return -1;
    }
    int64_t frames = av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, rate_});
    if (formatIs(format_.get(), "ogg")) {
        // Ogg's duration counts the Opus pre-skip that the decoder drops.
        frames -= av_rescale(stream_->codecpar->initial_padding, rate_,
                             std::max(1, stream_->codecpar->sample_rate));
    }
    return frames;
}

// Sums packet durations without decoding; -1 when a packet's length cannot be known.
int64_t FfmpegDecoder::scanPackets()
{
    if (!rewind()) {
        return -1;
    }
    const bool mapTimestamps = !timeBaseIsSampleExact();
    int64_t total = 0;
    int64_t skipped = -1;
    int64_t discarded = 0;
    for (;;) {
        int r = av_read_frame(format_.get(), packet_.get());
        if (r < 0) {
            break;
        }
        if (packet_->stream_index != streamIndex_) {
            av_packet_unref(packet_.get());
            continue;
        }
        const int64_t samples = packetSamples(packet_.get());
        size_t size = 0;
        const uint8_t* side =
            av_packet_get_side_data(packet_.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (side && size >= 10) {
            uint32_t skip = 0;
            uint32_t discard = 0;
            std::memcpy(&skip, side, 4); // little-endian on every platform we build for
            std::memcpy(&discard, side + 4, 4);
            if (skip > 0) {
                skipped = std::max<int64_t>(skipped, 0) + skip;
            }
            discarded += discard;
        }
        if (mapTimestamps && packet_->pts != AV_NOPTS_VALUE) {
            ptsIndex_.emplace_back(packet_->pts, total);
        }
        av_packet_unref(packet_.get());
        if (samples < 0) {
            ptsIndex_.clear();
            return -1;
        }
        total += samples;
    }
    if (skipped < 0) {
        // No delay was signalled per packet: the decoder drops the codec's own delay.
        skipped = av_rescale(stream_->codecpar->initial_padding, rate_,
                             std::max(1, stream_->codecpar->sample_rate));
    }
    for (auto& entry : ptsIndex_) {
        entry.second -= skipped;
    }
    std::sort(ptsIndex_.begin(), ptsIndex_.end());
    return std::max<int64_t>(0, total - skipped - discarded);
}

// Counts decoded samples from the start; -1 when the file cannot be rewound.
int64_t FfmpegDecoder::scanByDecoding()
{
    if (!rewind()) {
        return -1;
    }
    const bool mapTimestamps = !timeBaseIsSampleExact();
    int64_t total = 0;
    while (receiveFrame()) {
        if (frame_->sample_rate != rate_ || frame_->ch_layout.nb_channels != channels_) {
            break;
        }
        if (mapTimestamps && frame_->best_effort_timestamp != AV_NOPTS_VALUE) {
            ptsIndex_.emplace_back(frame_->best_effort_timestamp, total);
        }
        total += frame_->nb_samples;
        av_frame_unref(frame_.get());
    }
    std::sort(ptsIndex_.begin(), ptsIndex_.end());
    return total;
}

// Decodes the last seconds before `estimate` and answers where the decodable audio ends;
// -1 when that cannot be told (no seeking, no timestamps). With `untimedFollows`, a frame
// without a timestamp after a stamped one continues it (WMA's last frame, given at the
// flush).
int64_t FfmpegDecoder::probeEnd(int64_t estimate, bool untimedFollows)
{
    const int64_t start = estimate - preroll_ - 2 * int64_t(rate_) - tailMargin_;
    if (start > 0) {
        if (!seekDemuxer(start)) {
            return -1;
        }
    } else if (!rewind()) {
        return -1;
    }
    int64_t end = -1;
    while (receiveFrame()) {
        int64_t index = frameIndex(frame_.get());
        if (index == AV_NOPTS_VALUE) {
            if (!untimedFollows || end < 0) {
                return -1;
            }
            index = end;
        }
        end = index + frame_->nb_samples;
        av_frame_unref(frame_.get());
    }
    return end;
}

// The length of an ASF file from its tail, without decoding the rest: the header's play
// time (less the preroll, as FFmpeg gives it) says where the end should be, and decoding
// the seconds before it says where it is. Exact for WMA v1/v2, whose frames sit on a grid;
// for the other WMA codecs within a millisecond, with the seek index left to the first
// seek. -1 when the tail cannot be probed.
int64_t FfmpegDecoder::asfLength()
{
    const AVCodecID codec = stream_->codecpar->codec_id;
    if (codec == AV_CODEC_ID_WMAV1 || codec == AV_CODEC_ID_WMAV2) {
        // The codec's frame length (FFmpeg's ff_wma_get_frame_len_bits for versions 1
        // and 2).
        const int version = codec == AV_CODEC_ID_WMAV1 ? 1 : 2;
        int bits = 11;
        if (rate_ <= 16000) {
            bits = 9;
        } else if (rate_ <= 22050 || (rate_ <= 32000 && version == 1)) {
            bits = 10;
        }
        frameGrid_ = int64_t(1) << bits;
        if (frame_->nb_samples % frameGrid_ != 0) {
            frameGrid_ = 0; // not the codec we know: no grid
        }
    }
    int64_t estimate = -1;
    if (stream_->duration > 0 && stream_->duration != AV_NOPTS_VALUE) {
        estimate = av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, rate_});
    } else if (format_->duration > 0) {
        estimate = av_rescale(format_->duration, rate_, AV_TIME_BASE);
    }
    if (estimate <= 0) {
        frameGrid_ = 0;
        return -1;
    }
    const int64_t end = probeEnd(estimate, true);
    if (end <= 0) {
        frameGrid_ = 0;
        return -1;
    }
    indexPending_ = frameGrid_ == 0;
    return end;
}

Error FfmpegDecoder::measureLength(const std::string& path)
{
    if (formatIs(format_.get(), "mp3") && stream_->codecpar->codec_id == AV_CODEC_ID_MP3) {
        // No packet is read here: FFmpeg's MP3 seeking reads forward from the packets it
        // has indexed so far, so seeks stay exact without a scan at open.
        length_ = mp3LengthFromInfoTag(path, rate_);
        if (length_ > 0) {
            return Error::Ok;
        }
    }
    int64_t length = headerLength();
    if (length > 0) {
        const int64_t end = probeEnd(length);
        if (end >= 0 && end < length) {
            length = end; // the header promises more than the file holds
        }
    } else if (formatIs(format_.get(), "asf")) {
        length = asfLength();
        if (length <= 0) {
            length = scanByDecoding();
        }
    } else if (formatIs(format_.get(), "matroska") &&
               stream_->codecpar->codec_id != AV_CODEC_ID_OPUS) {
        length = scanByDecoding();
    } else {
        length = scanPackets();
        if (length < 0) {
            length = scanByDecoding();
        }
    }
    if (length <= 0) {
        return Error::Format;
    }
    length_ = length;
    return Error::Ok;
}

} // namespace velmora::audio::detail
