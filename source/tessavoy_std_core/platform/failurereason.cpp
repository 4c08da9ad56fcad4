#include "platform/failurereason.h"

#include <cstring>

namespace {

// A thread's reason is destroyed before the program's statics, and the preferences are
// saved from a static's destructor at exit: after that point the thread records nothing
// and reads an empty reason, instead of writing into a freed string.
thread_local bool reasonGone = false;

struct ReasonSlot
{
    std::string text;
    ~ReasonSlot() { reasonGone = true; }
};

thread_local ReasonSlot slot;

std::string* liveReason()
{
    return reasonGone ? nullptr : &slot.text;
}

const std::string& noReason()
{
    static const std::string* const empty = new std::string();
    return *empty;
}

} // namespace

void setFailureReason(const std::string& text)
{
    if (std::string* reason = liveReason())
        *reason = text;
}

void setFailureReasonFromErrno(int error)
{
    if (error == 0)
        return;
    if (std::string* reason = liveReason())
        *reason = systemErrorText(error);
}

std::string systemErrorText(int error)
{
    char buffer[256];
    // The GNU form returns the text, which may or may not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

void clearFailureReason()
{
    if (std::string* reason = liveReason())
        reason->clear();
}

const std::string& failureReason()
{
    const std::string* reason = liveReason();
    return reason ? *reason : noReason();
}

std::string messageWithReason(const std::string& designed)
{
    const std::string& reason = failureReason();
    if (reason.empty())
        return designed;
    if (designed.empty())
        return reason;
    return designed + " (" + reason + ")";
}
