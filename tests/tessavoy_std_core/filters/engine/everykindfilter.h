#pragma once

// A filter with one setting of every kind a filter document stores (and a tag it does
// not), for the document tests and the document fuzz target.

#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodvariable.h"
#include "filters/engine/imagemodvariabledata.h"
#include "utilities/curve.h"

#include <vector>

// One setting of every kind, and a record of the settings it was told had changed.
class EveryKindFilter : public ImageMod
{
public:
    std::vector<int> changed;

    enum Index { kAmount, kHue, kTone, kTint, kText, kMode, kChannels, kImage, kPoints, kBox, kTag };

    explicit EveryKindFilter(const char* id = "Every Kind")
        : ImageMod(id, "")
    {
        addVariable(ImageModVariable("Amount").setFloat(0.5f, 0.0f, 1.0f, true, true));
        ImageModVariable hue("Hue");
        hue.setCurve(Curve(GrowString("0 .5 .5 .5 1 .5")));
        hue.controlStyle = 11;
        hue.curve()->cyclic = true;
        hue.curve()->smooth();
        addVariable(hue);
        addVariable(ImageModVariable("Tone").setCurve(Curve()));
        addVariable(ImageModVariable("Tint").setColorValue(10.0f, 20.0f, 30.0f, 255.0f));
        addVariable(ImageModVariable("Text").setButton(7))->buttonData()->storedText = "preset";
        ImageModVariable* mode
            = addVariable(ImageModVariable("Mode").setChoice({ GrowString("Soft"), GrowString("Hard"), GrowString("Vivid") }, 0));
        mode->choiceData()->nameLists.append(
            { GrowString("Gentle"), GrowString("Strong"), GrowString("Bright"), GrowString("Extra") });
        ImageModVariable* channels = addVariable(ImageModVariable("Channels"));
        ImageModVariableDataMultiChoice* multi = channels->ensureMultiChoice();
        multi->names = { GrowString("Red"), GrowString("Green"), GrowString("Blue") };
        addVariable(ImageModVariable("Image").setFile(""));
        addVariable(ImageModVariable("Points"))->value = new ImageModVariableDataPixel();
        addVariable(ImageModVariable("Box").setBoundary(0.05f, 0.05f, 0.05f, 0.05f));
        addVariable(ImageModVariable("Tag").setTag("Tag text"));
    }
    ImageMod* clone() const override { return new EveryKindFilter(name.c_str()); }
    void variableChanged(int index) override { changed.push_back(index); }
};
