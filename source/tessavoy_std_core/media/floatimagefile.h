#pragma once

// A still file into the filters' working image, and the colour-space filter that the
// working colour profile adds to renders. Both read the preferences "WorkingColorProfile"
// and (loading) "ColorProfileBakeImport" anew at every call.
//
// Loading reads the file at 16 bits per channel. When baking is on, the working choice
// is not "Loaded Media Profile", the file carries a profile and the file's colour space
// differs from the working one, the pixels are converted from the file's profile to the
// display's and from there (unless the working space is the display's or there is no
// colour management) to the working profile. The samples then become floats on the
// 0..255 scale: v / 65535 × 255 exactly as v × (1/257), so 65535 and 8-bit 255 both give
// 255.0. Transparent pixels loaded into a 3-channel image come out over black.

#include "media/intimagefile.h"

class FloatImage;
class ImageModColorProfile;
class MediaInfo;

// False, the image left as it was and nothing written to out, when the file cannot be
// read (the still loader has shown its message, or reported it as notice asks). out,
// when given, must hold no property list yet; it then owns the file's.
bool loadFloatImageFromFile(const char* path, FloatImage& image, MediaInfo* out,
                            LoadFailureNotice notice = LoadFailureNotice::Shown);

// Whether loadFloatImageFromFile converts the pixels of a file with this media
// information (read from the file) to the working profile.
bool loadBakesWorkingProfile(const MediaInfo& info);

// The colour-space filter the working choice asks for, owned by the caller, or null for
// "No Color Management": the file's own profile for "Loaded Media Profile" ("None" when
// it has none), else the working colour space.
ImageModColorProfile* makeWorkingProfileFilter(const MediaInfo* info);
