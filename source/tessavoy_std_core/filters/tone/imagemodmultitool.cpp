/*
 * Chains up to three short-lived tone filters over one image, so each step works on what the one
 * before left behind. multiTool builds them anew for each render from the sliders and serves both
 * sample types. It reads the sliders by index, so the constructor's order of adding them must stay
 * in line with it.
 */
#include "filters/tone/imagemodmultitool.h"

#include "filters/tone/imagemodcontrast.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/tone/imagemodsaturation.h"
#include "filters/tone/tonerows.h"

namespace {

ImageModVariable* addSlider(ImageMod& filter, const char* name)
{
    return filter.addVariable(ImageModVariable(GrowString(name)).setFloat(50.0f, 0.0f, 100.0f, true, true));
}

template <typename Image>
void multiTool(const ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    // In float arithmetic 0.02 times 50 rounds to exactly 1, which lets the tests below compare
    // with 1 directly. A slider at 75 gives 1.5.
    const float exposure = 0.02f * filter.floatAt(0);
    const float contrast = 0.02f * filter.floatAt(1);
    const float saturation = 0.02f * filter.floatAt(2);
    if (exposure != 1.0f && filter.version < 2) {
        ImageModGammaLegacy step(exposure);
        tone::process(step, image, nullptr);
    } else if (exposure != 1.0f) {
        ImageModExposure step(exposure);
        tone::process(step, image, ctx);
    }
    if (contrast != 1.0f) {
        ImageModContrast step(contrast, 90.0f, 2);
        tone::process(step, image, ctx);
    }
    if (saturation != 1.0f) {
        ImageModSaturation step(saturation, 1);
        tone::process(step, image, ctx);
    }
}

} // namespace

ImageModMultiTool::ImageModMultiTool() : ImageMod(GrowString("Multi Tool"), GrowString(""))
{
    ImageModVariable* exposure = addSlider(*this, "Exposure");
    ImageModVariable* contrast = addSlider(*this, "Contrast");
    // addSlider stores a float in the variable, which is what lets floatData() be used here
    // without a check.
    contrast->floatData()->tickDivisions = 8;
    ImageModVariable* saturation = addSlider(*this, "Saturation");
    addFloatAnimator(exposure, GrowString("20 80 20"), 3.2f);
    addFloatAnimator(contrast, GrowString("35 65 35"), 4.43f);
    addFloatAnimator(saturation, GrowString("0 70 0"), 5.09f);
    // Puts new tools on the mask-aware exposure step, as multiTool takes the legacy one only below
    // version 2.
    version = 3;
    setDescription(GrowString("Adjust exposure, contrast, and saturation simultaneously."));
}

ImageMod* ImageModMultiTool::clone() const
{
    return new ImageModMultiTool();
}

void ImageModMultiTool::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    multiTool(*this, image, ctx);
}

void ImageModMultiTool::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    multiTool(*this, image, ctx);
}
