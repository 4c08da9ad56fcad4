#pragma once

// Objects shared by the whole process: constant texts of the filters, the grain
// table and curves, the locks around pictures that all filters of a class share, and
// the font lists. Each is made on its first use, so a program that never asks for one
// (a test binary listing its tests, say) pays nothing; from then on it lives until the
// process ends. The constant ones are safe to read from any thread.

#include "utilities/curve.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <mutex>
#include <string>
#include <vector>

// "Variation": the name of a filter's random-variation setting, which remix redraws.
const GrowString& variationName();
// "Remix": the label that setting shows instead of its name.
const GrowString& remixLabel();

// 37003 values k × 0.001 (k whole, 0..999) drawn from the program's generator seeded
// with 17 on a sequence of its own; the legacy grain reads consecutive entries.
constexpr int kGrainNoiseTableSize = 37003;
const GrowArray<float>& grainNoiseTable();

// How much grain the grain filter adds at a luminance: none at black and white. The
// second is the one of filter version 3 and later.
const Curve& grainLuminanceCurve();
const Curve& grainLuminanceCurveV3();

// Held by the kernels of a filter class while they load or read the picture that
// every filter of that class shares.
extern std::mutex watermarkImageLock;
extern std::mutex overlayImageLock;
extern std::mutex lensFlareTextureLock;
extern std::mutex bokehTextureLock;
extern std::mutex borderPictureLock;

// One face of an installed font file.
struct FontFaceRecord
{
    std::string family;
    std::string style;
    std::string path;
};

// The font lists of the text overlay, empty until it fills them. Text overlays are
// cloned on render threads while the GUI thread commits fonts, so every reader and
// writer of the four holds fontListLock.
extern std::mutex fontListLock;
std::vector<FontFaceRecord>& systemFontList(); // every installed face, sorted
GrowArray<GrowString>& systemFontNames();      // their display names
GrowArray<GrowString>& favoriteFontNames();    // chosen recently, newest first, at most ten
GrowString& lastFontName();                    // chosen last; empty for none

// Removes the first entry equal to the name from favoriteFontNames; the caller holds
// fontListLock.
void removeRecentFontName(const GrowString& name);
