#pragma once

#include <lcms2.h>

// The four display transforms of one colour profile, as the image buffers use them.
// The colour manager of the filters owns the transforms; the buffers only read this
// record, so the utilities never depend on the filter code.
//
// Transforms work on packed RGB pixels (three samples each): the forward ones from
// the image profile to the display profile, the reverse ones back.
struct ColorTransformSet
{
    bool ready = false;   // true only when all four transforms exist
    int profileKind = 0;  // 0 none, 1 custom ICC, 2 the display's own, 3 sRGB, 4 Adobe RGB (1998), 5 Rec. 709
    cmsHTRANSFORM forward8 = nullptr;
    cmsHTRANSFORM forward16 = nullptr;
    cmsHTRANSFORM reverse8 = nullptr;
    cmsHTRANSFORM reverse16 = nullptr;

    // Whether pixels must go through the transforms at all: the display's own
    // profile and "no colour management" leave them as they are.
    bool convertsPixels() const { return ready && profileKind != 0 && profileKind != 2; }
};
