#pragma once

// ImageModStuckPixel ("Dead Pixel"): hides one stuck or dead sensor pixel by laying the
// mean colour of a ring just outside a small disc over the disc, fading out toward the
// ring. The pixel is given in full-size source pixels ("Pixel", mirrored by "Pixel X"
// and "Pixel Y" for typing); before one is picked the centre of the visible picture is
// used, so the effect shows. Masks before it have no effect on it.

#include "filters/engine/imagemod.h"

struct RenderRegion;

class ImageModStuckPixel : public ImageMod
{
public:
    // Where a render repairs, in the rendered image's pixels.
    struct Repair
    {
        int centerX = 0;
        int centerY = 0;
        float radius = 1.0f;   // r, at least 1
        int ringPoints = 0;    // n, at least 8
        int innerSquared = 0;  // within it the mean colour is laid fully
        int outerSquared = 0;  // beyond it nothing changes
    };

    ImageModVariable* pixelVariable = nullptr; // "Pixel"

    ImageModStuckPixel();

    // The repair for an image of that size and scale to full size, with or without a region.
    Repair repairFor(int width, int height, float imageScale, const RenderRegion* region) const;

    int pixelMargin(int width, int height, float scale) const override;
    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void variableChanged(int index) override;
    bool supportsHoverPreview() const override { return false; }

private:
    template <typename Image>
    void render(Image& image, const FilterRenderContext* ctx);
};
