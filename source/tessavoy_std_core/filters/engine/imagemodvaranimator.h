#pragma once

// Keyframe animators: each drives one setting of its filter through a looping list of
// keyframes, so the hover box can show the filter moving. An animator is owned by its
// filter and points at one of that filter's variables. It keeps no state between
// frames: applyAtFrame writes the value of its frame from scratch.
//
// Nothing here trusts its input: an empty keyframe list, a cycle shorter than two
// frames, a negative frame or a variable of another kind leave the value alone or fall
// back to the first keyframe, never outside a list.

#include "utilities/curve.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

class ImageModVariable;

class ImageModVarAnimator
{
public:
    virtual ~ImageModVarAnimator() = default;
    virtual void applyAtFrame(int frame) = 0;

protected:
    ImageModVarAnimator() = default;
    ImageModVarAnimator(const ImageModVarAnimator&) = delete;
    ImageModVarAnimator& operator=(const ImageModVarAnimator&) = delete;
};

// Keyframes are interpolated in single precision: the first keyframe falls on frame 0,
// the last on frame cycleFrames - 1, and frame cycleFrames starts the cycle over.

// Drives a Float value, a Curve's hue offset or a Choice's selected index.
class ImageModVarAnimatorFloat : public ImageModVarAnimator
{
public:
    GrowArray<float> keyframes;
    ImageModVariable* variable = nullptr; // not owned
    int cycleFrames = 0;

    // Keyframes are the numbers of the text; a Choice repeats its last keyframe once so
    // that every entry is held for the same share of the cycle.
    ImageModVarAnimatorFloat(ImageModVariable* variable, const GrowString& text, int cycleFrames);
    void applyAtFrame(int frame) override;
};

// Drives a Color value through hue (degrees), saturation, value and alpha (0..1) keys.
class ImageModVarAnimatorColorHSVA : public ImageModVarAnimator
{
public:
    GrowArray<float> hueKeys;
    GrowArray<float> saturationKeys;
    GrowArray<float> valueKeys;
    GrowArray<float> alphaKeys;
    ImageModVariable* variable = nullptr; // not owned
    int cycleFrames = 0;

    // The text is read four numbers at a time: hue, saturation, value, alpha.
    ImageModVarAnimatorColorHSVA(ImageModVariable* variable, const GrowString& text, int cycleFrames);
    void applyAtFrame(int frame) override;
};

// Drives the control points of a Curve value, each point with its own keyframes and cycle.
class ImageModVarAnimatorCurve : public ImageModVarAnimator
{
public:
    GrowArray<GrowArray<CurvePoint>> pointKeys; // one keyframe list per control point
    ImageModVariable* variable = nullptr; // not owned
    GrowArray<int> pointCycleFrames; // one cycle per control point

    // Each text holds x y pairs for one control point; a text without a pair is skipped.
    ImageModVarAnimatorCurve(
        ImageModVariable* variable, const GrowArray<GrowString>& texts, const GrowArray<int>& cycleFrames);
    void applyAtFrame(int frame) override;
};
