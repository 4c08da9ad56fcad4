/*
 * Checks the combined exposure, contrast and saturation tool against the separate filters it is
 * meant to equal. The sliders run to 100 and rest at 50, and each is multiplied by 0.02, so 50
 * becomes the neutral factor 1 and 100 becomes 2. A reference chain applies the three single
 * filters one after another to a copy, and the tool must match it bit for bit, with and without a
 * mask. The version decides the first step: below 2 it is the legacy gamma, which takes no mask,
 * and from 2 on it is the exposure filter, which does.
 */
#include "filters/tone/imagemodmultitool.h"

#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodsaturation.h"

#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace tonetest;

namespace {

// Writes the settings by position, so the order exposure, contrast, saturation must stay that of
// slots 0, 1 and 2. Values are slider positions, not factors: pass 50 to leave a step neutral.
void setSliders(ImageMod& filter, float exposure, float contrast, float saturation, int version)
{
    filter.variableAt(0)->floatData()->value = exposure;
    filter.variableAt(1)->floatData()->value = contrast;
    filter.variableAt(2)->floatData()->value = saturation;
    filter.setVersion(version);
}

// What the tool's steps are: exposure (legacy gamma below version 2), contrast around
// 90, Rec.601 saturation, each at 0.02 x its slider.
template <typename Image>
Image stepByStep(const Image& source, float exposure, float contrast, float saturation, int version,
                 const FilterRenderContext* ctx)
{
    // render changes the image it is given, so the chain works on its own copy and each step reads
    // the result of the one before.
    Image image(source);
    if (version < 2) {
        // The gamma is rendered without ctx on purpose: below version 2 the exposure step reaches
        // the whole picture even when a mask is set.
        ImageModGammaLegacy gamma(0.02f * exposure);
        render(gamma, image);
    } else {
        ImageModExposure step(0.02f * exposure);
        render(step, image, ctx);
    }
    // 90 is the level that contrast leaves alone, with samples pushed away from it on both sides.
    // The step has to come after exposure, as exposure decides which side of 90 a sample is on.
    ImageModContrast contrastStep(0.02f * contrast, 90.0f, 2);
    render(contrastStep, image, ctx);
    // The last argument picks version 1 of the saturation filter, the one that uses the Rec.601
    // luminance as its grey.
    ImageModSaturation saturationStep(0.02f * saturation, 1);
    render(saturationStep, image, ctx);
    return image;
}

} // namespace

TEST(ImageModMultiTool, Settings)
{
    ImageModMultiTool tool;
    EXPECT_EQ(tool.title(), GrowString("Multi Tool"));
    EXPECT_EQ(tool.version, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tool.floatAt(i), 50.0f);
        EXPECT_EQ(tool.variableAt(i)->floatData()->maximum, 100.0f);
    }
    EXPECT_EQ(tool.variableAt(1)->floatData()->tickDivisions, 8);
}

TEST(ImageModMultiTool, NeutralSlidersLeaveThePicture)
{
    // Versions 1 and 3 take different exposure steps, and both must be exact at the neutral
    // setting, for one, three and four channels.
    for (int version : {1, 3})
        for (int channels : {1, 3, 4}) {
            ImageModMultiTool tool;
            tool.setVersion(version);
            const FloatImage floats = picture<FloatImage>(channels);
            EXPECT_TRUE(identical(rendered(tool, floats), floats)) << version << " " << channels;
            const ByteImage bytes = picture<ByteImage>(channels);
            EXPECT_TRUE(identical(rendered(tool, bytes), bytes)) << version << " " << channels;
        }
}

// Exposure 100 brightens every colour sample above 0 to white; Contrast 100 splits the
// samples at 90. Alpha stays.
TEST(ImageModMultiTool, FullSlidersDriveSamplesToTheEnds)
{
    // Each tool has a single slider at 100 and the others at 50, so a change in the picture can
    // come from that one step alone.
    ImageModMultiTool exposure;
    setSliders(exposure, 100, 50, 50, 3);
    ImageModMultiTool contrast;
    setSliders(contrast, 50, 100, 50, 3);
    const FloatImage floats = picture<FloatImage>(4);
    const ByteImage bytes = picture<ByteImage>(4);
    const FloatImage exposed = rendered(exposure, floats);
    const ByteImage exposedBytes = rendered(exposure, bytes);
    const FloatImage split = rendered(contrast, floats);
    const ByteImage splitBytes = rendered(contrast, bytes);
    for (std::size_t i = 0; i < floats.sampleCount(); ++i) {
        // The float sample also decides which byte result is expected, so the test relies on the
        // float and byte pictures lying on the same side of 0 and of 90 at each index.
        const float v = floats.buffer[i];
        if (i % 4 == 3) {
            EXPECT_EQ(exposed.buffer[i], v);
            EXPECT_EQ(splitBytes.buffer[i], bytes.buffer[i]);
            continue;
        }
        EXPECT_EQ(exposed.buffer[i], v > 0.0f ? 255.0f : 0.0f) << v;
        EXPECT_EQ(exposedBytes.buffer[i], v > 0.0f ? 255 : 0) << v;
        // A sample of exactly 90 is the pivot and has no direction to move in, so it keeps its
        // value: 89 goes to 0, 90 stays, 91 goes to 255.
        EXPECT_EQ(split.buffer[i], v < 90.0f ? 0.0f : v > 90.0f ? 255.0f : 90.0f) << v;
        EXPECT_EQ(splitBytes.buffer[i], v < 90.0f ? 0 : v > 90.0f ? 255 : 90) << v;
    }
}

TEST(ImageModMultiTool, StepsRunInOrderAtTheirVersion)
{
    for (int version : {1, 3}) {
        ImageModMultiTool tool;
        // The factors become 0.5, 1.4 and 1.6. None is neutral, so a step that was left out would
        // show as a difference.
        setSliders(tool, 25, 70, 80, version);
        const FloatImage floats = picture<FloatImage>(3);
        EXPECT_TRUE(identical(rendered(tool, floats), stepByStep(floats, 25, 70, 80, version, nullptr))) << version;
        const ByteImage bytes = picture<ByteImage>(4);
        EXPECT_TRUE(identical(rendered(tool, bytes), stepByStep(bytes, 25, 70, 80, version, nullptr))) << version;
    }
}

// Behind a mask the older version still exposes everywhere; version 3 masks every step.
TEST(ImageModMultiTool, MaskLimitsTheStepsOfItsVersion)
{
    LeftHalfMask left;
    const FilterRenderContext ctx = masked(&left);
    // The width of 12 goes with the split at x = 6 in the comparison below; change one and the
    // other has to follow.
    const FloatImage source = picture<FloatImage>(3, 12, 5);
    for (int version : {1, 3}) {
        ImageModMultiTool tool;
        setSliders(tool, 30, 75, 20, version);
        const FloatImage image = rendered(tool, source, &ctx);
        EXPECT_TRUE(identical(image, stepByStep(source, 30, 75, 20, version, &ctx))) << version;
        // Builds what should stand outside the mask: the untouched source for version 3, and for
        // version 1 the source after the legacy gamma, which ignores the mask. The factor is the
        // same float expression as in stepByStep, so the results can be compared exactly.
        FloatImage rightHalf(source);
        if (version == 1) {
            ImageModGammaLegacy gamma(0.02f * 30.0f);
            render(gamma, rightHalf);
        }
        const FloatImage unmasked = rendered(tool, source);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    // Samples are stored row by row with the channels side by side: x 6, y 1, k 0
                    // in this picture is (1 * 12 + 6) * 3 = 54. Columns 0 to 5 are compared with
                    // the unmasked rendering, the others with rightHalf.
                    const std::size_t i = (static_cast<std::size_t>(y) * source.width + x) * 3 + k;
                    EXPECT_EQ(image.buffer[i], (x < 6 ? unmasked : rightHalf).buffer[i]) << version << " " << x;
                }
    }
}
