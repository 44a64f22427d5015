// Threads: see Voice.h. produce*() and producer* run on the update thread; mix() and
// consumer* on the output thread; the rest on any thread. Only seekMutex_ is ever locked,
// never by mix().
#include "Voice.h"

#include <algorithm>
#include <cmath>

namespace velmora::audio::engine {

namespace {

constexpr int64_t kChunk = 2048; // source frames per decoding step
// Two of the pulse output's quarter-second writes and a third's margin: an effect change does
// not wait for it (see remake()).
constexpr double kAheadSeconds = 0.75;
constexpr double kHistorySeconds = 1.1; // the level query looks back up to one second
// The producer tops a ring up only once this much is free, so each wake-up of the update
// thread does a worthwhile amount of work (about two a second); a quarter of a second is still
// queued then, a whole write of the pulse output and more than ten periods of the others.
constexpr double kRefillSeconds = 0.5;
// A seek that found the ring full of the old place's sound: how soon the producer looks again
// whether the output has skipped that sound (at its next block) to make room for the new.
constexpr double kSkipPollSeconds = 0.005;
// Made in the turn of a re-make: more than the longest output queue (the pulse output's half
// second, mixed again at once from the new sound) and the time it takes to get there, as far
// as the ring allows (kAheadSeconds behind the old sound).
constexpr double kRemakeSeconds = 0.8;
// The declick ramp: long enough that a cut wave does not click, short enough to be no audible
// fade.
constexpr double kRampSeconds = 0.005;

} // namespace

Voice::Voice(std::shared_ptr<Source> source, bool tempoStage, bool loop, int outRate)
    : source_(std::move(source)),
      tempo_(tempoStage ? std::make_unique<TempoStage>(source_->rate(), source_->channels())
                        : nullptr),
      resampler_(source_->rate(), source_->channels(), outRate),
      ring_(int64_t(kAheadSeconds * outRate), int64_t(kHistorySeconds * outRate)), loop_(loop),
      outRate_(outRate), lengthFrames_(source_->isPush() ? INT64_MAX : source_->lengthFrames()),
      rampFrames_(std::max(1, int(kRampSeconds * outRate)))
{
    consumerScratch_.resize(size_t(rampFrames_ * 2));
    consumerScratchNew_.resize(size_t(rampFrames_ * 2));
    producerIn_.resize(size_t(kChunk * source_->channels()));
    producerPending_.reserve(size_t(2 * 131072));
    producerFed_ = source_->decodePosition();
    heardFrame_.store(producerFed_);
    consumerMarker_ = {0, 0, ring_.writeIndex(), double(producerFed_), ratio()};
    consumerProgress_.position = producerFed_;
    consumerProgress_.atSince = producerFed_;
    progress_.store(consumerProgress_);
}

// --- control ------------------------------------------------------------------------------

void Voice::play()
{
    if (ended()) {
        requestSeek(0);
    }
    started_.store(true, std::memory_order_release);
    state_.store(int(ActiveState::Playing), std::memory_order_release);
}

void Voice::queueAfter(std::shared_ptr<Voice> gate)
{
    gateKeep_ = std::move(gate);
    gate_.store(gateKeep_.get(), std::memory_order_release);
}

void Voice::pause()
{
    state_.store(int(ActiveState::Paused), std::memory_order_release);
}

void Voice::stop()
{
    // The buffered sound is the continuation; keeping it makes a later play() seamless.
    state_.store(int(ActiveState::Stopped), std::memory_order_release);
}

void Voice::requestSeek(int64_t frame)
{
    std::lock_guard lock(seekMutex_);
    seekTarget_ = frame;
    seekRequest_.fetch_add(1, std::memory_order_acq_rel);
}

ActiveState Voice::active() const
{
    const auto state = ActiveState(state_.load(std::memory_order_acquire));
    if (state != ActiveState::Playing) {
        return state;
    }
    if (ended()) {
        return ActiveState::Stopped;
    }
    return consumerStalled_.load(std::memory_order_relaxed) ? ActiveState::Stalled
                                                            : ActiveState::Playing;
}

int64_t Voice::positionFrames(int64_t played) const
{
    std::lock_guard lock(seekMutex_);
    const uint32_t request = seekRequest_.load(std::memory_order_acquire);
    const MixProgress progress = progress_.load();
    if (request != progress.seek) {
        shownFrame_ = -1;
        return seekTarget_;
    }
    int64_t heard = progress.heard(played);
    if (played < 0) {
        return heard;
    }
    // The output's clock is set right now and then by a few frames either way: a position
    // shown stays until the sound has caught up with it.
    if (progress.following && shownFrame_ >= 0 && shownJumps_ == progress.jumps) {
        heard = std::max(heard, std::min(shownFrame_, progress.position));
    }
    shownFrame_ = heard;
    shownJumps_ = progress.jumps;
    return heard;
}

void Voice::setTempo(float percent, float pitch, float freq)
{
    // Settings that sound the same (the same values, or the file as it is either way) leave
    // the sound alone: a redo would cut it with a pair of ramps for nothing.
    const auto plain = [this](float t, float p, float f) {
        return t == 0.0f && p == 0.0f && (f == 0.0f || f == float(source_->rate()));
    };
    const float oldPercent = tempoPercent_.load();
    const float oldPitch = tempoPitch_.load();
    const float oldFreq = tempoFreq_.load();
    const bool same = (percent == oldPercent && pitch == oldPitch && freq == oldFreq) ||
                      (plain(percent, pitch, freq) && plain(oldPercent, oldPitch, oldFreq));
    tempoPercent_.store(percent);
    tempoPitch_.store(pitch);
    tempoFreq_.store(freq);
    tempoVersion_.fetch_add(1, std::memory_order_release);
    // What is buffered was made with the old settings: redo it from what is heard now, so the
    // change is heard at once.
    if (!same) {
        requestSeek(positionFrames());
    }
}

double Voice::ratio() const
{
    const double speed = tempo_ ? tempo_->speed() : 1.0;
    return speed * source_->rate() / outRate_;
}

// --- producer -----------------------------------------------------------------------------

bool Voice::wantsData() const
{
    if (!started_.load(std::memory_order_acquire)) {
        return false;
    }
    if (seekRequest_.load(std::memory_order_acquire) != producerSeen_ ||
        producerRemakeWaitNs() == 0) {
        return true;
    }
    const bool more =
        !producerFinished_.load(std::memory_order_relaxed) || !producerPending_.empty();
    return more && ring_.writable() > 0;
}

double Voice::secondsUntilWanted(double idle) const
{
    if (!started_.load(std::memory_order_acquire)) {
        return idle; // a control call wakes the update thread
    }
    // A re-make is made while paused too, so the play after it sounds new at once.
    const bool playing = state_.load(std::memory_order_relaxed) == int(ActiveState::Playing);
    double remake = idle;
    if (const int64_t wait = producerRemakeWaitNs(); wait >= 0) {
        remake = std::min(idle, double(wait) / 1e9);
    } else if (playing && remakeRequest_.load(std::memory_order_acquire) != producerRemakeSeen_ &&
               progress_.load().following && !queued() && !ended()) {
        remake = kSkipPollSeconds; // the last re-make is about to be taken up
    }
    if (!playing) {
        return remake; // a control call wakes the update thread
    }
    if (seekRequest_.load(std::memory_order_acquire) != producerSeen_) {
        return 0;
    }
    if ((producerFinished_.load(std::memory_order_relaxed) && producerPending_.empty()) ||
        producerStarved_.load(std::memory_order_relaxed)) {
        return remake; // a push of data wakes it
    }
    const auto refill = int64_t(kRefillSeconds * outRate_);
    if (consumerApplied_.load(std::memory_order_acquire) != producerSeen_ &&
        ring_.writeIndex() - flushAt_.load(std::memory_order_relaxed) < refill) {
        return kSkipPollSeconds;
    }
    // Top the ring up once kRefillSeconds are free, so each wake-up does a worthwhile amount.
    const int64_t missing = refill - ring_.writable();
    return std::min(remake, missing <= 0 ? 0 : double(missing) / outRate_);
}

void Voice::producerSeek(uint32_t request)
{
    int64_t target;
    {
        std::lock_guard lock(seekMutex_);
        target = seekTarget_;
    }
    if (!source_->seek(target)) {
        target = source_->decodePosition();
    }
    if (tempo_) {
        tempo_->clear();
    }
    resampler_.clear();
    producerPending_.clear();
    producerPendingAt_ = 0;
    producerFed_ = target;
    producerFinished_.store(false, std::memory_order_relaxed);
    producerDecodeEnd_ = false;
    producerEndTold_ = false;
    producerSeen_ = request;
    // Everything is made anew from here, with the effects as they are now.
    remakeFirstNs_.store(0, std::memory_order_relaxed);
    producerRemakeSeen_ = remakeRequest_.load(std::memory_order_acquire);
    markers_.push({request, producerRemakes_, ring_.writeIndex(), double(target), ratio()});
    // The old place's sound still queued is skipped by the consumer; the new place's goes
    // right behind it, in this turn (produce() publishes the seek once it is there).
    flushAt_.store(ring_.writeIndex(), std::memory_order_relaxed);
    ring_.flush();
    seekDoneFrame_.store(target, std::memory_order_relaxed);
}

void Voice::producerAppend(const float* stereo, int64_t frames, double sourceAtEnd)
{
    if (frames <= 0) {
        return;
    }
    const int64_t ringIndex =
        ring_.writeIndex() + int64_t(producerPending_.size() - producerPendingAt_) / 2;
    const double r = ratio();
    const double sourceAt = std::max(0.0, sourceAtEnd - double(frames) * r);
    markers_.push({producerSeen_, producerRemakes_, ringIndex, sourceAt, r});
    if (std::exchange(producerRemakeFresh_, false)) {
        // Through the stages, the first sound of a re-made stretch is heard a little before
        // the place it was decoded from (their delay).
        remakeFrom_.store(sourceAt, std::memory_order_relaxed);
    }
    producerPending_.insert(producerPending_.end(), stereo, stereo + frames * 2);
}

int64_t Voice::producerFlushPending(int64_t budget)
{
    const int64_t pending = int64_t(producerPending_.size() - producerPendingAt_) / 2;
    const int64_t n = std::min({pending, ring_.writable(), budget});
    if (n > 0) {
        ring_.write(producerPending_.data() + producerPendingAt_, n);
        producerPendingAt_ += size_t(n * 2);
    }
    if (producerPendingAt_ == producerPending_.size()) {
        producerPending_.clear();
        producerPendingAt_ = 0;
    }
    return n;
}

void Voice::producerEnd()
{
    // Drain the stages: their last samples belong to this pass.
    if (tempo_ && !tempo_->bypassed()) {
        const int64_t got = tempo_->process(nullptr, 0, true);
        const int64_t out = resampler_.process(tempo_->output(), got);
        producerAppend(resampler_.output(), out, double(producerFed_));
    }
    const int64_t endIndex =
        ring_.writeIndex() + int64_t(producerPending_.size() - producerPendingAt_) / 2;
    const bool again = loop_ || source_->loops();
    endMarks_.push({producerSeen_, producerRemakes_, endIndex, !again});
    if (again && source_->seek(0)) {
        producerFed_ = 0;
        if (tempo_) {
            tempo_->clear();
        }
        return;
    }
    // A re-made stretch decodes the end again: it is reported once.
    producerDecodeEnd_ = !producerEndTold_;
    producerEndTold_ = true;
    producerFinished_.store(true, std::memory_order_release);
}

int64_t Voice::produce(int64_t budget, int64_t played)
{
    const uint32_t request = seekRequest_.load(std::memory_order_acquire);
    if (request != producerSeen_) {
        producerSeek(request);
    }
    if (tempo_) {
        const uint32_t version = tempoVersion_.load(std::memory_order_acquire);
        if (version != producerTempoSeen_) {
            producerTempoSeen_ = version;
            tempo_->configure(tempoPercent_.load(), tempoPitch_.load(), tempoFreq_.load());
        }
    }
    const uint32_t remakes = producerRemakes_;
    if (producerRemakeWaitNs() == 0) {
        producerRemake(played);
    }
    if (producerRemakes_ != remakes) {
        // The output may mix its whole queue again from the new sound at once.
        budget = std::max(budget, int64_t(kRemakeSeconds * outRate_));
    }
    int64_t written = producerFlushPending(budget);
    while (written < budget && !producerFinished_.load(std::memory_order_relaxed) &&
           ring_.writable() > 0 && producerPending_.empty()) {
        if (tempo_ && tempo_->ready() > 0) {
            // The stretcher still holds output (slow tempo): hand that out first.
            const int64_t frames = tempo_->process(nullptr, 0, false);
            const int64_t out = resampler_.process(tempo_->output(), frames);
            producerAppend(resampler_.output(), out,
                           double(producerFed_) - tempo_->pendingSourceFrames() -
                               resampler_.pendingInputFrames() * tempo_->speed());
            written += producerFlushPending(budget - written);
            continue;
        }
        // At the neutral tempo, a stereo source at the output rate needs neither the tempo
        // stage nor the resampler: it is decoded no further ahead than the ring has room for
        // and goes straight in. Any other setting takes the full path from the next chunk on
        // (a tempo change re-makes the buffered sound anyway).
        const bool tempoNeutral = !tempo_ || tempo_->bypassed();
        const bool direct = tempoNeutral && resampler_.passesStereo();
        const int64_t want =
            direct ? std::min({kChunk, ring_.writable(), budget - written}) : kChunk;
        int64_t got = 0;
        const Source::ReadStatus status = source_->read(producerIn_.data(), want, got);
        producerStarved_.store(status == Source::ReadStatus::Starved, std::memory_order_relaxed);
        if (got > 0 && direct) {
            markers_.push({producerSeen_, producerRemakes_, ring_.writeIndex(),
                           double(producerFed_), ratio()});
            producerFed_ += got;
            ring_.write(producerIn_.data(), got);
            written += got;
        } else if (got > 0) {
            producerFed_ += got;
            const float* stage = producerIn_.data();
            int64_t frames = got;
            if (!tempoNeutral) {
                frames = tempo_->process(stage, got, false);
                stage = tempo_->output();
            }
            const int64_t out = resampler_.process(stage, frames);
            const double pending =
                (tempoNeutral ? 0.0 : tempo_->pendingSourceFrames()) +
                resampler_.pendingInputFrames() * (tempoNeutral ? 1.0 : tempo_->speed());
            producerAppend(resampler_.output(), out, double(producerFed_) - pending);
        }
        if (status == Source::ReadStatus::End) {
            producerEnd();
        }
        written += producerFlushPending(budget - written);
        if (status == Source::ReadStatus::Starved) {
            break;
        }
    }
    if (seekDone_.load(std::memory_order_relaxed) != producerSeen_) {
        seekDone_.store(producerSeen_, std::memory_order_release);
    }
    producerRemakeFresh_ = false;
    if (producerRemakes_ != remakes) {
        remakeDone_.store(producerRemakes_, std::memory_order_release);
    }
    return written;
}

// --- consumer -----------------------------------------------------------------------------

bool Voice::ready(int frames) const
{
    if (state_.load(std::memory_order_relaxed) != int(ActiveState::Playing) || ended() ||
        producerStarved_.load(std::memory_order_relaxed) ||
        release_.load(std::memory_order_relaxed)) {
        return true;
    }
    if (const Voice* gate = gate_.load(std::memory_order_acquire);
        gate && gate->endedAt_.load(std::memory_order_acquire) < 0) {
        return true; // not sounding yet; its ring is full long before it starts
    }
    if (seekRequest_.load(std::memory_order_acquire) != seekDone_.load(std::memory_order_acquire)) {
        return false;
    }
    // A seek not yet taken up counts the old sound it skips as well: the new sound was made
    // before the seek was published, and where none fitted, the skip makes room for it.
    return consumerAhead() >= frames || producerFinished_.load(std::memory_order_acquire);
}

bool Voice::sounding() const
{
    if (consumerAudible_) {
        return true;
    }
    if (release_.load(std::memory_order_acquire) ||
        state_.load(std::memory_order_acquire) != int(ActiveState::Playing)) {
        return false;
    }
    return seekRequest_.load(std::memory_order_acquire) !=
               consumerApplied_.load(std::memory_order_relaxed) ||
           !consumerDrained_.load(std::memory_order_relaxed);
}

int Voice::consumerFadeOut(float* stereo, int frames, float gain)
{
    const int64_t n =
        ring_.peek(consumerScratch_.data(), std::min<int64_t>(frames, int64_t(rampFrames_)));
    for (int64_t i = 0; i < n; ++i) {
        const float g = gain * rampGain(n - 1 - i, n);
        stereo[2 * i] += consumerScratch_[size_t(2 * i)] * g;
        stereo[2 * i + 1] += consumerScratch_[size_t(2 * i + 1)] * g;
    }
    return int(n);
}

void Voice::consumerFadeIn(float* stereo, int64_t frames, float gain)
{
    const int64_t n = ring_.peek(consumerScratch_.data(), frames);
    for (int64_t i = 0; i < n; ++i) {
        const float g = gain * rampGain(consumerFadeIn_ + i, rampFrames_);
        stereo[2 * i] += consumerScratch_[size_t(2 * i)] * g;
        stereo[2 * i + 1] += consumerScratch_[size_t(2 * i + 1)] * g;
    }
    ring_.skipTo(ring_.readIndex() + n);
    consumerFadeIn_ += n;
    if (consumerFadeIn_ >= rampFrames_) {
        consumerFadeIn_ = -1;
    }
}

int Voice::mix(float* stereo, int frames, int64_t outputFrame, int hold, bool remakeHere)
{
    const int64_t read = ring_.readIndex();
    const bool audible = consumerAudible_;
    const bool fading = consumerFadeIn_ >= 0;
    const uint32_t applied = consumerApplied_.load(std::memory_order_relaxed);
    const bool gated = gate_.load(std::memory_order_relaxed) != nullptr;
    const bool released = released_.load(std::memory_order_relaxed);
    const uint32_t marks = consumerMarks_;
    const uint32_t remake = consumerRemake_.load(std::memory_order_relaxed);
    consumerStarved_ = false;
    const int faded = mixBlock(stereo, frames, outputFrame, hold, remakeHere);
    const int64_t advanced = ring_.readIndex() - read;
    // Silent all through: nothing heard changed, whatever the voice did meanwhile (a seek
    // taken up, a fade-in waiting for sound); mixed again from earlier, it is still silent
    // or its new sound starts sooner. Sounding all through: the same sound read on.
    consumerSteady_ =
        (!audible && !consumerAudible_) ||
        (audible && consumerAudible_ && !fading && consumerFadeIn_ < 0 &&
         applied == consumerApplied_.load(std::memory_order_relaxed) &&
         gated == (gate_.load(std::memory_order_relaxed) != nullptr) &&
         released == released_.load(std::memory_order_relaxed) && marks == consumerMarks_ &&
         remake == consumerRemake_.load(std::memory_order_relaxed) && advanced == frames);
    consumerPublish();
    return faded;
}

void Voice::rewind(int64_t frames)
{
    if (!consumerAudible_ || frames <= 0) {
        return; // a silent voice read nothing
    }
    ring_.rewind(frames);
    consumerFollowMarker();
    consumerProgress_.mixedTo -= frames;
    consumerPublish();
}

int64_t Voice::available(int64_t limit) const
{
    if (state_.load(std::memory_order_relaxed) != int(ActiveState::Playing) || ended() ||
        producerStarved_.load(std::memory_order_relaxed) ||
        release_.load(std::memory_order_relaxed)) {
        return limit;
    }
    int64_t before = 0; // frames the voice this one is queued behind still plays first
    if (const Voice* gate = gate_.load(std::memory_order_acquire);
        gate && gate->endedAt_.load(std::memory_order_acquire) < 0) {
        if (!gate->producerFinished_.load(std::memory_order_acquire)) {
            return limit; // its end is not even decoded: this one is not needed yet
        }
        before = gate->consumerAhead();
    }
    const uint32_t request = seekRequest_.load(std::memory_order_acquire);
    int64_t ahead = consumerAhead();
    if (request != consumerApplied_.load(std::memory_order_relaxed)) {
        if (request != seekDone_.load(std::memory_order_acquire)) {
            return 0;
        }
        ahead = ring_.writeIndex() - flushAt_.load(std::memory_order_relaxed);
    }
    if (producerFinished_.load(std::memory_order_acquire)) {
        return limit;
    }
    return std::clamp<int64_t>(before + ahead, 0, limit);
}

void Voice::consumerPublish()
{
    consumerProgress_.position = heardFrame_.load(std::memory_order_relaxed);
    consumerProgress_.ratio = consumerMarker_.ratio;
    // Played to its natural end, the sound mixed last is still to be heard out.
    consumerProgress_.following =
        consumerAudible_ || (consumerDrained_.load(std::memory_order_relaxed) &&
                             state_.load(std::memory_order_relaxed) == int(ActiveState::Playing));
    progress_.store(consumerProgress_);
}

void Voice::consumerBeginStretch(int64_t at, uint32_t applied)
{
    consumerFollowMarkers(applied);
    consumerFollowMarker();
    consumerProgress_.since = at;
    consumerProgress_.atSince = heardFrame_.load(std::memory_order_relaxed);
}

void Voice::consumerFollowMarkers(uint32_t applied)
{
    const int64_t read = ring_.readIndex();
    for (const Marker* m = markers_.front(); m; m = markers_.front()) {
        if (m->generation != applied || remakeAge(m->remake) > 0) {
            markers_.pop();
            continue;
        }
        if (m->ringIndex > read || remakeAge(m->remake) < 0) {
            break; // not reached, or in a re-made stretch not taken up yet
        }
        consumerMarker_ = *m;
        markers_.pop();
    }
}

void Voice::consumerFollowMarker()
{
    if (consumerMarker_.generation != consumerApplied_.load(std::memory_order_relaxed)) {
        return;
    }
    const double at = consumerMarker_.sourceFrame +
                      double(ring_.readIndex() - consumerMarker_.ringIndex) * consumerMarker_.ratio;
    heardFrame_.store(std::clamp<int64_t>(int64_t(std::llround(at)), 0, lengthFrames_),
                      std::memory_order_release);
}

int Voice::mixBlock(float* stereo, int frames, int64_t outputFrame, int hold, bool remakeHere)
{
    const float gain = volume_.load(std::memory_order_relaxed);
    if (release_.load(std::memory_order_acquire)) {
        int faded = 0;
        if (consumerAudible_) {
            faded = consumerFadeOut(stereo, frames, gain);
            consumerAudible_ = false;
        }
        released_.store(true, std::memory_order_release);
        return faded;
    }
    // Queued behind another voice: silent until its last sample, then from the next frame on.
    if (const Voice* gate = gate_.load(std::memory_order_acquire)) {
        const int64_t endedAt = gate->endedAt_.load(std::memory_order_acquire);
        if (endedAt < 0 || endedAt >= outputFrame + frames) {
            return 0;
        }
        const int offset = int(std::max<int64_t>(0, endedAt - outputFrame));
        gate_.store(nullptr, std::memory_order_release);
        stereo += 2 * offset;
        frames -= offset;
        outputFrame += offset;
    }

    const bool playing = state_.load(std::memory_order_acquire) == int(ActiveState::Playing);
    int done = 0;
    const uint32_t request = seekRequest_.load(std::memory_order_acquire);
    uint32_t applied = consumerApplied_.load(std::memory_order_relaxed);
    if (request != applied) {
        // The old sound ramps out at once (also when stopped with the same call); the new one
        // ramps in once the producer has it.
        if (consumerAudible_) {
            done = consumerFadeOut(stereo, frames, gain);
        }
        consumerAudible_ = false;
        const uint32_t seekDone = seekDone_.load(std::memory_order_acquire);
        if (seekDone != request) {
            consumerStalled_.store(true, std::memory_order_relaxed);
            consumerStarved_ = playing;
            return 0; // the producer has not flushed yet: play nothing rather than old sound
        }
        ring_.skipTo(flushAt_.load(std::memory_order_relaxed));
        heardFrame_.store(seekDoneFrame_.load(std::memory_order_relaxed),
                          std::memory_order_release);
        endedAt_.store(-1, std::memory_order_release);
        consumerDrained_.store(false, std::memory_order_release);
        // The seek made everything anew: a re-made stretch not taken up is skipped with it.
        consumerRemake_.store(remakeDone_.load(std::memory_order_acquire),
                              std::memory_order_release);
        consumerApplied_.store(request, std::memory_order_release);
        applied = request;
        consumerProgress_.seek = request;
        ++consumerProgress_.jumps;
    }
    if (!playing || consumerDrained_.load(std::memory_order_relaxed)) {
        if (consumerAudible_) {
            consumerFadeOut(stereo + 2 * done, frames - done, gain);
            consumerAudible_ = false;
        }
        return 0;
    }
    if (!consumerAudible_) {
        // Sounding again in the middle of the track (resume, seek) ramps in; the track's own
        // start does not, and waits for a freed voice's ramp instead of sounding over it.
        consumerFadeIn_ = heardFrame_.load(std::memory_order_relaxed) > 0 ? 0 : -1;
        if (consumerFadeIn_ < 0 && hold > done) {
            if (hold >= frames) {
                return 0;
            }
            done = hold;
        }
    }
    // Reading starts (again) in this block: where, in output frames, is where its position
    // is heard from.
    bool fresh = !consumerAudible_;
    while (done < frames) {
        const EndMark* mark = endMarks_.front();
        if (mark && (mark->generation != applied || remakeAge(mark->remake) > 0)) {
            endMarks_.pop();
            continue;
        }
        if (mark && remakeAge(mark->remake) < 0) {
            mark = nullptr; // the re-made stretch's, not taken up yet
        }
        int64_t lead = INT64_MAX; // old sound before a re-made stretch is taken up
        if (remakeWaiting()) {
            consumerFollowMarkers(applied);
            lead = consumerRemakeLead(remakeHere);
            if (lead < 0) {
                if (const int n = consumerTakeUpRemake(stereo + 2 * done, frames - done, gain)) {
                    done += n;
                    consumerAudible_ = true;
                }
                continue;
            }
        }
        const int64_t read = ring_.readIndex();
        if (mark && mark->ringIndex <= read) {
            ++consumerMarks_;
            heardEnds_.push(outputFrame + done);
            const bool final = mark->final;
            endMarks_.pop();
            if (final) {
                // The track's own end: nothing to ramp, and a voice queued behind starts on
                // the next frame.
                endedAt_.store(outputFrame + done, std::memory_order_release);
                consumerDrained_.store(true, std::memory_order_release);
                consumerAudible_ = false;
                // Played out: a re-made stretch still waiting has nothing left to replace.
                consumerRemake_.store(remakeDone_.load(std::memory_order_acquire),
                                      std::memory_order_release);
                break;
            }
            fresh = true; // a loop: the position starts over
            ++consumerProgress_.jumps;
            continue;
        }
        int64_t n = std::min<int64_t>({frames - done, ring_.readable(), lead});
        if (mark) {
            n = std::min(n, mark->ringIndex - read);
        }
        if (n <= 0) {
            break;
        }
        if (fresh) {
            consumerBeginStretch(outputFrame + done, applied);
            fresh = false;
        }
        if (consumerFadeIn_ >= 0) {
            n = std::min(n, int64_t(rampFrames_) - consumerFadeIn_);
            consumerFadeIn(stereo + 2 * done, n, gain);
        } else {
            ring_.mixInto(stereo + 2 * done, n, gain);
        }
        done += int(n);
        consumerAudible_ = true;
    }
    consumerStalled_.store(done < frames && !ended(), std::memory_order_relaxed);
    consumerStarved_ = done < frames && !ended();

    consumerProgress_.mixedTo = outputFrame + done;
    // Follow the position markers up to the read index.
    consumerFollowMarkers(applied);
    consumerFollowMarker();
    return 0;
}

} // namespace velmora::audio::engine
