#pragma once

// Saturation: moves each colour channel away from, or toward, a grey of its pixel.
// Amount 1 is neutral (0..2, shown 0..100), 0 is fully grey, above 1 boosts colour.
// The version picks the grey: 2 the root of the weighted squares of the channels, any
// other the Rec.601 luminance. A mask scales the strength; rows run in parallel.
//
// The row kernels are the saturation step of other filters (contrast and saturation,
// the multi tool, auto enhance, looks), which call them directly on bare images.

#include "filters/engine/imagemod.h"

#include <cstdint>

class ImageModSelector;
struct RenderRegion;

class ImageModSaturation : public ImageMod
{
public:
    ImageModSaturation(float amount, int version);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    // Saturates row y of the image by amount; mask (null for none) weighs each pixel,
    // asked with region.
    static void processFloatRow(FloatImage& image, int version, const ImageModSelector* mask,
                                const RenderRegion* region, float amount, int width, int channels, int y);
    static void processByteRow(ByteImage& image, int version, const ImageModSelector* mask,
                               const RenderRegion* region, float amount, int width, int channels, int y);
    // The same with the mask's weights of the row already at hand (null: no mask).
    static void processFloatRow(FloatImage& image, int version, const float* weights, float amount, int width,
                                int channels, int y);
    static void processByteRow(ByteImage& image, int version, const float* weights, float amount, int width,
                               int channels, int y);
};

