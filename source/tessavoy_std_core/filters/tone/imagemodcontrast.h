#pragma once

// The contrast filters spread tones away from a pivot brightness, or pull them toward
// it, by a power curve on each side of the pivot. Amount 1 is neutral (0..2, shown
// 0..100); a mask scales the strength.
//
// ImageModContrast curves each colour channel. From version 2 on its pivot is fixed at
// 90 (the Center slider is hidden at exactly 2); older versions pivot at Center. The
// multi tool, the contrast-and-saturation filter and the looks call its kernels on
// bare images.
//
// ImageModAdvancedContrast curves, by its Method, each channel, the luminance, the HSV
// value or the HSL lightness around Center; auto enhance runs its kernels.
//
// ImageModLuminanceContrast is the advanced contrast's luminance method alone, for
// older documents and the looks.
//
// ImageModContrastAndSaturation ("Contrast" in older documents) runs a contrast around
// Center, then a saturation that makes up for it.

#include "filters/engine/imagemod.h"

class ImageModContrast : public ImageMod
{
public:
    ImageModContrast(float amount, float center, int version);

    // Shows the Center slider and picks the description for every version but 2.
    void setVersion(int v) override;
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

// Its Method choice.
enum AdvancedContrastMethod : int
{
    kContrastRGB = 0,
    kContrastLuminance = 1,
    kContrastValue = 2,
    kContrastLightness = 3,
};

class ImageModAdvancedContrast : public ImageMod
{
public:
    ImageModAdvancedContrast();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

class ImageModLuminanceContrast : public ImageMod
{
public:
    ImageModLuminanceContrast(float amount, float center);

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};

class ImageModContrastAndSaturation : public ImageMod
{
public:
    ImageModContrastAndSaturation();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
};
