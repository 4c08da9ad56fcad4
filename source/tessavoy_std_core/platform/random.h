#pragma once

// The program's pseudo-random generator: a linear congruential generator with
// 15-bit results and one state per thread, first seed 1. The C library's rand()
// has another range and shared state, so the core never calls it.

constexpr int kRandomMax = 32767;

// Restarts the calling thread's sequence.
void seedRandom(unsigned int seed);

// Next value of the calling thread's sequence, 0..kRandomMax.
int nextRandom();

// The same generator on a state of its own, for tables that must come out the same
// whatever else the thread has drawn.
class RandomSequence
{
public:
    explicit RandomSequence(unsigned int seed) : state(seed) { }
    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }

private:
    unsigned int state;
};
