#pragma once

// ImageModNotes ("Notes"): draws nothing; carries a text that is saved with a preset
// and shown as the help of its one button.

#include "filters/engine/imagemod.h"

class ImageModNotes : public ImageMod
{
public:
    ImageModVariable* editVariable = nullptr; // "Edit"

    ImageModNotes();

    void copySettingsFrom(const ImageMod& source) override;
    int stage() const override { return kStageOutput; }
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void processFloat(FloatImage&, const FilterRenderContext*) override {}
    void processByte(ByteImage&, const FilterRenderContext*) override {}
    void variableChanged(int index) override;

private:
    void showTextAsHelp();
};
