#pragma once

// Tone Curve: the image's brightness through one drawn curve. Its Method says what the
// curve acts on: each colour channel, the Rec.601 luminance, the HSV value or the HSL
// lightness. Amount (0..1, shown 0..100) mixes the curved result in; a mask weight
// multiplies it. The diagonal (0, 0)-(1, 1) is skipped. Rows run in parallel. Auto
// enhance and the looks drive their own tone curves and call the kernels on bare
// images.
//
// Shadows/Highlights: three sliders that place three points of an inner tone curve;
// the inner curve does all pixel work. Its points and method are rebuilt only by
// variableChanged, and copySettingsFrom carries them over, so a copy renders alike.

#include "filters/engine/imagemod.h"
#include "utilities/curve.h"

// The Method choice of the tone curve.
enum ToneCurveMethod : int
{
    kToneRGB = 0,
    kToneLuminance = 1,
    kToneValue = 2,
    kToneLightness = 3,
};

class ImageModToneCurve : public ImageMod
{
public:
    explicit ImageModToneCurve(Curve curve);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

class ImageModShadowsMidsHighs : public ImageMod
{
public:
    ImageModShadowsMidsHighs();

    // The base copy, then the inner curve and method from another Shadows/Highlights.
    void copySettingsFrom(const ImageMod& source) override;
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    // Rebuilds the inner curve's three middle points and its method from the sliders.
    void variableChanged(int index) override;

    const ImageModToneCurve& innerCurve() const { return inner; }

private:
    ImageModToneCurve inner;
};
