#pragma once

// ImageModColorProfile ("Color Space"): declares the colour space the finished image's
// values are meant in. It changes no pixels; the display, the output render and the
// savers find it by its tag and use its colour manager. The manager is replaced, never
// changed, so render clones that share the old one keep working with it.

#include "filters/engine/imagemod.h"
#include "filters/utility/tscolormanager.h"

#include <cstdint>
#include <memory>
#include <vector>

class FloatImage;

class ImageModColorProfile : public ImageMod
{
public:
    ImageModVariable* profileVariable = nullptr; // "Profile"
    std::shared_ptr<TSColorManager> manager;     // null for "None"; shared with render clones
    GrowArray<int> choiceIds;                    // the colour-space id behind each choice entry

    // id 1 takes the ICC bytes as a custom profile; other ids select their entry.
    ImageModColorProfile(int colorSpaceId = kColorSpaceNone, const std::vector<uint8_t>& icc = {});

    // Empty bytes select "None"; other bytes hold a new custom manager (type 1) and
    // select the custom position just past the entries.
    void setCustomProfile(const std::vector<uint8_t>& icc);
    // The held manager's image profile, or null without a manager.
    const std::vector<uint8_t>* getProfileBytes() const;

    // Converts the image in place from this colour space to the display's, as the
    // previews show it: red, green and blue become whole values 0..255 (the transform
    // works on bytes), alpha stays. Nothing happens without a manager, for "Display",
    // or for an image of fewer than 3 channels. Rows run in parallel.
    void transformForDisplay(FloatImage& image) const;

    void copySettingsFrom(const ImageMod& source) override;
    int stage() const override { return kStageOutput; }
    ImageMod* clone() const override;
    bool isColorMap() const override { return true; }
    void variableChanged(int index) override;
};

// The entry name of a colour-space id ("" for unknown ids).
GrowString colorSpaceName(int id);
