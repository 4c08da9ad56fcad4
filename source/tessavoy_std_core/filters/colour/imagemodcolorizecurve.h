#pragma once

// Coloring Curve ("Colorize Curve"): pulls every pixel toward a colour, or toward its
// inverse, by a strength that a curve over the pixel's luminance gives: 0.5 is no
// change, above pulls toward the colour, below toward the inverse. One of eight colour
// methods applies the pull. Honours masks; rows in parallel.
//
// The colouring engine of Coloring, Color Wheels, Temperature and the film looks,
// which build it with their own arguments and call its kernels with a null context:
//     ImageModColorizeCurve tint(1.0f, Curve(GrowString("0 .8 1 .8")), ColorRGBA(255, 170, 0, 255),
//                                kColorMethodTint);
//     tint.processFloat(image, nullptr);

#include "filters/engine/imagemod.h"

// The colour methods by index, as documents and the film looks give them; any other
// index acts as kColorMethodColorize.
enum ColorMethod : int
{
    kColorMethodColorize = 0,
    kColorMethodTint = 1,
    kColorMethodColorFilter = 2,
    kColorMethodDye = 3,
    kColorMethodColorBalance = 4,
    kColorMethodScreen = 5,
    kColorMethodMultiply = 6,
    kColorMethodHue = 7,
    kColorMethodCount = 8,
};

class ImageModColorizeCurve : public ImageMod
{
public:
    // Variables: 0 "Luminance Region" (the curve), 1 "Color", 2 "Amount" (not shown),
    // 3 "Color Method". Version 2; only "Dye" reads it (2: the colour blend, else the
    // colourise step).
    ImageModColorizeCurve(float amount, const Curve& curve, const ColorRGBA& color, int method);

    // The eight method names, as the "Color Method" choices show and documents store them.
    static GrowArray<GrowString> colorMethodNames();

    ImageModVariable* amountVariable() const override;
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;

    virtual ImageModVariable* colorMethodVariable() const; // variable 3
    virtual ImageModVariable* colorVariable() const;       // variable 1
};
