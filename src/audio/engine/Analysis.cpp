// The public functions for DSP procs, effects and analysis. Threads: any; the table lock is
// taken for look-ups only, a decoding channel's reads hold its decodeMutex, and analysis of
// a playing channel reads the ring's history without any lock (see AudioRing.h).
#include "Engine.h"
#include "audio/dsp/Level.h"
#include "audio/dsp/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace velmora::audio {

using namespace engine;

namespace {

Engine& E()
{
    return Engine::instance();
}

// The channel whose source carries the chain of `c` (a tempo stream's source). Lock held.
std::shared_ptr<ChannelObject> chainOwner(Handle h, Handle& ownerHandle)
{
    // For a tempo stream the chain lives on the source channel it wraps, so the source's handle
    // and object are returned instead. In every other case, and when the tempo stream's source
    // handle no longer resolves, `ownerHandle` keeps the handle passed in and the channel itself
    // is returned.
    auto c = E().channel(h);
    ownerHandle = h;
    if (c && c->type == ChannelObject::Type::Tempo) {
        if (auto source = E().channel(c->sourceHandle)) {
            ownerHandle = c->sourceHandle;
            return source;
        }
    }
    return c;
}

// Registers a new chain entry on the channel that owns the chain and lists its handle among that
// owner's children. It returns 0 with Error::Handle for an unknown channel, or with Error::Memory
// when the table add yields 0. It never sets Error::Ok, so callers do that on success. The caller
// must hold the table lock.
Handle addChainObject(Handle channel, Kind kind, FxType type, std::shared_ptr<ChannelObject>& owner)
{
    Handle ownerHandle = 0;
    owner = chainOwner(channel, ownerHandle);
    if (!owner) {
        return fail(Error::Handle, Handle(0));
    }
    auto object = std::make_shared<ChainObject>(kind);
    object->owner = ownerHandle;
    // The entry keeps the owner's Source itself, so later calls can reach the effect from the
    // entry's handle alone, without looking up the owner again.
    object->source = owner->source;
    object->type = type;
    const Handle h = E().table().add(object);
    if (!h) {
        return fail(Error::Memory, Handle(0));
    }
    owner->children.push_back(h);
    return h;
}

// The sound the owner's voice has made was made with the chain as it was. Lock held.
void remakeSound(const ChannelObject& owner)
{
    // A channel without a voice has no rendered sound to redo. A playing one is remade and the
    // update thread is woken to render again with the changed chain.
    if (auto voice = E().voiceOf(owner)) {
        voice->remake();
        E().wake();
    }
}

// An entry is removed only if it has the requested kind and belongs to the same chain owner the
// given channel resolves to. A DSP added through a tempo stream can therefore be removed through
// either the tempo handle or its source's handle. It is taken out of the Source first, then out of
// the children and the table, and only then is the sound remade without it.
bool removeChainObject(Handle channel, Handle entry, Kind kind)
{
    std::lock_guard lock(E().mutex());
    Handle ownerHandle = 0;
    auto owner = chainOwner(channel, ownerHandle);
    auto object = E().table().get<ChainObject>(entry, kind);
    if (!owner || !object || object->owner != ownerHandle) {
        return fail(Error::Handle, false);
    }
    object->source->remove(entry);
    std::erase(owner->children, entry);
    E().table().remove(entry);
    remakeSound(*owner);
    return ok();
}

} // namespace

Handle setDsp(Handle channel, DspProc proc, void* user, int priority)
{
    // A null proc is rejected before the lock is taken, so no table entry is ever created for it.
    if (!proc) {
        return fail(Error::Illegal, Handle(0));
    }
    std::lock_guard lock(E().mutex());
    std::shared_ptr<ChannelObject> owner;
    const Handle h = addChainObject(channel, Kind::Dsp, FxType::PeakingEq, owner);
    if (h) {
        // The handle passed here is the one the caller gave. For a tempo stream that differs from
        // the owner handle recorded on the entry.
        owner->source->addDsp(h, channel, proc, user, priority);
        remakeSound(*owner);
        setError(Error::Ok);
    }
    return h;
}

bool removeDsp(Handle channel, Handle dsp)
{
    return removeChainObject(channel, dsp, Kind::Dsp);
}

Handle setFx(Handle channel, FxType type, int priority)
{
    // Only these two effect types can be built. Any other value fails before anything is added to
    // the table.
    if (type != FxType::PeakingEq && type != FxType::Reverb) {
        return fail(Error::Illegal, Handle(0));
    }
    std::lock_guard lock(E().mutex());
    std::shared_ptr<ChannelObject> owner;
    const Handle h = addChainObject(channel, Kind::Fx, type, owner);
    if (h) {
        owner->source->addFx(
            h, priority,
            std::make_unique<Effect>(type, owner->source->rate(), owner->source->channels()));
        remakeSound(*owner);
        setError(Error::Ok);
    }
    return h;
}

bool removeFx(Handle channel, Handle fx)
{
    return removeChainObject(channel, fx, Kind::Fx);
}

namespace {

// The table lock covers only the look-up. The shared pointer keeps the entry alive after the lock
// is released. A false result from withEffect becomes Error::Illegal.
template <typename P> bool getParameters(Handle fx, P& p)
{
    std::shared_ptr<ChainObject> object;
    {
        std::lock_guard lock(E().mutex());
        object = E().table().get<ChainObject>(fx, Kind::Fx);
    }
    if (!object) {
        return fail(Error::Handle, false);
    }
    const bool done = object->source->withEffect(fx, [&](Effect& e) { return e.get(p); });
    return done ? ok() : fail(Error::Illegal, false);
}

// The voice is found under the lock, together with the entry, and the effect is changed outside
// it. Reading the parameters back before and after the change lets a call that alters nothing skip
// the costly remake. Setting the same values twice, for example, leaves `before` and `after`
// byte-equal.
template <typename P> bool setParameters(Handle fx, const P& p)
{
    std::shared_ptr<ChainObject> object;
    std::shared_ptr<Voice> voice;
    {
        std::lock_guard lock(E().mutex());
        object = E().table().get<ChainObject>(fx, Kind::Fx);
        if (auto owner = object ? E().channel(object->owner) : nullptr) {
            voice = E().voiceOf(*owner);
        }
    }
    if (!object) {
        return fail(Error::Handle, false);
    }
    bool changed = false;
    const bool done = object->source->withEffect(fx, [&](Effect& e) {
        P before;
        P after;
        // The short-circuit means that if the first read fails, set() is never attempted and
        // `changed` stays false.
        const bool set = e.get(before) && e.set(p) && e.get(after);
        changed = set && std::memcmp(&before, &after, sizeof before) != 0;
        return set;
    });
    if (changed && voice) {
        // Settings that sound the same leave the sound alone.
        voice->remake();
        E().wake();
    }
    return done ? ok() : fail(Error::Illegal, false);
}

} // namespace

bool getFxParameters(Handle fx, PeakingEqParameters& out)
{
    return getParameters(fx, out);
}

bool setFxParameters(Handle fx, const PeakingEqParameters& in)
{
    return setParameters(fx, in);
}

bool getFxParameters(Handle fx, ReverbParameters& out)
{
    return getParameters(fx, out);
}

bool setFxParameters(Handle fx, const ReverbParameters& in)
{
    return setParameters(fx, in);
}

// --- analysis ----------------------------------------------------------------------------

namespace {

// Each thread gets its own Spectrum, so getData calls running on different threads never share its
// working state.
dsp::Spectrum& threadSpectrum()
{
    thread_local dsp::Spectrum spectrum;
    return spectrum;
}

// Reads up to `frames` frames of a decoding channel as 16-bit samples. decodeMutex held.
int64_t decodeFrames(Source& source, int16_t* out, int64_t frames, bool& ended)
{
    // read16 may return fewer frames than asked and still report Data, so the loop keeps reading
    // until the count is met. `out` is interleaved, so each read starts at `total * channels`
    // samples. `ended` becomes true only on End; any other non-Data status just stops the loop.
    int64_t total = 0;
    ended = false;
    while (total < frames) {
        int64_t got = 0;
        const Source::ReadStatus status =
            source.read16(out + total * source.channels(), frames - total, got);
        total += got;
        if (status != Source::ReadStatus::Data) {
            ended = status == Source::ReadStatus::End;
            break;
        }
    }
    return total;
}

// Reading a decoding channel consumes its frames and moves its decode position on. The decodeMutex
// keeps position calls and seeks from running in between.
int64_t decodingData(ChannelObject& c, void* buffer, uint32_t request)
{
    std::lock_guard decode(c.decodeMutex);
    Source& source = *c.source;
    bool ended = false;
    if (request == kDataFft1024) {
        // The zero-initialised buffer means a short read at the end of a file leaves silence in
        // the unread part.
        std::vector<int16_t> pcm(size_t(dsp::Spectrum::kSize * source.channels()));
        const int64_t got = decodeFrames(source, pcm.data(), dsp::Spectrum::kSize, ended);
        if (got == 0) {
            return fail(Error::Ended, int64_t(-1));
        }
        std::vector<float> samples(pcm.size());
        // Samples are scaled into the -1..1 range, so -32768 becomes -1.0 and 16384 becomes 0.5.
        std::transform(pcm.begin(), pcm.end(), samples.begin(),
                       [](int16_t s) { return s / 32768.0f; });
        threadSpectrum().compute(samples.data(), size_t(got), source.channels(),
                                 std::span<float, dsp::Spectrum::kBins>(static_cast<float*>(buffer),
                                                                        dsp::Spectrum::kBins));
        setError(Error::Ok);
        return int64_t(dsp::Spectrum::kBins * sizeof(float));
    }
    // `request` is a byte count of 16-bit interleaved samples. With 2 channels, 4099 bytes give
    // 1024 frames; the 3 spare bytes are left untouched.
    const int64_t frames = int64_t(request) / (2 * source.channels());
    const int64_t got = decodeFrames(source, static_cast<int16_t*>(buffer), frames, ended);
    // A request smaller than one frame reads nothing and still succeeds with 0 bytes. Otherwise,
    // no data at all means either the end of the file or nothing available yet.
    if (got == 0 && frames > 0) {
        return fail(ended ? Error::Ended : Error::NotAvail, int64_t(-1));
    }
    setError(Error::Ok);
    return got * 2 * source.channels();
}

// Copies what the voice has just played from the ring's history without consuming anything, so the
// sound is always stereo at the output rate. copyHeard never returns more than the history, so a
// large request may fill less of the buffer.
int64_t heardData(const Voice& voice, int channels, void* buffer, uint32_t request)
{
    if (voice.ended()) {
        return fail(Error::Ended, int64_t(-1));
    }
    if (request == kDataFft1024) {
        std::array<float, dsp::Spectrum::kSize * 2> stereo{};
        const int64_t got = voice.copyHeard(stereo.data(), dsp::Spectrum::kSize);
        threadSpectrum().compute(stereo.data(), size_t(got), 2,
                                 std::span<float, dsp::Spectrum::kBins>(static_cast<float*>(buffer),
                                                                        dsp::Spectrum::kBins));
        setError(Error::Ok);
        return int64_t(dsp::Spectrum::kBins * sizeof(float));
    }
    // A mono source gets the left channel of the heard sound. Any other channel count gets both
    // channels.
    const int outChannels = channels == 1 ? 1 : 2;
    const int64_t frames = int64_t(request) / (2 * outChannels);
    std::vector<float> stereo(size_t(std::max<int64_t>(frames, 0) * 2));
    const int64_t got = voice.copyHeard(stereo.data(), frames);
    auto* out = static_cast<int16_t*>(buffer);
    for (int64_t i = 0; i < got; ++i) {
        for (int k = 0; k < outChannels; ++k) {
            // Scaling by 32768 maps 1.0 to 32768, which the clamp turns into 32767. -1.0 stays at
            // -32768.
            const float v = std::nearbyint(stereo[size_t(2 * i + k)] * 32768.0f);
            out[i * outChannels + k] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
        }
    }
    setError(Error::Ok);
    return got * 2 * outChannels;
}

} // namespace

// Playing channels answer from the sound just heard and leave playback untouched. Channels with no
// voice are read from the decoder, which consumes the data.
int64_t getData(Handle channel, void* buffer, uint32_t request)
{
    if (!buffer) {
        return fail(Error::Illegal, int64_t(-1));
    }
    std::shared_ptr<ChannelObject> c;
    std::shared_ptr<Voice> voice;
    {
        std::lock_guard lock(E().mutex());
        c = E().channel(channel);
        if (!c) {
            return fail(Error::Handle, int64_t(-1));
        }
        voice = E().voiceOf(*c);
    }
    if (voice) {
        return heardData(*voice, c->source->channels(), buffer, request);
    }
    return decodingData(*c, buffer, request);
}

// The checks run in this order: the handle, then whether the channel has a voice (Error::Decode if
// not), then the arguments, then the play state. The window is capped at one second and is at
// least one frame. For example, 0.05 s at 48000 Hz gives 2400 frames, and copyHeard may return
// fewer when the history is shorter.
bool getLevel(Handle channel, float levels[2], float seconds, uint32_t flags)
{
    std::shared_ptr<Voice> voice;
    {
        std::lock_guard lock(E().mutex());
        auto c = E().channel(channel);
        if (!c) {
            return fail(Error::Handle, false);
        }
        voice = E().voiceOf(*c);
    }
    if (!voice) {
        return fail(Error::Decode, false);
    }
    // Writing `!(seconds > 0)` also rejects NaN, which a plain `seconds <= 0` test would let
    // through.
    if (!(flags & kLevelRms) || !(seconds > 0.0f) || !levels) {
        return fail(Error::Illegal, false);
    }
    const ActiveState state = voice->active();
    if (state != ActiveState::Playing && state != ActiveState::Stalled) {
        return fail(Error::NoPlay, false);
    }
    const int64_t frames =
        std::max<int64_t>(1, int64_t(std::min(seconds, 1.0f) * voice->outRate()));
    std::vector<float> stereo(size_t(frames * 2));
    const int64_t got = voice->copyHeard(stereo.data(), frames);
    const dsp::StereoLevel level = dsp::rmsLevel(stereo.data(), size_t(got), 2);
    levels[0] = level.left;
    levels[1] = level.right;
    return ok();
}

bool getInfo(Handle channel, ChannelInfo& out)
{
    std::lock_guard lock(E().mutex());
    auto c = E().channel(channel);
    if (!c) {
        return fail(Error::Handle, false);
    }
    out.rate = c->source->rate();
    out.channels = c->source->channels();
    out.family = c->family;
    // A tempo stream reports its source's rate, channel count and path, because createTempoStream
    // copies these from the wrapped channel.
    out.tempo = c->type == ChannelObject::Type::Tempo;
    out.push = c->source->isPush();
    out.fileName = c->path;
    return ok();
}

// The path is copied under the lock, and the tags are read outside it, because reading them is
// file I/O. Channels created without a path, such as push streams, fail with NotAvail.
std::string channelTags(Handle channel, const std::string& format)
{
    std::string path;
    {
        std::lock_guard lock(E().mutex());
        auto c = E().channel(channel);
        if (!c) {
            return fail(Error::Handle, std::string());
        }
        path = c->path;
    }
    if (path.empty()) {
        return fail(Error::NotAvail, std::string());
    }
    // Error::Ok is set before the read, and the result of readTags is returned as it comes.
    setError(Error::Ok);
    return readTags(path, format);
}

} // namespace velmora::audio
