#pragma once

// ImageModAspectRatio ("Aspect Ratio"): trims the output to a preset width/height
// ratio, turned over for a portrait input. The crop filter embeds one for its own
// aspect choice.

#include "filters/utility/imagemodsize2.h"


class ImageModAspectRatio : public ImageModSize2
{
public:
    int customIndex = -1; // the "Custom" entry of presetNames once the list is built
    GrowArray<GrowString> presetNames;
    ImageModVariable* aspectVariable = nullptr; // "Aspect"
    ImageModVariable* customVariable = nullptr; // "Custom Aspect"
    bool layoutChanged = false;

    ImageModAspectRatio();

    // The width/height ratio of a preset name (exact match); "Custom" gives the
    // "Custom Aspect" value; "None" and unknown names give 0.
    float ratioForChoice(const GrowString& name) const;
    // The ratio of the selected "Aspect" entry.
    float selectedRatio() const;

    // Copies every setting as the base copy does; the crop tool uses it.
    virtual void copySettingsDirect(const ImageMod& source);

    ImageMod* clone() const override { return new ImageModAspectRatio(); }
    void variableChanged(int index) override;
    bool takeLayoutChanged() override;
    bool fixesAspect() const override { return true; }
    bool aspectFollowsOrientation() const override { return true; }

private:
    void outputSize(float width, float height, float& resultWidth, float& resultHeight) const override;
};
