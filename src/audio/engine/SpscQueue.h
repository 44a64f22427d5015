#pragma once
// A fixed-size single-producer single-consumer queue of small values. push() belongs to one
// thread, pop()/front() to one other thread; neither allocates, locks or waits.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmora::audio::engine {

template <typename T, size_t N> class SpscQueue
{
    static_assert((N & (N - 1)) == 0, "N must be a power of two");

public:
    // Producer. False when full (the value is dropped).
    bool push(const T& value)
    {
        const uint64_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= N) {
            return false;
        }
        items_[w & (N - 1)] = value;
        write_.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer.
    const T* front() const
    {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        return &items_[r & (N - 1)];
    }
    void pop()
    {
        read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

private:
    std::array<T, N> items_{};
    std::atomic<uint64_t> write_{0};
    std::atomic<uint64_t> read_{0};
};

} // namespace velmora::audio::engine
