// Curve point texts come from filter documents and archives, so any bytes must give a
// curve with its end points pinned and a complete table, in both smoothing modes.

#include "utilities/curve.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void checkCurve(const Curve& c)
{
    if (c.table.count != kCurveTableSize || c.points.count < 2)
        __builtin_trap();
    if (c.points[0].x != 0.0f || c.points[c.points.count - 1].x != 1.0f)
        __builtin_trap();
    for (float x : {-1.0f, 0.0f, 0.3f, 0.9999999f, 1.0f, NAN, INFINITY})
        c.lookup(x);
}

// Six decimals are exact enough to read back the same text for small values.
bool writesStably(const Curve& c)
{
    for (const CurvePoint& p : c.points)
        if (!(std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 1.0f))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    Curve curve{GrowString(text.c_str())};
    checkCurve(curve);

    Curve cyclic(curve);
    cyclic.cyclic = true;
    cyclic.smooth();
    if (cyclic.table.count != kCurveTableSize)
        __builtin_trap();

    const GrowString written = curve.toPointText();
    Curve back(written);
    checkCurve(back);
    if (back.points.count != curve.points.count)
        __builtin_trap();
    if (writesStably(curve) && !(back.toPointText() == written))
        __builtin_trap();
    return 0;
}
