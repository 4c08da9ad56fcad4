/*
 * Plays looping keyframes into a filter setting. The constructors parse texts into key lists;
 * applyAtFrame then maps a frame to a position between two keys, blends them linearly and writes
 * the result into the variable. The three animators share keyPosition and interpolate and differ
 * in what they write. The variable's kind is checked on each call, so a value replaced in the
 * meantime is not written through an old pointer.
 */
#include "filters/engine/imagemodvaranimator.h"

#include "filters/engine/imagemodvariable.h"
#include "utilities/colormath.h"
#include "utilities/sampleconvert.h"
#include "utilities/tokenscanner.h"

#include <cmath>

namespace {

// Where a frame falls between two keyframes: t runs over 0 .. count - 1 in a cycle.
struct KeyPosition
{
    float t = 0.0f;
    float lo = 0.0f;
    float hi = 0.0f;
};

// False when there is no keyframe. A cycle shorter than two frames would divide by
// zero and stays on the first keyframe.
bool keyPosition(int frame, int cycleFrames, int count, KeyPosition& p)
{
    if (count <= 0)
        return false;
    p = KeyPosition();
    if (cycleFrames < 2)
        return true;
    // The remainder takes the sign of the frame, so it is shifted back into the cycle: frame -1 of
    // a 10-frame cycle gives -1 and becomes 9.
    int inCycle = frame % cycleFrames;
    if (inCycle < 0)
        inCycle += cycleFrames;
    // Dividing by cycleFrames - 1 puts the last key exactly on the last frame. With 3 keys and 11
    // frames, frame 7 gives 7 / 10 * 2 = 1.4, between keys 1 and 2.
    p.t = static_cast<float>(inCycle) / static_cast<float>(cycleFrames - 1) * static_cast<float>(count - 1);
    p.lo = std::floor(p.t);
    p.hi = std::ceil(p.t);
    return true;
}

// key(i) gives keyframe i; the indexes stay inside 0 .. count - 1 by construction.
template <typename Key> float interpolate(const KeyPosition& p, int count, const Key& key)
{
    const int lo = clampToIndex(p.lo, count);
    const int hi = clampToIndex(p.hi, count);
    // On a whole position floor and ceil agree and both blend factors below would be 0, giving 0
    // instead of the key.
    if (lo == hi)
        return key(lo);
    // The nearer key weighs more: position 1.4 takes 0.4 of key 2 and 0.6 of key 1.
    return (p.t - p.lo) * key(hi) + (p.hi - p.t) * key(lo);
}

float interpolate(const KeyPosition& p, const GrowArray<float>& keys)
{
    return interpolate(p, keys.count, [&](int i) { return keys[i]; });
}

// Every number of a text, an empty or non-numeric token reading as 0.
GrowArray<float> numbersOf(const GrowString& text)
{
    GrowArray<float> numbers;
    for (TokenScanner tokens(text); !tokens.atEnd();)
        numbers.append(static_cast<float>(TokenScanner::numberOf(tokens.take())));
    return numbers;
}

} // namespace

// For a Choice, keys 0 1 2 become 0 1 2 2, so entry 2 is held over a whole interval instead of
// only on the final frame.
ImageModVarAnimatorFloat::ImageModVarAnimatorFloat(ImageModVariable* variable, const GrowString& text, int cycleFrames)
    : keyframes(numbersOf(text))
    , variable(variable)
    , cycleFrames(cycleFrames)
{
    // Truncating the position selects each entry for an equal share only when the last
    // entry has a keyframe interval of its own.
    if (variable && variable->choiceData())
        keyframes.append(keyframes.last());
}

void ImageModVarAnimatorFloat::applyAtFrame(int frame)
{
    KeyPosition p;
    if (!variable || !keyPosition(frame, cycleFrames, keyframes.count, p))
        return;
    const float v = interpolate(p, keyframes);
    // A Choice without entries passes a count of 1, so the index is still clamped against a
    // non-empty range.
    if (ImageModVariableDataFloat* f = variable->floatData())
        f->value = v;
    else if (Curve* curve = variable->curve())
        curve->hueOffset = v; // takes no part in the table
    else if (ImageModVariableDataChoice* choice = variable->choiceData())
        choice->selectClamped(clampToIndex(v, choice->entryCount() > 0 ? choice->entryCount() : 1));
}

ImageModVarAnimatorColorHSVA::ImageModVarAnimatorColorHSVA(
    ImageModVariable* variable, const GrowString& text, int cycleFrames)
    : variable(variable)
    , cycleFrames(cycleFrames)
{
    for (TokenScanner tokens(text); !tokens.atEnd();) {
        // Each round appends one number to all four lists, which keeps them equally long even when
        // the text stops in the middle of a group.
        GrowArray<float>* lists[4] = { &hueKeys, &saturationKeys, &valueKeys, &alphaKeys };
        for (GrowArray<float>* list : lists)
            list->append(static_cast<float>(TokenScanner::numberOf(tokens.take())));
    }
}

void ImageModVarAnimatorColorHSVA::applyAtFrame(int frame)
{
    ImageModVariableDataColor* color = variable ? variable->colorData() : nullptr;
    const int n = hueKeys.count;
    KeyPosition p;
    // The hue count sets the index range for all four lists, so a shorter list must be refused
    // before anything is read from it. keyPosition comes last and fills p only once these checks
    // pass.
    if (!color || saturationKeys.count < n || valueKeys.count < n || alphaKeys.count < n
        || !keyPosition(frame, cycleFrames, n, p))
        return;
    // The components are blended as hue, saturation and value, and converted afterwards. Hue is
    // blended as a plain number: halfway from 350 to 10 is 180.
    const auto at = [&](const GrowArray<float>& keys) { return interpolate(p, n, [&](int i) { return keys[i]; }); };
    float rgb[3];
    hsvToRgb(rgb, at(hueKeys), at(saturationKeys), at(valueKeys));
    color->red = rgb[0];
    color->green = rgb[1];
    color->blue = rgb[2];
    // Alpha keys run 0..1 but the colour's alpha is stored on a 0..255 scale, so a key of 0.5
    // becomes 127.5.
    color->alpha = at(alphaKeys) * 255.0f;
}

ImageModVarAnimatorCurve::ImageModVarAnimatorCurve(
    ImageModVariable* variable, const GrowArray<GrowString>& texts, const GrowArray<int>& cycleFrames)
    : variable(variable)
    , pointCycleFrames(cycleFrames)
{
    for (const GrowString& text : texts) {
        const GrowArray<float> numbers = numbersOf(text);
        GrowArray<CurvePoint> keys;
        // An unpaired last number is dropped: five numbers make two points.
        for (int i = 0; i + 1 < numbers.count; i += 2)
            keys.append(CurvePoint { numbers[i], numbers[i + 1] });
        if (keys.count > 0)
            pointKeys.append(keys);
    }
}

void ImageModVarAnimatorCurve::applyAtFrame(int frame)
{
    Curve* curve = variable ? variable->curve() : nullptr;
    if (!curve)
        return;
    // Every key list needs a point to write to, or the indexing below would run past the curve.
    // Points beyond the key lists keep their positions.
    while (curve->points.count < pointKeys.count)
        curve->insertPoint(0);
    for (int i = 0; i < pointKeys.count && i < pointCycleFrames.count; ++i) {
        const GrowArray<CurvePoint>& keys = pointKeys[i];
        KeyPosition p;
        if (!keyPosition(frame, pointCycleFrames[i], keys.count, p))
            continue;
        curve->points[i].x = interpolate(p, keys.count, [&](int k) { return keys[k].x; });
        curve->points[i].y = interpolate(p, keys.count, [&](int k) { return keys[k].y; });
    }
    // The curve's table still reflects the old points, so it is rebuilt once after all of them
    // have moved.
    curve->smooth();
}
