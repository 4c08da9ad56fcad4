#pragma once

// A filter of any stage, kind and role tags for the tray tests, with one Float setting
// "Amount", counting the setting changes it is told about.

#include "filters/engine/imagemod.h"

class TrayTestFilter : public ImageMod
{
public:
    explicit TrayTestFilter(const char* name, int filterStage = kStageAdjustments, int filterKind = kKindPlain,
        GrowArray<int> roleTags = {})
        : ImageMod(GrowString(name), GrowString(""))
        , fStage(filterStage)
        , fKind(filterKind)
    {
        tags = roleTags;
        addVariable(ImageModVariable("Amount").setFloat(0.5f, 0.0f, 1.0f, true, true));
    }

    int stage() const override { return fStage; }
    int kind() const override { return fKind; }
    ImageMod* clone() const override { return new TrayTestFilter(name.c_str(), fStage, fKind, tags); }
    void variableChanged(int) override { ++changes; }

    float amount() const { return floatAt(0); }
    void setAmount(float value) { variables[0]->floatData()->value = value; }

    int fStage;
    int fKind;
    int changes = 0;
};

// The usual members of a tray: a crop, central filters, a mask, a border.
inline TrayTestFilter cropFilter()
{
    return TrayTestFilter("Crop", kStageCrop, kKindPlain, { kTagCrop });
}
inline TrayTestFilter borderFilter(const char* name)
{
    return TrayTestFilter(name, kStageOutput, kKindBorder, { kTagBorder });
}
inline TrayTestFilter maskFilter()
{
    return TrayTestFilter("Mask", kStageAdjustments, kKindSelector);
}
