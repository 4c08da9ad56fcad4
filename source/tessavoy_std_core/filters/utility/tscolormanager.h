#pragma once

// TSColorManager: the image's ICC profile, the display's ICC profile and the four
// Little CMS transforms between them (image to display and back, 8- and 16-bit packed
// RGB). A ready manager is read-only and shared by many render threads, which call
// cmsDoTransform on the same handles at once; a change of colour space makes a new
// manager instead of changing a shared one.
//
// The ready flag, the profile kind (the colour-space id) and the four transform
// handles live in the utilities' ColorTransformSet, so a manager is handed to the
// image buffers as it is.

#include "utilities/colortransformset.h"
#include "utilities/tsstring.h"

#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Colour-space ids, shared by the colour-space filter, the working-colour-space
// preference, the loaders and the savers.
constexpr int kColorSpaceNone = 0;
constexpr int kColorSpaceCustom = 1;   // the ICC bytes of a file
constexpr int kColorSpaceDisplay = 2;  // the display's own profile
constexpr int kColorSpaceSrgb = 3;
constexpr int kColorSpaceAdobeRgb = 4;
constexpr int kColorSpaceRec709 = 5;

// Inherited: ready, profileKind (a colour-space id, 0 after default construction),
// forward8 / forward16 (image to display, TYPE_RGB_8 / TYPE_RGB_16) and reverse8 /
// reverse16 (display to image). The manager owns the transforms.
class TSColorManager : public ColorTransformSet
{
public:
    std::vector<uint8_t> displayProfile; // empty when the display has none
    std::vector<uint8_t> imageProfile;   // empty for "None"

    TSColorManager();
    TSColorManager(const uint8_t* icc, size_t size); // a custom profile (type 1)
    ~TSColorManager();
    TSColorManager(const TSColorManager&) = delete;
    TSColorManager& operator=(const TSColorManager&) = delete;

    void setProfileType(int id);
    void setProfile(int type, const std::vector<uint8_t>& icc);

private:
    void releaseTransforms();
};

// The ICC bytes of a colour-space id; empty for ids without a profile.
std::vector<uint8_t> getColorSpaceIccProfile(int id);
// The display's profile: the monitor's own, else the built-in sRGB; empty only when
// the platform reports that there is no colour system at all.
std::vector<uint8_t> getDisplayIccProfile();
std::vector<uint8_t> getSrgbIccProfile();
std::vector<uint8_t> getAdobeRgbIccProfile();
std::vector<uint8_t> getRec709IccProfile();

// Appends the bytes of standard Base64 text (with "=" padding) to out. Decoding stops
// at the first "=" or at the first character outside the alphabet; the latter makes
// the result false.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& out);

// Decodes the text into a new temporary file (mode 0600, from makeTempFilePath) named
// for the extension and returns its path; "" when the file could not be created or
// written. The caller deletes the file.
TSString writeBase64ToTempFile(const std::string& text, const TSString& extension);
