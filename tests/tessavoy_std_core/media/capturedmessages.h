#pragma once

// Collects what the still-image roads would show the user, for as long as it lives.

#include "media/multiimageloadersaver.h"

#include <string>
#include <vector>

inline std::vector<std::string> shownMessages;

inline void captureMessage(const char* title, const char* message)
{
    shownMessages.push_back(std::string(title) + ": " + message);
}

struct CapturedMessages
{
    CapturedMessages()
    {
        shownMessages.clear();
        setImageLoaderMessageHandler(captureMessage);
    }
    ~CapturedMessages() { setImageLoaderMessageHandler(nullptr); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    const std::vector<std::string>& shown() const { return shownMessages; }
};
