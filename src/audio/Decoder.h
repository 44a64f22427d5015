#pragma once
// The boundary between the audio library and the decoding libraries (FFmpeg, libopenmpt,
// FluidSynth). A decoder turns one file into 16-bit interleaved PCM at the file's own rate
// and channel count. It is not thread-safe: after open, one thread at a time uses it (the
// update thread while a channel plays, or the caller of a synchronous scan).

#include <cstdint>
#include <memory>
#include <string>

namespace velmora::audio {

// The library's numeric error codes; callers show these numbers to the user.
enum class Error : int
{
    Ok = 0,
    Memory = 1,   // out of memory
    FileOpen = 2, // the file cannot be opened or read
    Handle = 5,   // the handle is not a live object of the right kind
    Position = 7, // the position is out of range
    Init = 8,     // the output has not been initialised
    Start = 9,    // the output could not be started
    NotAvail = 37,
    Illegal = 20, // an illegal parameter
    Format = 41,  // not a format this decoder understands
    Codec = 44,   // the codec is not available or not supported
    Ended = 45,   // the channel has ended
    Driver = 3,   // no output could be started (sound server unreachable)
    Already = 14, // the output is already initialised
    Device = 23,  // no such output device
    NoPlay = 24,  // the channel is not playing
    Decode = 38,  // the channel is (or is not) a decoding channel, as the call needs
    Unknown = -1,
};

// Which decoder a file goes to; chosen by extension the way the player chooses its
// creation call, so a file never silently goes to a decoder of another family.
enum class DecoderFamily
{
    General, // mp3 mp2 mp1 mp4 aac m4a aiff wav
    Flac,
    WavPack,
    Wma,
    Opus, // .ogg and .opus: Opus, and Vorbis in .ogg
    WebM,
    Module, // mod s3m (libopenmpt)
    Midi,   // mid midi (FluidSynth)
};

struct DecoderOptions
{
    // Rate for synthesised formats (modules, MIDI); files with their own rate ignore it.
    int synthRate = 44100;
    bool ramping = true;       // modules: volume ramping against clicks
    std::string soundFontPath; // MIDI: the SoundFont to render with
};

class Decoder
{
public:
    virtual ~Decoder() = default;

    virtual int rate() const = 0;     // frames per second, > 0
    virtual int channels() const = 0; // 1..8
    // Total length in frames; exact for every family (MIDI and modules included).
    virtual int64_t lengthFrames() const = 0;
    // Decodes up to `frames` frames into `out` (frames * channels() samples). Returns the
    // number of frames written; 0 only at the end of the file. Blocks on file I/O.
    virtual int64_t read(int16_t* out, int64_t frames) = 0;
    // Positions the decoder so the next read starts exactly at `frame`.
    virtual bool seek(int64_t frame) = 0;
};

struct OpenResult
{
    std::unique_ptr<Decoder> decoder; // null on failure
    Error error = Error::Ok;
};

// Opens `path` (UTF-8) with the decoder of `family`. Thread-safe; blocks on file I/O.
OpenResult openDecoder(const std::string& path, DecoderFamily family,
                       const DecoderOptions& options = {});

// Readies, on a thread of its own, what opening a file of `family` with `options` would
// otherwise load on the opening thread: a MIDI file's synthesizer and SoundFont, or FFmpeg's
// decoding libraries for the families FFmpeg serves. Returns at once; does nothing for modules
// or when it is ready already. Thread-safe.
void prepareDecoder(DecoderFamily family, const DecoderOptions& options = {});

// The family for a file name by its extension (case-insensitive), as the player chooses.
DecoderFamily familyForPath(const std::string& path);

// Tag text in the player's tag-format language (%TRCK, %TITL, %ARTI, %ALBM, %GNRE, %YEAR,
// %CMNT, read with TagLib). Unknown or absent tags give empty text. Thread-safe.
std::string readTags(const std::string& path, const std::string& format);

} // namespace velmora::audio
