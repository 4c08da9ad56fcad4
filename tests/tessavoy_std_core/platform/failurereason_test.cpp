#include "platform/failurereason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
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

// The preferences are saved from a static's destructor, after the thread's own objects
// are gone; a failure there must neither crash nor report a stale reason.
TEST(FailureReason, RecordingDuringExitIsHarmless)
{
    EXPECT_EXIT(
        {
            struct SavesAtExit
            {
                ~SavesAtExit()
                {
                    setFailureReason(std::string(200, 'b'));
                    if (!failureReason().empty() || messageWithReason("Cannot save.") != "Cannot save.")
                        std::_Exit(3);
                    clearFailureReason();
                }
            };
            static SavesAtExit saver;
            setFailureReason(std::string(200, 'a')); // long enough to live on the heap
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
