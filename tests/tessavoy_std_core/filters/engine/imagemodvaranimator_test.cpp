/*
 * Tests the animators that write keyframed values into a setting for a given frame number. Each
 * parses its keyframes from text when it is built; applyAtFrame then wraps the frame into the
 * cycle, interpolates between neighbouring keyframes and stores the result in the variable it was
 * given. The first frame of a cycle lands on the first keyframe and the last frame on the last
 * one. A variable of a kind that an animator cannot drive is left unchanged.
 */
#include "filters/engine/imagemodvaranimator.h"
#include "filters/engine/imagemodvariable.h"

#include <gtest/gtest.h>

namespace {

GrowArray<GrowString> entries(int n)
{
    GrowArray<GrowString> list;
    for (int i = 0; i < n; ++i)
        list.append(GrowString(i));
    return list;
}

ImageModVariable floatVariable(float value)
{
    ImageModVariable v("Amount");
    v.setFloat(value, 0.0f, 2.0f, true, true);
    return v;
}

TEST(FloatAnimator, LoopsThroughItsKeyframes)
{
    ImageModVariable v = floatVariable(1.0f);
    ImageModVarAnimatorFloat a(&v, "1.8 .2 1.8", 60);
    ASSERT_EQ(a.keyframes.count, 3);
    struct Case
    {
        int frame;
        float value;
    };
    // Frame 29 sits at t = 58/59 between the first two keyframes.
    const Case cases[] = { { 0, 1.8f }, { 29, 0.22711864f }, { 59, 1.8f }, { 60, 1.8f }, { 89, 0.22711864f } };
    // With t = (frame % 60) * 2 / 59, frame 29 gives 1.8 - 1.6 * 58 / 59 = 0.2271, and frame 89
    // wraps to the same place.
    for (const Case& c : cases) {
        a.applyAtFrame(c.frame);
        EXPECT_NEAR(v.floatValue(), c.value, 1e-6f) << c.frame;
    }
    a.applyAtFrame(59);
    EXPECT_EQ(v.floatValue(), 1.8f); // t = 2 exactly: the last keyframe itself
}

TEST(FloatAnimator, StepsAChoiceThroughEveryEntry)
{
    ImageModVariable v("Method");
    v.setChoice(entries(4), 0);
    ImageModVarAnimatorFloat a(&v, "0 1 2 3", 240);
    // The repeat gives the last entry a full share of the cycle: t = frame * 4 / 239, so frame 59
    // is at 0.99 and truncates to 0, while frame 60 is at 1.004 and gives 1. With 4 keyframes
    // entry 3 would show on frame 239 alone.
    ASSERT_EQ(a.keyframes.count, 5); // the last keyframe repeated
    struct Case
    {
        int frame;
        int index;
    };
    const Case cases[]
        = { { 0, 0 }, { 59, 0 }, { 60, 1 }, { 119, 1 }, { 120, 2 }, { 179, 2 }, { 180, 3 }, { 239, 3 }, { 240, 0 } };
    for (const Case& c : cases) {
        a.applyAtFrame(c.frame);
        EXPECT_EQ(v.choiceIndex(), c.index) << c.frame;
    }
}

TEST(FloatAnimator, DrivesACurvesHueOffset)
{
    ImageModVariable v("Hue");
    v.ensureCurve();
    const float before = v.curve()->table[700];
    ImageModVarAnimatorFloat a(&v, "0 360", 11);
    // Frame 5 of 11 is at 5 / 10, halfway from 0 to 360.
    a.applyAtFrame(5);
    EXPECT_EQ(v.curve()->hueOffset, 180.0f);
    EXPECT_EQ(v.curve()->table[700], before);
}

TEST(FloatAnimator, UnexpectedInputLeavesTheValueSafe)
{
    struct Case
    {
        const char* what;
        const char* keys;
        int cycle;
        int frame;
        float value; // expected Float afterwards (it starts at 1)
    };
    // A cycle of one frame or fewer has no span to divide by and holds the first keyframe. Frame
    // -1 in a cycle of 4 wraps to frame 3, the last one. A word reads as 0.
    const Case cases[] = {
        { "empty keyframe text", "", 60, 10, 1.0f },
        { "cycle of one frame", "0.5 1.5", 1, 7, 0.5f },
        { "cycle of no frames", "0.5 1.5", 0, 7, 0.5f },
        { "negative cycle", "0.5 1.5", -4, 7, 0.5f },
        { "negative frame", "0 1.5", 4, -1, 1.5f },
        { "one keyframe", "0.25", 30, 17, 0.25f },
        { "word as keyframe", "abc 2", 2, 0, 0.0f },
    };
    for (const Case& c : cases) {
        ImageModVariable v = floatVariable(1.0f);
        ImageModVarAnimatorFloat a(&v, c.keys, c.cycle);
        a.applyAtFrame(c.frame);
        EXPECT_EQ(v.floatValue(), c.value) << c.what;
    }

    // Kinds it cannot drive stay as they are.
    ImageModVariable color("Colour");
    color.setColorValue(1, 2, 3, 4);
    ImageModVarAnimatorFloat onColor(&color, "7 8", 10);
    onColor.applyAtFrame(3);
    EXPECT_EQ(color.colorValue().r, 1.0f);

    ImageModVariable empty("Nothing");
    ImageModVarAnimatorFloat onEmpty(&empty, "7 8", 10);
    onEmpty.applyAtFrame(3);
    EXPECT_EQ(empty.value, nullptr);

    ImageModVarAnimatorFloat noVariable(nullptr, "7 8", 10);
    // There is no value to compare here; the call must simply return without touching the null
    // variable.
    noVariable.applyAtFrame(3);

    // A Choice index stays inside its list whatever the keyframes say.
    ImageModVariable choice("Method");
    choice.setChoice(entries(3), 0);
    // Frame 0 asks for -4 and is raised to 0, frame 1 asks for 9 and is lowered to 2, the last of
    // three entries.
    ImageModVarAnimatorFloat wide(&choice, "-4 9", 2);
    wide.applyAtFrame(0);
    EXPECT_EQ(choice.choiceIndex(), 0);
    wide.applyAtFrame(1);
    EXPECT_EQ(choice.choiceIndex(), 2);
}

TEST(ColorAnimator, InterpolatesHueSaturationValueAndAlpha)
{
    ImageModVariable v("Colour");
    v.setColorValue(0, 0, 0, 255);
    // Keyframes come in groups of four: hue in degrees, then saturation, value and alpha from 0 to
    // 1. Alpha is just scaled by 255, so .5 becomes 127.5 and is compared exactly; the colour
    // passes through the hue conversion and needs a tolerance.
    ImageModVarAnimatorColorHSVA a(&v, "120 1 1 .5  240 1 1 1", 20);
    ASSERT_EQ(a.hueKeys.count, 2);
    a.applyAtFrame(0);
    const ColorRGBA green = v.colorValue();
    EXPECT_NEAR(green.r, 0.0f, 1e-3f);
    EXPECT_NEAR(green.g, 255.0f, 1e-3f);
    EXPECT_NEAR(green.b, 0.0f, 1e-3f);
    EXPECT_EQ(green.a, 127.5f);
    a.applyAtFrame(19);
    EXPECT_NEAR(v.colorValue().b, 255.0f, 1e-3f);
    EXPECT_EQ(v.colorValue().a, 255.0f);

    // Not a Color: nothing happens.
    ImageModVariable f = floatVariable(0.5f);
    ImageModVarAnimatorColorHSVA onFloat(&f, "120 1 1 .5", 20);
    onFloat.applyAtFrame(3);
    EXPECT_EQ(f.floatValue(), 0.5f);
    ImageModVarAnimatorColorHSVA noKeys(&v, "", 20);
    noKeys.applyAtFrame(3);
    EXPECT_EQ(v.colorValue().a, 255.0f);
}

TEST(CurveAnimator, MovesEachControlPointOnItsOwnCycle)
{
    ImageModVariable v("Curve");
    v.ensureCurve(); // two points
    const GrowArray<GrowString> texts { GrowString("0 0  0 .2"), GrowString(".5 .5  .5 .9"), GrowString("1 1") };
    // Each text holds the x y pairs of one point, and the numbers behind are the cycle lengths. At
    // frame 1 the first point is already at the end of its two-frame cycle.
    ImageModVarAnimatorCurve a(&v, texts, GrowArray<int> { 2, 3, 2 });
    ASSERT_EQ(a.pointKeys.count, 3);
    a.applyAtFrame(1);
    const Curve* c = v.curve();
    ASSERT_EQ(c->points.count, 3); // one point inserted at the front first
    EXPECT_EQ(c->points[0].y, 0.2f);
    EXPECT_EQ(c->points[1].x, 0.5f);
    EXPECT_EQ(c->points[1].y, 0.7f); // half way through its three-frame cycle
    EXPECT_EQ(c->points[2].x, 1.0f);
    // The table follows the new points.
    Curve expected;
    expected.points = c->points;
    expected.smooth();
    EXPECT_EQ(c->table[1024], expected.table[1024]);
}

TEST(CurveAnimator, SkipsWhatItCannotDrive)
{
    // A text without a pair is skipped; a point without a cycle length is left alone.
    ImageModVariable v("Curve");
    v.setCurve(Curve(GrowString("0 0 .5 .5 1 1")));
    ImageModVarAnimatorCurve a(
        &v, GrowArray<GrowString> { GrowString("0 .3"), GrowString(".4"), GrowString(".5 .8") }, GrowArray<int> { 2 });
    // Since ".4" is dropped, ".5 .8" becomes the keys of point 1, which has no cycle length and so
    // keeps its y of .5.
    ASSERT_EQ(a.pointKeys.count, 2);
    a.applyAtFrame(0);
    EXPECT_EQ(v.curve()->points[0].y, 0.3f);
    EXPECT_EQ(v.curve()->points[1].y, 0.5f);

    ImageModVariable f = floatVariable(0.5f);
    ImageModVarAnimatorCurve onFloat(&f, GrowArray<GrowString> { GrowString("0 1") }, GrowArray<int> { 2 });
    onFloat.applyAtFrame(0);
    EXPECT_EQ(f.floatValue(), 0.5f);
}

} // namespace
