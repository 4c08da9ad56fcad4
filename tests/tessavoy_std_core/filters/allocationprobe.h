#pragma once

// Replaces the test program's global allocation functions to watch the allocations of
// one thread: how many there were while a Probe lives, how many were picture-sized,
// and, when asked, makes the picture-sized ones fail as a full memory would. Include it
// from one source file of a test program only (it defines operator new).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace allocationprobe {

struct State
{
    bool armed = false;
    bool failLarge = false;
    std::size_t largeBytes = SIZE_MAX;
    int count = 0;
    int large = 0;
};

inline State& state()
{
    thread_local State s;
    return s;
}

// Watches this thread's allocations of its lifetime; those of at least largeBytes
// count as picture-sized, and fail when failLarge.
class Probe
{
public:
    explicit Probe(std::size_t largeBytes, bool failLarge = false)
    {
        state() = State{true, failLarge, largeBytes, 0, 0};
    }
    ~Probe() { state().armed = false; }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    int count() const { return state().count; }
    int large() const { return state().large; }
};

} // namespace allocationprobe

void* operator new(std::size_t size)
{
    allocationprobe::State& s = allocationprobe::state();
    if (s.armed) {
        ++s.count;
        if (size >= s.largeBytes) {
            ++s.large;
            if (s.failLarge)
                throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
