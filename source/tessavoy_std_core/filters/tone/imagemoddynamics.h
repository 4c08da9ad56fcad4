#pragma once

// Dynamics: local contrast. Each pixel is compared with a blurred copy of the picture
// and pushed away from its blurred neighbourhood, by an overlay against the inverted
// blurred luminance ("Overlay") or by a power curve on its luminance ("Luminance").
// Amount 0..100 (0 leaves the picture), Radius 0..100 sizes the blur as Blur's Amount
// does. A mask scales the strength per pixel; rows run in parallel.
//
// The blur is an inner Blur filter whose Amount always follows Radius (syncBlur runs
// on construction, copySettingsFrom and variableChanged), so a renderer's copy blurs
// with the original's radius; the pixel margin is the inner blur's.

#include "filters/engine/imagemod.h"

#include <memory>

class ImageModBlur;

// The Method choice.
enum DynamicsMethod : int
{
    kDynamicsOverlay = 0,
    kDynamicsLuminance = 1,
};

class ImageModDynamics : public ImageMod
{
public:
    ImageModDynamics();
    ~ImageModDynamics() override;

    void copySettingsFrom(const ImageMod& source) override;
    int pixelMargin(int fullWidth, int fullHeight, float scale) const override;
    ImageMod* clone() const override;
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void variableChanged(int index) override;

    // Sets the inner blur's Amount to Radius (0 when Radius holds no Float).
    void syncBlur();

    std::unique_ptr<ImageModBlur> innerBlur; // Amount = Radius, Mix 100, Gaussian
};
