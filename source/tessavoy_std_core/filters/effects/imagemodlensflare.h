#pragma once

// Lens Flare: the flare a lens shows when it points at a bright light. The user places
// a handle on the picture; 4 to 10 light elements (the aperture picture, or soft discs
// squashed along the flare line) lie on the line from the handle through the centre of
// the visible picture to the mirror point beyond it. Every size, place, hue and
// strength comes from the light hash seeded by "Variation", so the same settings give
// the same flare on every render, and remix gives another.
//
// Version 2 (new filters) keeps the handle as fractions of the picture's width and
// height; version 1 (older documents) in full-resolution pixels.

#include "filters/effects/lightelements.h"
#include "filters/engine/imagemod.h"

#include <vector>

struct LensFlareElement
{
    int size = 0; // side of the element image in rendered pixels
    LightElement light;
};

// Everything one render of a flare draws.
struct LensFlareLayout
{
    bool draws = false;    // false: the picture stays as it is
    bool useDiscs = false; // drawn discs instead of the aperture picture
    float angle = 0.0f;    // degrees: the direction (cos a, -sin a) from the handle to the centre
    float baseHue = 0.0f;
    float coreRatio = 0.0f;
    float handleX = 0.0f; // the handle in pixels of the image being rendered
    float handleY = 0.0f;
    std::vector<LensFlareElement> elements;
};

class ImageModLensFlare : public ImageMod
{
public:
    // Variables: 0 "Amount" (0 .. 1, shown as 0 .. 100), 1 "Variation", 2 "Handle" (one
    // point, (0, 0) at first), 3 "Custom Coloring" (black: none).
    ImageModLensFlare();

    // Version 1 shows the handle as a point in full-resolution pixels (display kind 14),
    // later versions as fractions of the picture (15).
    void setVersion(int v) override;
    ImageMod* clone() const override;
    bool placedOnImage() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    // The flare on an image of that size and scale to full resolution, in that context.
    LensFlareLayout layout(int width, int height, float imageScale, const FilterRenderContext* ctx) const;
};
