#pragma once

#include "platform/failurereason.h"

#include <atomic>
#include <functional>

// The rows of a picture still being made, final from the top down: ready(wanted) waits
// until rows 0 .. wanted - 1 are final and returns how many are (at least wanted), or
// fewer than wanted once no more will come.
using RowsReady = std::function<int(int wanted)>;

// The reason a save of rows that stopped short gives.
inline constexpr const char* kPictureNotFinished = "the picture was not finished";

// Waits until all `rows` rows are final (at once without ready); false, with the reason,
// when they stopped short.
inline bool allRowsFinal(const RowsReady* ready, int rows)
{
    if (!ready || (*ready)(rows) >= rows)
        return true;
    setFailureReason(kPictureNotFinished);
    return false;
}

// The count behind a RowsReady: the thread that makes the rows publishes how many are
// final and ends the count when no more will come; other threads wait on it.
class RowCount
{
public:
    void publish(int rows)
    {
        count.store(rows, std::memory_order_release);
        count.notify_all();
    }
    void end()
    {
        count.fetch_or(kEnded, std::memory_order_release);
        count.notify_all();
    }
    int rows() const { return count.load(std::memory_order_acquire) & ~kEnded; }
    // Returns once rows 0 .. wanted - 1 are final or the count has ended: the rows final.
    int wait(int wanted) const
    {
        for (;;) {
            const int value = count.load(std::memory_order_acquire);
            const int final = value & ~kEnded;
            if (final >= wanted || (value & kEnded))
                return final;
            count.wait(value, std::memory_order_acquire);
        }
    }

private:
    static constexpr int kEnded = 1 << 30;
    std::atomic<int> count{0};
};
