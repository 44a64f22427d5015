// The null and wav outputs: one thread, paced by the wall clock, pulls from
// the Mixer as a sound card would, in 20 ms periods. The wav output writes each period to the file
// and then patches the header's sizes, so a reader sees a valid file at any moment.
//
// Threads: the output thread owns the file and the buffer; other threads only read
// played_ and the Mixer's gain. No locks.
#include "Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace velmora::audio::engine {

namespace {

using Clock = std::chrono::steady_clock;

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}

class ClockedOutput final : public Output
{
public:
    ClockedOutput(Mixer& mixer, int fd)
        : Output(mixer), fd_(fd), period_(mixer.rate() / 50), buffer_(size_t(period_ * 2))
    {
        if (fd_ >= 0) {
            writeHeader();
        }
        thread_ = std::thread([this] { run(); });
    }

    ~ClockedOutput() override
    {
        running_.store(false);
        thread_.join();
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int64_t playedFrames() const override { return played_.load(std::memory_order_acquire); }

private:
    void writeHeader()
    {
        uint8_t h[44] = {};
        std::memcpy(h, "RIFF", 4);
        put32(h + 4, 36);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 16);
        put16(h + 20, 1);
        put16(h + 22, 2);
        put32(h + 24, uint32_t(mixer_.rate()));
        put32(h + 28, uint32_t(mixer_.rate() * 4));
        put16(h + 32, 4);
        put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(h + 40, 0);
        writeAll(h, sizeof h, 0);
    }

    void writeAll(const void* data, size_t bytes, off_t at)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        while (bytes > 0) {
            const ssize_t n = ::pwrite(fd_, p, bytes, at);
            if (n <= 0) {
                return; // a full disk loses sound, never the process
            }
            p += n;
            bytes -= size_t(n);
            at += n;
        }
    }

    void writePeriod()
    {
        const size_t bytes = buffer_.size() * sizeof(int16_t);
        writeAll(buffer_.data(), bytes, off_t(44 + dataBytes_));
        dataBytes_ += bytes;
        uint8_t size[4];
        // Sizes stay valid past 4 GiB by saturating; readers then use the file's length.
        const uint64_t data = std::min<uint64_t>(dataBytes_, 0xFFFFFFFFu - 36);
        put32(size, uint32_t(data + 36));
        writeAll(size, 4, 4);
        put32(size, uint32_t(data));
        writeAll(size, 4, 40);
    }

    void run()
    {
        const auto period = std::chrono::microseconds(1000000LL * period_ / mixer_.rate());
        auto next = Clock::now();
        while (running_.load()) {
            if (fd_ >= 0) {
                // A file is listened to later: wait for a voice the update thread has not
                // caught up with (a loaded machine) rather than write a gap. A sound card
                // would glitch; the file stays faithful to the music. After 2 s, go on.
                const auto start = Clock::now();
                bool waited = false;
                while (!mixer_.ready(period_) && running_.load() &&
                       Clock::now() - start < std::chrono::seconds(2)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    waited = true;
                }
                if (waited) {
                    next = std::max(next, Clock::now());
                }
            }
            mixer_.mix(buffer_.data(), period_);
            if (fd_ >= 0) {
                writePeriod();
            }
            played_.fetch_add(period_, std::memory_order_release);
            next += period;
            // Late periods are made up at once, never skipped.
            std::this_thread::sleep_until(next);
        }
    }

    int fd_;
    int period_;
    std::vector<int16_t> buffer_;
    uint64_t dataBytes_ = 0;
    std::atomic<bool> running_{true};
    std::atomic<int64_t> played_{0};
    std::thread thread_;
};

} // namespace

std::unique_ptr<Output> openClockedOutput(Mixer& mixer, const std::string& wavPath, Error& error)
{
    int fd = -1;
    if (!wavPath.empty()) {
        fd = ::open(wavPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = Error::Driver;
            return nullptr;
        }
    }
    return std::make_unique<ClockedOutput>(mixer, fd);
}

} // namespace velmora::audio::engine
