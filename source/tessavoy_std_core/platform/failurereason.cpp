#include "platform/failurereason.h"

#include <cstring>

namespace {

thread_local std::string reason;

} // namespace

void setFailureReason(const std::string& text)
{
    reason = text;
}

void setFailureReasonFromErrno(int error)
{
    if (error != 0)
        reason = systemErrorText(error);
}

std::string systemErrorText(int error)
{
    char buffer[256];
    // The GNU form returns the text, which may or may not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

void clearFailureReason()
{
    reason.clear();
}

const std::string& failureReason()
{
    return reason;
}

std::string messageWithReason(const std::string& designed)
{
    if (reason.empty())
        return designed;
    if (designed.empty())
        return reason;
    return designed + " (" + reason + ")";
}
