#pragma once

// The program's pseudo-random generator: a linear congruential generator with
// 15-bit results and one state per thread, first seed 1. The C library's rand()
// has another range and shared state, so the core never calls it.

constexpr int kRandomMax = 32767;

// Restarts the calling thread's sequence.
void seedRandom(unsigned int seed);

// Next value of the calling thread's sequence, 0..kRandomMax.
int nextRandom();
