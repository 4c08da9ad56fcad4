#pragma once

// Brightness: raises the black point (Amount above 1) or lowers the white point (below
// 1) through a straight curve built from the Amount on every render. Amount 1 is
// neutral (0..2, shown 0..100); 0 gives black, 2 white. A mask weight replaces the
// full strength. Rows run in parallel; the looks call its kernels on bare images.
//
// Matte: the washed-out look. Its Amount and Shadow Bias set an exposure curve that
// darkens the shadows and a brightness that lifts the black point; it runs the two
// members in that order with its own context.

#include "filters/engine/imagemod.h"
#include "filters/tone/imagemodexposurecurve.h"

class ImageModBrightness : public ImageMod
{
public:
    explicit ImageModBrightness(float amount);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

class ImageModMatte : public ImageMod
{
public:
    ImageModMatte();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

private:
    // Sets both members' Amounts from the filter's own settings; false when it renders
    // nothing.
    bool prepareMembers();

    ImageModBrightness brightness;
    ImageModExposureCurve exposureCurve; // destroyed first
};
