/*
 * WavOutput points the audio library's output at out.wav in a temporary folder through an
 * environment variable, then initialises the library and frees it on destruction only if that
 * succeeded. EndWatch::proc serves as an end-sync callback: it counts calls under a mutex, records
 * the wav file's size on the first call, and wakes waitFor, which blocks until a count is reached
 * or time runs out.
 */
#include "EngineTestSupport.h"

#include <QFileInfo>
#include <cstdlib>

namespace velmora::test {

WavOutput::WavOutput()
{
    wav_ = dir_.filePath("out.wav");
    const QByteArray value = "wav:" + wav_.toUtf8();
    ::setenv("VELMORA_AUDIO_OUTPUT", value.constData(), 1);
    ok_ = audio::init(-1, 44100);
}

WavOutput::~WavOutput()
{
    // Freeing is skipped when init failed, so the library is never freed without a successful
    // init.
    if (ok_) {
        audio::free();
    }
}

Pcm WavOutput::read() const
{
    Pcm pcm;
    readWav(wav_, pcm);
    return pcm;
}

void EndWatch::proc(audio::Handle, audio::Handle, uint32_t, void* user)
{
    auto* self = static_cast<EndWatch*>(user);
    std::lock_guard lock(self->mutex);
    // Only the first call sees count == 0, so the size is taken once. It is skipped when no wav
    // path was given.
    if (self->count++ == 0 && !self->wavPath.isEmpty()) {
        self->wavBytesAtFirst = QFileInfo(self->wavPath).size();
    }
    self->changed.notify_all();
}

bool EndWatch::waitFor(int n, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex);
    // The predicate covers spurious wakeups. The result is false if the timeout passes before
    // count reaches n.
    return changed.wait_for(lock, timeout, [&] { return count >= n; });
}

} // namespace velmora::test
