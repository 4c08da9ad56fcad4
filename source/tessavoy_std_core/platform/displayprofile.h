#pragma once

// The colour system's view of the primary display: the monitor's ICC profile as the
// X11 root window's "_ICC_PROFILE" property carries it (the convention colour
// managers on X11 use to publish the calibrated profile of the first screen).
//
// The environment variable TINDRALUX_DISPLAY_PROFILE overrides the lookup, so that
// tests never depend on the real screen: a file name makes that file the display's
// profile, "none" stands for a system without any colour service.

#include <cstdint>
#include <vector>

enum class DisplayProfileLookup {
    Found,        // bytes hold the monitor's profile
    NotFound,     // no monitor profile: the caller uses the standard profile
    NoColorSystem // not even a standard profile: no colour management at all
};

// Replaces bytes with the display's profile when one is found, else clears them.
// Never blocks when there is no display: the X server is asked only when DISPLAY is set.
DisplayProfileLookup readDisplayIccProfile(std::vector<uint8_t>& bytes);
