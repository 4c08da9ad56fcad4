#pragma once

// Auto Exposure: corrects the picture from its own luminance histogram. The analysis
// (analyze) finds the darkest and brightest used levels and how the pixels share out
// over the occupied range; the kernel then stretches the levels to black and white,
// bends a five-point midtone curve toward the middle of a mostly dark or mostly light
// picture (lifting crowded shadows, pulling down crowded highlights), adds contrast in
// step with the imbalance, and in "B+W" makes the picture grey first. Amount (0..1)
// scales every step.
//
// It measures the renderer's small analysis copy: processAnalysis* analyses and then
// corrects that copy, and the full render's processFloat/processByte reuse the numbers.
// Statistics live in the render's clone (clone gives fresh ones; copySettingsFrom does
// not carry them), so every render measures anew; without an analysis the levels and
// midtones stay identity.

#include "filters/engine/imagemod.h"
#include "filters/tone/imagemodtonecurve.h"
#include "utilities/growarray.h"

// The Method choice.
enum AutoEnhanceMethod : int
{
    kAutoEnhanceColor = 0,
    kAutoEnhanceBlackWhite = 1,
};

class ImageModAutoEnhance : public ImageMod
{
public:
    ImageModAutoEnhance();

    bool needsAnalysisImage() const override { return true; }
    ImageMod* clone() const override;
    void processAnalysisFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processAnalysisByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    // The statistics below from the image's luminance histogram.
    void analyze(const FloatImage& image);
    void analyze(const ByteImage& image);

    ImageModToneCurve levelsCurve;  // blackLevel to 0, whiteLevel to 1
    ImageModToneCurve midtoneCurve; // five points on the HSV value
    GrowArray<int> histogram;       // 256 bins of the last analysis
    float blackLevel = 0.0f;        // first used bin / 255
    float whiteLevel = 1.0f;        // last used bin / 255
    float lowQuarterShare = 0.0f;   // of the pixels, in the lowest quarter of the used range
    float lowerHalfShare = 0.0f;    // at or below its median bin
    float highQuarterShare = 0.0f;  // above its three-quarter bin
    float upperHalfShare = 0.0f;    // 1 - lowerHalfShare (0 when nothing was counted)
};
