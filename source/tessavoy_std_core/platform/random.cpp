/*
 * Each thread seeds and draws from its own generator state.
 */
#include "platform/random.h"

namespace {
thread_local RandomSequence sequence(1);
}

void seedRandom(unsigned int seed)
{
    sequence = RandomSequence(seed);
}

int nextRandom()
{
    return sequence.next();
}
