#pragma once

// Instant Camera: instant-developing film: exposure, two luminance curves, a vignette, a
// faint colour filter and uneven discoloration; version 2 (the current one) ends with a
// soft blur growing with Amount, and reads pixels around what it renders.

#include "filters/looks/imagemodstyle.h"

class ImageModInstant : public ImageModStyle
{
public:
    explicit ImageModInstant(int version);

    ImageMod* clone() const override;
    int pixelMargin(int width, int height, float scale) const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    template <typename Image>
    void recipe(Image& image, const FilterRenderContext* ctx) const;
};
