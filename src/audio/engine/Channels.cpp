// The public functions for set-up, channels, playback, positions, attributes, syncs and
// fonts. Threads: any; each takes the engine's table lock for its look-ups (see Engine.h),
// and file opening runs without it.
#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace velmora::audio {

using namespace engine;

namespace {

Engine& E()
{
    return Engine::instance();
}

int frameBytes(const ChannelObject& c)
{
    // Samples are 16-bit, so a stereo frame is 4 bytes. Every byte position and length in this
    // file is a frame count times this value.
    return c.source->channels() * 2;
}

// Adds a new channel to the table and, when playable, to the mixer. Lock held.
Handle addChannel(const std::shared_ptr<ChannelObject>& c)
{
    // On success the channel gets a table handle, and a voice in the mixer when it has one. If the
    // voice fails to start, the table entry is removed again, so no handle is left without its
    // voice. The caller must hold the table lock.
    Engine& e = E();
    const Handle h = e.table().add(c);
    if (!h) {
        return fail(Error::Memory, Handle(0));
    }
    if (c->voice && !e.startVoice(h, c)) {
        e.table().remove(h);
        return fail(Error::Memory, Handle(0));
    }
    setError(Error::Ok);
    return h;
}

} // namespace

uint32_t version()
{
    return 0x02040000u | 0x0001u;
}

bool init(int device, int rate)
{
    // Maps the engine's error code onto the usual bool result and the thread's error state.
    const Error e = E().init(device, rate);
    return e == Error::Ok ? ok() : fail(e, false);
}

bool free()
{
    const Error e = E().free();
    return e == Error::Ok ? ok() : fail(e, false);
}

bool setDevice(int device)
{
    std::lock_guard lock(E().mutex());
    // No switch between devices is ever made. The call succeeds only when the device asked for is
    // the one already in use.
    if (!E().initialised() || E().device() != device) {
        return fail(Error::Init, false);
    }
    return ok();
}

int device()
{
    std::lock_guard lock(E().mutex());
    if (!E().initialised()) {
        return fail(Error::Init, -1);
    }
    setError(Error::Ok);
    return E().device();
}

std::vector<std::string> deviceNames()
{
    setError(Error::Ok);
    // The output choice is read from the environment again on every call.
    return outputNames(outputChoiceFromEnvironment());
}

std::string firstDeviceName()
{
    setError(Error::Ok);
    return defaultOutputName(outputChoiceFromEnvironment());
}

uint32_t deviceChangeCount()
{
    std::lock_guard lock(E().mutex());
    setError(Error::Ok);
    // Returns 0 when there is no output.
    return E().output() ? E().output()->deviceChanges() : 0;
}

bool setFloatDsp(bool on)
{
    // Only turning this on is accepted.
    return on ? ok() : fail(Error::NotAvail, false);
}

namespace {

// Callers hold the table lock: the rate and the default font a file opened now gets.
void synthOptions(DecoderOptions& options)
{
    // Files opened before init get a 44100 Hz synth rate. Default fonts whose handles no longer
    // resolve are skipped. With defaults [freed A, B], for example, B's path is used.
    options.synthRate = E().initialised() ? E().outputRate() : 44100;
    for (const FontRecord& r : E().defaultFonts()) {
        if (auto font = E().table().get<FontObject>(r.font, Kind::Font)) {
            options.soundFontPath = font->path;
            break;
        }
    }
}

} // namespace

// The decoder is opened outside the lock because opening reads the file. Init is checked again
// afterwards, because free() may run in between. Channels opened with kDecode need no output at
// all.
Handle openFile(const std::string& path, DecoderFamily family, uint32_t flags)
{
    DecoderOptions options;
    options.ramping = (flags & kMusicRamp) != 0;
    {
        std::lock_guard lock(E().mutex());
        if (!(flags & kDecode) && !E().initialised()) {
            return fail(Error::Init, Handle(0));
        }
        synthOptions(options);
    }
    OpenResult opened = openDecoder(path, family, options);
    if (!opened.decoder) {
        // A failed open that still reports Ok becomes Error::Unknown, so the failure always leaves
        // an error set.
        return fail(opened.error == Error::Ok ? Error::Unknown : opened.error, Handle(0));
    }
    const bool loop = (flags & kLoop) != 0;
    auto c = std::make_shared<ChannelObject>(
        family == DecoderFamily::Module ? Kind::Music : Kind::Stream, ChannelObject::Type::File);
    c->flags = flags;
    c->path = path;
    c->family = family;
    // The Source loops only for decoding channels. For played channels the loop flag goes to the
    // Voice instead.
    c->source =
        std::make_shared<Source>(std::move(opened.decoder), nullptr, loop && (flags & kDecode));
    std::lock_guard lock(E().mutex());
    if (!(flags & kDecode)) {
        if (!E().initialised()) {
            return fail(Error::Init, Handle(0));
        }
        c->voice = std::make_shared<Voice>(c->source, false, loop, E().outputRate());
    }
    return addChannel(c);
}

Handle createPushStream(int rate, int channels, uint32_t flags)
{
    // Anything outside 1000 to 384000 Hz or 1 to 8 channels is rejected before any object is made.
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 8) {
        return fail(Error::Format, Handle(0));
    }
    auto buffer = std::make_unique<PushBuffer>(rate, channels);
    // The raw pointer is taken before ownership moves into the Source, so the Source can hand the
    // buffer back through pushBuffer().
    PushBuffer* push = buffer.get();
    auto c = std::make_shared<ChannelObject>(Kind::Stream, ChannelObject::Type::Push);
    c->flags = flags;
    c->source = std::make_shared<Source>(std::move(buffer), push, false);
    std::lock_guard lock(E().mutex());
    if (!(flags & kDecode)) {
        if (!E().initialised()) {
            return fail(Error::Init, Handle(0));
        }
        c->voice = std::make_shared<Voice>(c->source, false, false, E().outputRate());
    }
    return addChannel(c);
}

int64_t pushData(Handle stream, const void* data, uint32_t bytes, bool end)
{
    std::shared_ptr<Source> source;
    {
        std::lock_guard lock(E().mutex());
        auto c = E().channel(stream);
        if (!c || c->type != ChannelObject::Type::Push) {
            return fail(Error::Handle, int64_t(-1));
        }
        source = c->source;
    }
    const int channels = source->channels();
    // Bytes are cut down to whole frames: 7 bytes of stereo give 1 frame. Null data pushes no
    // frames but still passes `end`. The return value is the number of bytes actually queued.
    const int64_t frames = data ? int64_t(bytes) / (2 * channels) : 0;
    const int64_t queued =
        source->pushBuffer()->push(static_cast<const int16_t*>(data), frames, end);
    // Wakes the update thread so the new data reaches the voice.
    E().wake();
    setError(Error::Ok);
    return queued * 2 * channels;
}

// Only a decoding channel can be wrapped, and only once. A tempo stream cannot wrap another. The
// new stream shares the wrapped channel's Source object, plays it through its own voice and loops
// according to its own flags.
Handle createTempoStream(Handle sourceHandle, uint32_t flags)
{
    std::lock_guard lock(E().mutex());
    auto source = E().channel(sourceHandle);
    if (!source) {
        return fail(Error::Handle, Handle(0));
    }
    if (!(source->flags & kDecode) || source->wrappedBy ||
        source->type == ChannelObject::Type::Tempo) {
        return fail(Error::Decode, Handle(0));
    }
    if (!E().initialised()) {
        return fail(Error::Init, Handle(0));
    }
    auto c = std::make_shared<ChannelObject>(Kind::Stream, ChannelObject::Type::Tempo);
    c->flags = flags;
    c->path = source->path;
    c->family = source->family;
    c->source = source->source;
    c->sourceHandle = sourceHandle;
    c->voice = std::make_shared<Voice>(c->source, true, (flags & kLoop) != 0, E().outputRate());
    const Handle h = addChannel(c);
    // `wrappedBy` is set only after a successful add, so a failed add leaves the source free to be
    // wrapped later.
    if (h) {
        source->wrappedBy = h;
    }
    return h;
}

namespace {

bool freeKind(Handle h, Kind kind)
{
    std::lock_guard lock(E().mutex());
    Object* o = E().table().find(h);
    // The kind check keeps freeStream from releasing a Music handle, and the reverse. Tempo and
    // push streams are Stream handles.
    if (!o || o->kind != kind) {
        return fail(Error::Handle, false);
    }
    E().releaseChannel(h);
    return ok();
}

} // namespace

bool freeStream(Handle stream)
{
    return freeKind(stream, Kind::Stream);
}

bool freeMusic(Handle music)
{
    return freeKind(music, Kind::Music);
}

// --- fonts -------------------------------------------------------------------------------

Handle loadFont(const std::string& path)
{
    // Only the 12-byte header is checked: "RIFF" at offset 0 and "sfbk" at offset 8, the SoundFont
    // 2 layout. The size field between them is not read. A loaded font is not used until setFonts
    // makes it a default.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(Error::FileOpen, Handle(0));
    }
    char header[12] = {};
    in.read(header, sizeof header);
    if (in.gcount() != 12 || std::string(header, 4) != "RIFF" ||
        std::string(header + 8, 4) != "sfbk") {
        return fail(Error::Format, Handle(0));
    }
    auto font = std::make_shared<FontObject>();
    font->path = path;
    std::lock_guard lock(E().mutex());
    const Handle h = E().table().add(font);
    // The comma expression sets Error::Ok and then yields the handle.
    return h ? (setError(Error::Ok), h) : fail(Error::Memory, Handle(0));
}

void prepareMidi(const std::string& fontPath)
{
    DecoderOptions options;
    {
        std::lock_guard lock(E().mutex());
        synthOptions(options);
    }
    // A non-empty path given here overrides the default font that synthOptions picked.
    if (!fontPath.empty()) {
        options.soundFontPath = fontPath;
    }
    prepareDecoder(DecoderFamily::Midi, options);
    setError(Error::Ok);
}

bool freeFont(Handle font)
{
    std::lock_guard lock(E().mutex());
    if (!E().table().get<FontObject>(font, Kind::Font)) {
        return fail(Error::Handle, false);
    }
    E().table().remove(font);
    // Freeing a font also drops it from the defaults, so getFonts no longer reports it.
    std::erase_if(E().defaultFonts(), [&](const FontRecord& r) { return r.font == font; });
    return ok();
}

int getFonts(Handle channel, FontRecord* records, int count)
{
    std::lock_guard lock(E().mutex());
    // Only the global font set, handle 0, is kept.
    if (channel != 0) {
        return fail(Error::NotAvail, -1);
    }
    const auto& fonts = E().defaultFonts();
    // At most `count` records are copied, but the full number is returned, so a caller can tell it
    // needs more room. With 3 fonts and a count of 1, for example, one record is copied and 3 is
    // returned.
    for (int i = 0; i < count && size_t(i) < fonts.size(); ++i) {
        records[i] = fonts[size_t(i)];
    }
    setError(Error::Ok);
    return int(fonts.size());
}

bool setFonts(Handle channel, const FontRecord* records, int count)
{
    std::lock_guard lock(E().mutex());
    if (channel != 0) {
        return fail(Error::NotAvail, false);
    }
    if (count < 0 || (count > 0 && !records)) {
        return fail(Error::Illegal, false);
    }
    // Every handle is checked before anything is assigned, so one bad handle leaves the defaults
    // unchanged. A count of 0 clears them.
    for (int i = 0; i < count; ++i) {
        if (!E().table().get<FontObject>(records[i].font, Kind::Font)) {
            return fail(Error::Handle, false);
        }
    }
    E().defaultFonts().assign(records, records + count);
    return ok();
}

// --- playback ----------------------------------------------------------------------------

namespace {

// The channel and the voice that plays it, or the error set.
struct Playable
{
    std::shared_ptr<ChannelObject> channel;
    std::shared_ptr<Voice> voice;
};

// An unknown handle sets Error::Handle. A channel without a voice, that is a decoding one, sets
// Error::Decode. Callers only need to return false when the voice is null.
Playable playable(Handle h)
{
    auto c = E().channel(h);
    if (!c) {
        setError(Error::Handle);
        return {};
    }
    auto v = E().voiceOf(*c);
    if (!v) {
        setError(Error::Decode);
        return {c, nullptr};
    }
    return {c, v};
}

} // namespace

bool play(Handle channel, bool restart)
{
    std::lock_guard lock(E().mutex());
    const Playable p = playable(channel);
    if (!p.voice) {
        return false;
    }
    OutputChange change(E().output());
    if (restart) {
        // A restart asks for a seek to frame 0 before playback resumes.
        p.voice->requestSeek(0);
    }
    p.voice->play();
    E().wake();
    return ok();
}

bool playAfter(Handle channel, Handle after)
{
    std::lock_guard lock(E().mutex());
    const Playable p = playable(channel);
    if (!p.voice) {
        return false;
    }
    const Playable gate = playable(after);
    // Only a channel that has not started yet can wait: one already sounding would be cut.
    OutputChange change(E().output());
    // The queueing is skipped for a gate that is missing, the same voice, already queued or
    // stopped. In those cases the channel simply starts now.
    if (gate.voice && gate.voice != p.voice && !p.voice->queued() &&
        p.voice->active() == ActiveState::Stopped && gate.voice->active() != ActiveState::Stopped) {
        p.voice->queueAfter(gate.voice);
    }
    p.voice->play();
    E().wake();
    return ok();
}

bool pause(Handle channel)
{
    std::lock_guard lock(E().mutex());
    const Playable p = playable(channel);
    if (!p.voice) {
        return false;
    }
    // Pausing a stopped channel is reported as NoPlay rather than succeeding silently.
    if (p.voice->active() == ActiveState::Stopped) {
        return fail(Error::NoPlay, false);
    }
    OutputChange change(E().output());
    p.voice->pause();
    return ok();
}

bool stop(Handle channel)
{
    std::lock_guard lock(E().mutex());
    const Playable p = playable(channel);
    if (!p.voice) {
        return false;
    }
    OutputChange change(E().output());
    p.voice->stop();
    return ok();
}

ActiveState isActive(Handle channel)
{
    std::lock_guard lock(E().mutex());
    const Playable p = playable(channel);
    if (!p.voice) {
        // Unknown handles and decoding channels both report Stopped. playable() has already set
        // the error that tells them apart.
        return ActiveState::Stopped;
    }
    setError(Error::Ok);
    return p.voice->active();
}

// --- positions ---------------------------------------------------------------------------

int64_t length(Handle channel)
{
    std::lock_guard lock(E().mutex());
    auto c = E().channel(channel);
    if (!c) {
        return fail(Error::Handle, int64_t(-1));
    }
    setError(Error::Ok);
    // Frames are reported as bytes. For example, 44100 stereo frames give 176400.
    return c->source->lengthFrames() * frameBytes(*c);
}

int64_t position(Handle channel)
{
    std::shared_ptr<ChannelObject> c;
    {
        std::lock_guard lock(E().mutex());
        c = E().channel(channel);
        if (!c) {
            return fail(Error::Handle, int64_t(-1));
        }
        if (auto v = E().voiceOf(*c)) {
            setError(Error::Ok);
            // The frames the output has actually played are passed on, or -1 without an output, so
            // the voice can work out its audible position.
            const int64_t played = E().output() ? E().output()->playedFrames() : -1;
            return v->positionFrames(played) * frameBytes(*c);
        }
    }
    // The table lock has been released here. The shared pointer keeps the channel alive while
    // decodeMutex guards the decoder's position.
    std::lock_guard decode(c->decodeMutex);
    setError(Error::Ok);
    return c->source->decodePosition() * frameBytes(*c);
}

bool setPosition(Handle channel, int64_t bytes)
{
    std::shared_ptr<ChannelObject> c;
    {
        std::lock_guard lock(E().mutex());
        c = E().channel(channel);
        if (!c) {
            return fail(Error::Handle, false);
        }
        // Division rounds partial frames down. Push streams have no length bound, and a position
        // exactly at the length is allowed.
        const int64_t frame = bytes / frameBytes(*c);
        if (bytes < 0 || (!c->source->isPush() && frame > c->source->lengthFrames())) {
            return fail(Error::Position, false);
        }
        if (auto v = E().voiceOf(*c)) {
            OutputChange change(E().output());
            v->requestSeek(frame);
            E().wake();
            return ok();
        }
    }
    // A decoding channel seeks on the caller's thread; the file's own I/O only.
    std::lock_guard decode(c->decodeMutex);
    // A decoding channel seeks at once, and a failed seek is reported as a position error.
    if (!c->source->seek(bytes / frameBytes(*c))) {
        return fail(Error::Position, false);
    }
    return ok();
}

double bytesToSeconds(Handle channel, int64_t bytes)
{
    std::lock_guard lock(E().mutex());
    auto c = E().channel(channel);
    if (!c) {
        return fail(Error::Handle, -1.0);
    }
    if (bytes < 0) {
        return fail(Error::Illegal, -1.0);
    }
    setError(Error::Ok);
    // Partial frames are dropped before dividing: 176402 bytes of stereo at 44100 Hz give 44100
    // frames, which is 1.0 s.
    return double(bytes / frameBytes(*c)) / c->source->rate();
}

int64_t secondsToBytes(Handle channel, double seconds)
{
    std::lock_guard lock(E().mutex());
    auto c = E().channel(channel);
    if (!c) {
        return fail(Error::Handle, int64_t(-1));
    }
    // This rejects NaN as well as negative and infinite values.
    if (!(seconds >= 0.0) || !std::isfinite(seconds)) {
        return fail(Error::Illegal, int64_t(-1));
    }
    setError(Error::Ok);
    // The frame count is truncated: 0.5 s at 44100 Hz gives 22050 frames, which is 88200 bytes in
    // stereo.
    return int64_t(seconds * c->source->rate()) * frameBytes(*c);
}

// --- attributes --------------------------------------------------------------------------

bool setAttribute(Handle channel, Attribute attribute, float value)
{
    std::lock_guard lock(E().mutex());
    auto c = E().channel(channel);
    if (!c) {
        return fail(Error::Handle, false);
    }
    if (!std::isfinite(value)) {
        return fail(Error::Illegal, false);
    }
    if (attribute == Attribute::Volume) {
        // Volume has no upper bound and is stored even on decoding channels, so getAttribute
        // returns it either way.
        c->volume = std::max(0.0f, value);
        if (c->voice) {
            OutputChange change(E().output());
            c->voice->setVolume(c->volume);
        }
        return ok();
    }
    // Only tempo streams take the tempo attributes. createTempoStream always gives them a voice.
    if (c->type != ChannelObject::Type::Tempo) {
        return fail(Error::Illegal, false);
    }
    switch (attribute) {
    case Attribute::Tempo:
        // Tempo and pitch are clamped, while the frequency is stored as given. A value of zero or
        // below reads back as the source's rate.
        c->tempo = std::clamp(value, -95.0f, 5000.0f);
        break;
    case Attribute::TempoPitch:
        c->pitch = std::clamp(value, -60.0f, 60.0f);
        break;
    case Attribute::TempoFreq:
        c->freq = value;
        break;
    default:
        return fail(Error::Illegal, false);
    }
    OutputChange change(E().output());
    c->voice->setTempo(c->tempo, c->pitch, c->freq);
    E().wake();
    return ok();
}

bool getAttribute(Handle channel, Attribute attribute, float& value)
{
    std::lock_guard lock(E().mutex());
    auto c = E().channel(channel);
    if (!c) {
        return fail(Error::Handle, false);
    }
    if (attribute == Attribute::Volume) {
        value = c->volume;
        return ok();
    }
    if (c->type != ChannelObject::Type::Tempo) {
        return fail(Error::Illegal, false);
    }
    switch (attribute) {
    case Attribute::Tempo:
        value = c->tempo;
        break;
    case Attribute::TempoPitch:
        value = c->pitch;
        break;
    case Attribute::TempoFreq:
        value = c->freq > 0.0f ? c->freq : float(c->source->rate());
        break;
    default:
        return fail(Error::Illegal, false);
    }
    return ok();
}

// --- output volume -----------------------------------------------------------------------

bool outputVolumeSupported()
{
    std::lock_guard lock(E().mutex());
    // Output volume counts as supported whenever the engine is initialised.
    return E().initialised() ? ok() : fail(Error::Init, false);
}

bool getOutputVolume(uint32_t& leftRight)
{
    std::lock_guard lock(E().mutex());
    if (!E().initialised()) {
        return fail(Error::Init, false);
    }
    return E().output()->getVolume(leftRight) ? ok() : fail(Error::Unknown, false);
}

bool setOutputVolume(uint32_t leftRight)
{
    std::lock_guard lock(E().mutex());
    if (!E().initialised()) {
        return fail(Error::Init, false);
    }
    return E().output()->setVolume(leftRight) ? ok() : fail(Error::Unknown, false);
}

bool setProcessStreamsVolume(uint32_t leftRight)
{
    std::lock_guard lock(E().mutex());
    if (!E().initialised()) {
        return fail(Error::Init, false);
    }
    // The engine keeps the value before the output applies it. An output that cannot apply it
    // reports NotAvail.
    E().setOtherStreamsVolume(leftRight);
    return E().output()->setOtherStreamsVolume(leftRight) ? ok() : fail(Error::NotAvail, false);
}

} // namespace velmora::audio
