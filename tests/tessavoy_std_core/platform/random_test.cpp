/*
 * Pins the numbers nextRandom() gives after a seed, and that seeding one thread leaves a new
 * thread to start as if seeded with 1.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Random, SeededSequenceMatchesTheRuntimeGenerator)
{
    seedRandom(17);
    for (int expected : {94, 26602, 30017, 18297, 20363, 13015})
        EXPECT_EQ(nextRandom(), expected);
}

TEST(Random, EachThreadStartsFromSeedOne)
{
    seedRandom(1);
    const int first = nextRandom();
    seedRandom(17);
    nextRandom();
    int other = -1;
    std::thread([&] { other = nextRandom(); }).join();
    EXPECT_EQ(other, first);
    EXPECT_EQ(first, 41);
}
