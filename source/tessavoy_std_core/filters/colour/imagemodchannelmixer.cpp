/*
 * Mixes the colour channels by nine hidden weights, of which three visible sliders show and edit
 * one output channel's row at a time. Rendering reads the weights and never the sliders.
 * variableChanged keeps the two in step, copying weights to sliders or sliders to weights
 * depending on what changed.
 */
#include "filters/colour/imagemodchannelmixer.h"

#include "filters/colour/channelmatrix.h"

namespace {

const char* const kChannelNames[3] = {"Red", "Green", "Blue"};
// By output, then input channel: "GreenR" is the share of green in the output red.
const char* const kWeightNames[3][3] = {
    {"RedR", "GreenR", "BlueR"}, {"RedG", "GreenG", "BlueG"}, {"RedB", "GreenB", "BlueB"}};

} // namespace

ImageModChannelMixer::ImageModChannelMixer() : ImageMod(GrowString("Color Mixer"), GrowString(""))
{
    const auto addWeight = [this](const char* name, float value, bool shown) {
        addVariable(ImageModVariable(GrowString(name), shown).setFloat(value, -200.0f, 200.0f, true, true));
        // The variable just appended is the last one, so this is its position.
        return variables.count - 1;
    };
    // The sliders start at 100, 0, 0, which is the red row and matches the Output Channel's start
    // at choice 0.
    for (int k = 0; k < 3; ++k)
        sliderPositions[k] = addWeight(kChannelNames[k], k == 0 ? 100.0f : 0.0f, true);
    // Taken before the append, when the count equals the position the new variable will get.
    outputChannelPosition = variables.count;
    addVariable(ImageModVariable(GrowString("Output Channel"))
                    .setChoice(GrowArray<GrowString>{GrowString("Red"), GrowString("Green"), GrowString("Blue")}, 0));
    for (int out = 0; out < 3; ++out)
        for (int in = 0; in < 3; ++in)
            weightPositions[out][in] = addWeight(kWeightNames[out][in], in == out ? 100.0f : 0.0f, false);
    // The animators drive the hidden weights directly: red in red, blue in green and green in
    // blue.
    addFloatAnimatorFrames(variableAt(weightPositions[0][0]), GrowString("80 120 80"), framesInSeconds(2.376));
    addFloatAnimatorFrames(variableAt(weightPositions[1][2]), GrowString("0 30 0"), framesInSeconds(2.786));
    addFloatAnimatorFrames(variableAt(weightPositions[2][1]), GrowString("30 0 30"), framesInSeconds(3.05));
    setDescription(GrowString("Determine how to calculate the output values of the red, green, and blue channels."));
}

ImageMod* ImageModChannelMixer::clone() const
{
    // The copy starts with the constructor's settings; only the version is carried over here.
    ImageMod* copy = new ImageModChannelMixer();
    copy->setVersion(version);
    return copy;
}

// The weights as shares; false for the identity, which changes nothing.
bool ImageModChannelMixer::matrix(ChannelMatrix& out) const
{
    bool identity = true;
    for (int o = 0; o < 3; ++o) {
        for (int in = 0; in < 3; ++in) {
            const float w = floatAt(weightPositions[o][in]);
            // The test is exact, so the smallest deviation from 100 or 0 counts as a change.
            identity = identity && w == (o == in ? 100.0f : 0.0f);
            // Percent to share: 150 becomes 1.5 and -50 becomes -0.5. All nine shares are filled
            // in even when the result is false.
            out.weights[o][in] = static_cast<float>(static_cast<double>(w) * 0.01);
        }
    }
    return !identity;
}

void ImageModChannelMixer::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    ChannelMatrix m;
    if (matrix(m))
        mixChannelsFloat(image, ctx, m);
}

void ImageModChannelMixer::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    ChannelMatrix m;
    if (matrix(m))
        mixChannelsByte(image, ctx, m);
}

void ImageModChannelMixer::copyFloat(int from, int to)
{
    const float value = floatAt(from);
    if (ImageModVariable* target = variableAt(to))
        target->ensureFloat()->value = value;
}

// Switching the output to Green loads RedG, GreenG and BlueG into the sliders, 0, 100, 0 at first.
// Moving the Red slider to 20 then stores 20 in RedG. A change to a weight of another row matches
// neither case and copies nothing.
void ImageModChannelMixer::variableChanged(int index)
{
    const int selected = choiceAt(outputChannelPosition);
    // The choice indexes the weight rows, so a value outside 0 to 2 must stop here.
    if (selected < 0 || selected > 2)
        return;
    const int* row = weightPositions[selected];
    bool showRow = index == outputChannelPosition;
    for (int in = 0; in < 3; ++in)
        showRow = showRow || index == row[in];
    if (showRow) {
        for (int in = 0; in < 3; ++in)
            copyFloat(row[in], sliderPositions[in]);
        return;
    }
    for (int in = 0; in < 3; ++in) {
        if (index == sliderPositions[in]) {
            // The whole row is written although one slider moved; the other two normally hold the
            // same values already.
            for (int k = 0; k < 3; ++k)
                copyFloat(sliderPositions[k], row[k]);
            return;
        }
    }
}
