#pragma once

// Curve: an editable curve on the unit square. Kernels never evaluate the spline;
// they read `table`, which every change of the points rebuilds at once, so it always
// holds exactly kCurveTableSize entries, entry i being y at x = i / 2047.

#include "utilities/growarray.h"
#include "utilities/growstring.h"

constexpr int kCurveTableSize = 2048;

struct CurvePoint
{
    float x = 0.0f;
    float y = 0.0f;
};

class Curve
{
public:
    GrowArray<float> table;       // kCurveTableSize entries after every rebuild
    GrowArray<CurvePoint> points; // stored order; the rebuild expects increasing x
    float hueOffset = 180.0f;     // degrees; not used by the rebuild
    bool cyclic = false;          // the right end continues into the left end (hue curves)

    // The diagonal through `count` evenly spaced interior points, plus (0, 0) and (1, 1).
    explicit Curve(int count);
    Curve(); // the identity (0, 0), (1, 1)
    // Points from a text of x y pairs, e.g. "0 0 .5 .5 1 1".
    explicit Curve(GrowString text);
    // Copies keep the table as it is; they do not rebuild.
    Curve(const Curve& other) = default;
    Curve& operator=(const Curve& other) = default;

    // Replaces every point by the pairs of the text, then rebuilds. Never fails: a token
    // that is not a number reads as 0, a lone last value is dropped, missing end points
    // are supplied, and the ends are pinned to x = 0 and x = 1.
    void setFromString(GrowString text);

    // The points as "x y " pairs with "%f", so the text ends with a space.
    GrowString toPointText() const;

    // Inserts a (0, 0) point at index; an interior one becomes its neighbours' midpoint.
    void insertPoint(int index);
    // Removes the point at index if there is one; rebuilds in every case.
    void removePoint(int index);
    // Stores p at index, extending the point list with (0, 0) points as needed.
    void setPoint(int index, CurvePoint p);

    // Same points and hue offset; `cyclic` and the table are not compared.
    bool operator==(const Curve& other) const;
    bool operator!=(const Curve& other) const { return !(*this == other); }

    // Rebuilds the table from the points (cubic B-spline subdivision, pinned ends).
    void smooth();

    // The table at x, linearly interpolated; x at or above 1 gives the last entry,
    // x not above 0 (NaN included) the first. Inline: kernels call it per sample.
    float lookup(float x) const
    {
        const float* t = table.items;
        if (x >= 1.0f)
            return t[kCurveTableSize - 1];
        if (!(x > 0.0f))
            return t[0];
        const float s = x * 2047.0f;
        const int i = static_cast<int>(s);
        return (s - static_cast<float>(i)) * t[i + 1] + (static_cast<float>(i + 1) - s) * t[i];
    }
};
