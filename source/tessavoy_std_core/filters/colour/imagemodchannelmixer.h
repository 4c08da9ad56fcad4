#pragma once

// Color Mixer: each output channel is its own weighted sum of the red, green and blue
// channels, in percent, clamped and mixed in by the mask; rows in parallel. The nine
// weights are hidden settings; the three shown sliders edit the row of the output
// channel that "Output Channel" selects. The identity matrix, and pictures of fewer
// than three channels, leave the picture as it is.

#include "filters/engine/imagemod.h"

struct ChannelMatrix;

class ImageModChannelMixer : public ImageMod
{
public:
    // Where the settings stand among the variables: the sliders "Red", "Green", "Blue";
    // the weights by output then input channel ("GreenR", the share of green in the
    // output red, is weightPositions[0][1]); "Output Channel" (Red, Green, Blue).
    int sliderPositions[3];
    int weightPositions[3][3];
    int outputChannelPosition;

    // Sliders at 100, 0, 0 over the red row; the weights the identity.
    ImageModChannelMixer();

    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override;
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override;
    // Keeps the sliders and the selected row in step: a change of "Output Channel", or
    // of a weight in the selected row, shows that row on the sliders; a change of a
    // slider copies the sliders into the selected row. A weight of another row copies
    // nothing, so a document that is read back keeps every row it stored.
    void variableChanged(int index) override;

private:
    bool matrix(ChannelMatrix& out) const;
    void copyFloat(int from, int to);
};
