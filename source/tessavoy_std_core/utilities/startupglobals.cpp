/*
 * Holds the process-wide locks, constants and font lists. Apart from the mutexes, each object is a
 * static inside its accessor, so it is built on the first call and does not depend on the
 * initialisation order of other files. The language guards only that construction; later changes
 * to the font lists need fontListLock.
 */
#include "utilities/startupglobals.h"

#include "platform/random.h"

std::mutex watermarkImageLock;
std::mutex overlayImageLock;
std::mutex lensFlareTextureLock;
std::mutex bokehTextureLock;
std::mutex borderPictureLock;
std::mutex fontListLock;

const GrowString& variationName()
{
    static const GrowString text("Variation");
    return text;
}

const GrowString& remixLabel()
{
    static const GrowString text("Remix");
    return text;
}

const GrowArray<float>& grainNoiseTable()
{
    static const GrowArray<float> table = [] {
        GrowArray<float> values;
        RandomSequence random(17);
        // The fixed seed makes the table the same in every run; a remainder of 537 is stored as
        // 0.537.
        for (int i = 0; i < kGrainNoiseTableSize; ++i)
            values.append(static_cast<float>(random.next() % 1000) * 0.001f);
        return values;
    }();
    return table;
}

const Curve& grainLuminanceCurve()
{
    static const Curve curve(GrowString("0 0 .1 1 .25 1 .5 1 .75 1 .95 1 1 0"));
    return curve;
}

const Curve& grainLuminanceCurveV3()
{
    // Differs from grainLuminanceCurve only in having .90 where that one has .95.
    static const Curve curve(GrowString("0 0 .1 1 .25 1 .5 1 .75 1 .90 1 1 0"));
    return curve;
}

std::vector<FontFaceRecord>& systemFontList()
{
    static std::vector<FontFaceRecord> list;
    return list;
}

GrowArray<GrowString>& systemFontNames()
{
    static GrowArray<GrowString> names;
    return names;
}

GrowArray<GrowString>& favoriteFontNames()
{
    static GrowArray<GrowString> names;
    return names;
}

GrowString& lastFontName()
{
    static GrowString name;
    return name;
}

void removeRecentFontName(const GrowString& name)
{
    // A reference to the shared list, so the removal is seen by all its users; a name not found
    // leaves it unchanged.
    GrowArray<GrowString>& names = favoriteFontNames();
    const int i = names.indexOf(name);
    if (i >= 0)
        names.removeAt(i);
}
