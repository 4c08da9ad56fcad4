#pragma once

// Grain: film grain from a cached square field of soft dots, tiled over the picture
// with wrap-around and anchored to the full image, weighted by each pixel's luminance
// through a tone curve and softened by a small box blur when the grain is large.
//
// Two passes: pass 0 builds the field, or keeps it while its four keys (radius, half
// amount, requested side, uniformity) are unchanged; pass 1 applies it, rows in
// parallel. A null context (pass -1) does both. The field is built serially on the
// thread of pass 0, drawing from that thread's generator, which the filter never seeds.
// Clones start without a field. Documents of version 1 render with the legacy engine
// in one pass.

#include "filters/engine/imagemod.h"

class FloatImage;

class ImageModGrainFast : public ImageMod
{
public:
    // What one call works out before it builds or applies the field.
    struct Setup
    {
        float amountFactor = 0.0f;    // (Amount / 100)^1.5, reduced on smaller renders
        float radius = 0.5f;          // grain radius in pixels of the image in hand, at least 0.5
        int requestedSide = 0;        // the field side asked for, before rounding to the radius
        int frameOffsetX = 0;         // where the frame moves the grain
        int frameOffsetY = 0;
        float softeningRadius = 0.0f; // the box blur after the tiling; 0 for none
    };

    // How a field of a radius and requested side is laid out.
    struct Layout
    {
        int side = 0;      // S: the requested side rounded down to a multiple of the radius
        int stampSize = 0; // D: 2 ceil(radius) + 1
        float step = 0.0f; // between cells of a sweep
        int cells = 0;     // cells along each side of a sweep
    };

    FloatImage* fGrainField = nullptr; // owned; never copied
    float fFieldRadius = -1.0f;
    float fFieldAmount = -1.0f;
    float fFieldSize = -1.0f;
    float fFieldUniformity = -1.0f;

    ImageModGrainFast();
    ~ImageModGrainFast() override;

    ImageMod* clone() const override;
    bool needsFullResolution() const override { return true; }
    int pixelMargin(int fullWidth, int fullHeight, float scale) const override;
    int passCount() const override { return version == 1 ? 1 : 2; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    // (max(W s, H s) x Scale x 1.25e-5 + 0.5) / s, at least 0.5 with floor.
    float grainRadius(int fullWidth, int fullHeight, float scale, bool floor) const;
    // The setup of a call on an image of that size and scale to full size.
    Setup setupFor(int width, int height, float imageScale, const FilterRenderContext* ctx) const;
    static Layout layoutFor(float radius, int requestedSide);
    // Builds fGrainField for radius a, amount factor b and requested side n, or keeps it
    // when the keys are unchanged. A layout of side 0 leaves no field.
    void buildGrainField(float radius, float amountFactor, int requestedSide);
    void applyGrainFloat(FloatImage& image, const FilterRenderContext* ctx);
    void applyGrainByte(ByteImage& image, const FilterRenderContext* ctx);
};
