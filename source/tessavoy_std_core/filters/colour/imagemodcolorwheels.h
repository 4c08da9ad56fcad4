#pragma once

// Color Wheels: four colour wheels, for the whole picture and for its shadows, midtones
// and highlights, each driving an owned coloring-curve filter whose curve selects that
// brightness region. A wheel's alpha is its strength: the owned filter's Amount is
// (alpha / 255)^1.7. The owned filters change only in variableChanged (the control
// panel, the document reader and animateToFrame call it) and copySettingsFrom, so a new
// filter renders nothing until its wheels have been announced.

#include "filters/colour/imagemodcolorizecurve.h"

class ImageModColorWheels : public ImageMod
{
public:
    // Variables: 0 "All", 1 "Shadows", 2 "Midtones", 3 "Highlights", 4 "Color Method".
    ImageModColorWheels(const ColorRGBA& shadows, const ColorRGBA& midtones, const ColorRGBA& highlights,
                        const ColorRGBA& all);

    void copySettingsFrom(const ImageMod& source) override;
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    void variableChanged(int index) override;

private:
    // In variable order: All, Shadows, Midtones, Highlights.
    ImageModColorizeCurve* wheelFilter(int index);

    ImageModColorizeCurve fAllFilter;
    ImageModColorizeCurve fShadowsFilter;
    ImageModColorizeCurve fMidtonesFilter;
    ImageModColorizeCurve fHighlightsFilter;
};
