/*
 * Checks the figure for available memory and the verdict on whether a picture fits in it.
 * ScopedAvailableMemory puts a fixed figure in place of the system's until its scope ends, so the
 * cases give the same result on a machine of whatever size.
 */
#include "platform/memorybudget.h"

#include "platform/failurereason.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(MemoryBudget, TheSystemsFigureUnlessATestStandsInItsOwn)
{
    const std::uint64_t system = availableMemoryBytes();
    EXPECT_GT(system, std::uint64_t(0)) << "MemAvailable of /proc/meminfo";
    {
        const ScopedAvailableMemory figure(123456789);
        EXPECT_EQ(availableMemoryBytes(), 123456789u);
    }
    EXPECT_NE(availableMemoryBytes(), 123456789u);
    EXPECT_GT(availableMemoryBytes(), std::uint64_t(0));
}

TEST(MemoryBudget, APictureFitsOnlyInWhatIsAvailableLessTheMargin)
{
    struct Case
    {
        std::uint64_t available;
        std::uint64_t needed;
        const char* reason; // null: fits
    };
    // With the margin plus 1000000000 bytes available, exactly 1000000000 fit and one more does
    // not. Units are decimal: 5200000000 reads as 5.2 GB. The last row has less than the margin,
    // where an unsigned subtraction would wrap round.
    const Case cases[] = {
        {kMemoryMargin + 1000000000u, 1000000000u, nullptr},
        {kMemoryMargin + 1000000000u, 1000000001u, "Not enough memory to open this picture (needs 1.0 GB)."},
        {kMemoryMargin + 2000000000u, 5200000000u, "Not enough memory to open this picture (needs 5.2 GB)."},
        {kMemoryMargin + 100000000u, 850000000u, "Not enough memory to open this picture (needs 850 MB)."},
        {kMemoryMargin / 2, 1000000u, "Not enough memory to open this picture (needs 1 MB)."},
    };
    for (const Case& c : cases) {
        const ScopedAvailableMemory figure(c.available);
        // A reason left over from the previous case would otherwise be taken for this one's.
        clearFailureReason();
        EXPECT_EQ(pictureFitsInMemory(c.needed), c.reason == nullptr) << c.needed;
        EXPECT_EQ(failureReason(), c.reason ? c.reason : "") << c.needed;
    }
}
