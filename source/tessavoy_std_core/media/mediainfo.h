#pragma once

// MediaInfo: what the editor knows about a loaded photo or clip besides its pixels:
// the photo properties read from the file, its colour profile, its bit depth and the
// summary texts shown in the media-information dialog.
//
// Copies share the property list (the pointer is copied). Only the holder that calls
// freeProperties() frees it; the destructor leaves it alone.

#include "platform/propvalue.h"

#include <cstdint>
#include <string>
#include <vector>

// One photo property: its value and its property-system name ("System.Photo.FNumber").
struct PhotoProperty
{
    PropValue value;
    std::string name;
};

class MediaInfo
{
public:
    std::vector<PhotoProperty>* fPhotoProperties = nullptr;
    std::string fLabel;                // left empty by the still-image loader
    std::vector<std::uint8_t> fIccProfile;
    int fProfileKind = 0;              // 0 none, 1 embedded ICC, 2 display, 3 sRGB, 4 Adobe RGB, 5 Rec. 709
    int fBitDepth = 8;                 // bits per channel of the source: 8, 16 or 32
    int fExposureNumerator = 0;        // exposure time numerator / denominator
    int fExposureDenominator = 1;
    float fFNumber = 0.0f;
    std::string fDateTaken;            // "YYYY/MM/DD HH:MM:SS"
    std::string fCamera;               // manufacturer, a blank, model
    std::string fLocation;             // "48.85825 N 2.2945 E"

    // Clears every value, frees the list and sets the pointer to null.
    void freeProperties();
};
