#include "platform/failurereason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(FailureReason, FollowsTheDesignedTextAndBelongsToItsThread)
{
    clearFailureReason();
    EXPECT_EQ(messageWithReason("Cannot decode file."), "Cannot decode file.");
    setFailureReasonFromErrno(EACCES);
    EXPECT_EQ(failureReason(), "Permission denied");
    EXPECT_EQ(messageWithReason("Cannot decode file."), "Cannot decode file. (Permission denied)");
    EXPECT_EQ(messageWithReason(""), "Permission denied");
    setFailureReasonFromErrno(0); // no error: the reason stays
    EXPECT_EQ(failureReason(), "Permission denied");

    std::thread other([] {
        EXPECT_EQ(failureReason(), "");
        setFailureReason("damaged JPEG data");
    });
    other.join();
    EXPECT_EQ(failureReason(), "Permission denied");
    clearFailureReason();
    EXPECT_EQ(failureReason(), "");
}
