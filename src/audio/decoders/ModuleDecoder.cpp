#include "ModuleDecoder.h"

#include "FileProbe.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <ostream>
#include <streambuf>
#include <vector>

namespace velmora::audio::detail {

namespace {

// Modules are small; anything larger is not one.
constexpr int64_t kMaxModuleBytes = int64_t(256) << 20;

// libopenmpt logs to a stream; ours goes nowhere.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
};

std::ostream& nullLog()
{
    thread_local NullBuffer buffer;
    thread_local std::ostream stream(&buffer);
    return stream;
}

// The tracker formats the player's module loader takes.
bool isPlayerModuleType(const std::string& type)
{
    static const char* const types[] = {"mod", "s3m", "xm", "it", "mtm", "umx", "mo3"};
    return std::any_of(std::begin(types), std::end(types),
                       [&](const char* t) { return type == t; });
}

} // namespace

ModuleDecoder::~ModuleDecoder() = default;

OpenResult ModuleDecoder::open(const std::string& path, const DecoderOptions& options)
{
    OpenResult result;
    std::vector<uint8_t> data;
    result.error = readWholeFile(path, kMaxModuleBytes, data);
    if (result.error != Error::Ok) {
        return result;
    }
    if (openmpt::probe_file_header(openmpt::probe_file_header_flags_default2,
                                   reinterpret_cast<const std::byte*>(data.data()), data.size(),
                                   data.size()) != openmpt::probe_file_header_result_success) {
        result.error = Error::Format;
        return result;
    }
    std::unique_ptr<ModuleDecoder> decoder(new ModuleDecoder(options));
    try {
        // Keep notes sounding across a seek, as continuous playback would have them.
        const std::map<std::string, std::string> ctls{{"seek.sync_samples", "1"},
                                                      {"play.at_end", "stop"}};
        decoder->module_ = std::make_unique<openmpt::module>(data, nullLog(), ctls);
        // libopenmpt dithers its 16-bit output from a random source: the same song would
        // not decode to the same samples twice, nor a seek match a decode from the start.
        decoder->module_->ctl_set_integer("dither", 0);
    } catch (const std::bad_alloc&) {
        result.error = Error::Memory;
        return result;
    } catch (const std::exception&) {
        result.error = Error::Format;
        return result;
    }
    openmpt::module& mod = *decoder->module_;
    if (!isPlayerModuleType(mod.get_metadata("type"))) {
        result.error = Error::Format;
        return result;
    }
    mod.set_repeat_count(0);
    // -1 is libopenmpt's default ramping; 0 switches it off.
    mod.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, options.ramping ? -1 : 0);
    const double seconds = mod.get_duration_seconds();
    if (!std::isfinite(seconds) || seconds <= 0) {
        result.error = Error::Format;
        return result;
    }
    decoder->length_ = std::llround(seconds * decoder->rate_);
    result.decoder = std::move(decoder);
    return result;
}

ModuleDecoder::ModuleDecoder(const DecoderOptions& options) : SynthDecoder(options) {}

int64_t ModuleDecoder::read(int16_t* out, int64_t frames)
{
    int64_t done = 0;
    while (done < frames && position_ < length_) {
        const int64_t want = std::min(frames - done, length_ - position_);
        size_t got = 0;
        if (!ended_) {
            got = size_t(render(out + done * 2, want));
        }
        if (got == 0) {
            // The song ended a few frames before its computed length: fill with silence
            // so the length stays what was promised.
            ended_ = true;
            std::memset(out + done * 2, 0, size_t(want) * 2 * sizeof(int16_t));
            got = size_t(want);
        }
        done += int64_t(got);
        position_ += int64_t(got);
    }
    return done;
}

int64_t ModuleDecoder::render(int16_t* out, int64_t frames)
{
    return int64_t(module_->read_interleaved_stereo(rate_, size_t(frames), out));
}

bool ModuleDecoder::seek(int64_t frame)
{
    if (!holds(frame)) {
        return false;
    }
    // libopenmpt seeks to the row nearest the time asked; step back until it lands at or
    // before the target, then render up to the exact frame.
    const double target = double(frame) / rate_;
    double from = target;
    double landed = 0;
    for (;;) {
        landed = module_->set_position_seconds(from);
        if (landed <= target + 1e-9 || from <= 0) {
            break;
        }
        from = std::max(0.0, from - 0.5);
    }
    const int64_t landedFrame = std::min<int64_t>(std::llround(landed * rate_), frame);
    ended_ = !discard(frame - landedFrame);
    position_ = frame;
    return true;
}

} // namespace velmora::audio::detail
