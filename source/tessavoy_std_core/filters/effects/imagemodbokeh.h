#pragma once

// Bokeh Lights: soft out-of-focus points of light scattered over the picture, all of one
// size, each recoloured on its own. Their places are drawn by the light hash seeded by
// "Variation" from cells of the small analysis copy of the picture that the renderer
// hands over first; "Positioning" can keep them to smooth ("Blurred Areas") or bright
// ("Highlights") parts, relaxing its tests until enough places pass. Near the edges a
// clipping circle pushed outward from the centre cuts them into a cat's-eye shape. The
// same picture and settings give the same lights on every render. Without an analysis
// pass the picture stays as it is.

#include "filters/effects/lightelements.h"
#include "filters/engine/imagemod.h"
#include "utilities/intimage.h"

#include <vector>

// Everything one render of the lights draws.
struct BokehLayout
{
    bool draws = false;    // false: the picture stays as it is
    bool useDiscs = false; // drawn discs instead of the aperture picture
    int size = 0;          // side of every element image in rendered pixels
    float base = 0.0f;     // the analysis copy's mean side
    float edge = 0.0f;     // width of the soft edge in rendered pixels
    float innerRatio = 0.0f;
    int candidates = 0; // count0: enough lights to cover the picture twice
    std::vector<LightElement> elements;
};

class ImageModBokeh : public ImageMod
{
public:
    // Indices of the "Positioning" entries.
    static constexpr int kBlurredAreas = 0;
    static constexpr int kHighlights = 1;
    static constexpr int kWholeImage = 2;

    // The analysis copy of the current render, 8 bits per sample, and its scale to
    // full resolution; empty until the analysis pass.
    IntImage analysisImage{0, 0, IntImage::RGB, IntImage::Depth8};
    float analysisScale = 1.0f;

    // Variables: 0 "Amount" and 1 "Density" (0 .. 1, shown as 0 .. 100), 2 "Custom
    // Coloring" (black: none), 3 "Positioning", 4 "Variation".
    ImageModBokeh();

    bool needsAnalysisImage() const override { return true; }
    ImageMod* clone() const override;
    // Keep the copy and its scale; they draw nothing.
    void processAnalysisFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processAnalysisByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    // The lights on an image of that size and scale to full resolution, in that context,
    // from the analysis copy kept last.
    BokehLayout layout(int width, int height, float imageScale, const FilterRenderContext* ctx) const;
};
