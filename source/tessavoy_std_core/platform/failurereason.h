#pragma once

// Why the last failed file, codec or media operation of this thread failed, as a short
// text for the user: "No space left on device", "Permission denied", "damaged JPEG
// data". It stands in for the system's last-error value. The place that detects a
// failure records its reason; the place that reports the failure appends it to the
// designed text with messageWithReason, so the reason needs no passing through the
// calls in between:
//
//     clearFailureReason();             // where an operation the user asked for starts
//     ...                               // a failure deep down: setFailureReasonFromErrno(errno)
//     show(messageWithReason("Cannot decode file."));  // "Cannot decode file. (Permission denied)"
//
// A reason is meaningful only right after a call has failed; successful calls may leave
// an older one in place.

#include <string>

void setFailureReason(const std::string& reason);
// The system's text for an errno value; 0 records nothing.
void setFailureReasonFromErrno(int error);
std::string systemErrorText(int error);
void clearFailureReason();
const std::string& failureReason();

// The designed text followed by " (reason)", or the designed text alone when there is no
// reason. An empty designed text gives the reason alone.
std::string messageWithReason(const std::string& designed);
