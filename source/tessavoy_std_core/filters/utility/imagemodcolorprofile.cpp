/*
 * Keeps a colour profile choice and applies it to pixels. The position in the "Profile" choice is
 * translated through choiceIds into a colour space id, for which variableChanged builds a
 * TSColorManager; the position one past the entries stands for a custom profile, whose manager
 * comes from setCustomProfile. getProfileBytes and transformForDisplay look at the manager and not
 * at the choice, so the two must change together. Copied filters share one manager, which is
 * replaced rather than altered.
 */
#include "filters/utility/imagemodcolorprofile.h"

#include "platform/parallel.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <vector>

GrowString colorSpaceName(int id)
{
    switch (id) {
    case kColorSpaceNone:
        return GrowString("None");
    case kColorSpaceCustom:
        return GrowString("Custom");
    case kColorSpaceDisplay:
        return GrowString("Display");
    case kColorSpaceSrgb:
        return GrowString("sRGB");
    case kColorSpaceAdobeRgb:
        return GrowString("Adobe RGB");
    case kColorSpaceRec709:
        return GrowString("Rec. 709");
    default:
        return GrowString("");
    }
}

ImageModColorProfile::ImageModColorProfile(int colorSpaceId, const std::vector<uint8_t>& icc)
    : ImageMod("Color Space", "Color Space")
{
    tags.append(kTagColorProfile);
    setDescription(GrowString("Choose the color space for the image (applied after all other modifications), which "
                              "will be embedded in the image metadata as a color profile on file save. May have no "
                              "effect if your monitor isn't calibrated."));
    GrowArray<GrowString> names;
    int selected = 0;
    for (int id = kColorSpaceNone; id <= kColorSpaceRec709; ++id) {
        if (id == kColorSpaceCustom)
            continue;
        // Custom gets no entry, so positions and ids can differ, and choiceIds and names must grow
        // together. An id that is not listed leaves position 0, which is None.
        if (id == colorSpaceId)
            selected = choiceIds.count;
        choiceIds.append(id);
        names.append(colorSpaceName(id));
    }
    profileVariable = addVariable(ImageModVariable("Profile").setChoice(names, selected));
    if (colorSpaceId == kColorSpaceCustom)
        setCustomProfile(icc);
    else
        variableChanged(0);
}

void ImageModColorProfile::setCustomProfile(const std::vector<uint8_t>& icc)
{
    ImageModVariableDataChoice* choice = profileVariable->ensureChoice();
    if (icc.empty()) {
        choice->selectedIndex = choiceIds.indexOf(kColorSpaceNone);
        variableChanged(0);
        return;
    }
    choice->selectedIndex = choiceIds.count; // the custom position, past the entries
    manager = std::make_shared<TSColorManager>(icc.data(), icc.size());
}

// The pointer leads into the current manager and can dangle once another profile is chosen, so
// callers should not keep it. Null means no profile.
const std::vector<uint8_t>* ImageModColorProfile::getProfileBytes() const
{
    return manager ? &manager->imageProfile : nullptr;
}

void ImageModColorProfile::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    // The custom position does not say which profile it stands for, so the manager is taken along
    // with the settings.
    if (const auto* other = dynamic_cast<const ImageModColorProfile*>(&source))
        manager = other->manager;
}

ImageMod* ImageModColorProfile::clone() const
{
    return new ImageModColorProfile(kColorSpaceNone);
}

void ImageModColorProfile::variableChanged(int)
{
    const ImageModVariableDataChoice* choice = profileVariable->choiceData();
    const int position = choice ? choice->selectedIndex : 0;
    // The custom position has no entry: the custom manager stays.
    if (position == choiceIds.count)
        return;
    const int id = position >= 0 && position < choiceIds.count ? choiceIds[position] : kColorSpaceNone;
    if (id == kColorSpaceNone) {
        manager.reset();
        return;
    }
    // A new manager is made because filters copied from this one may still hold the old.
    auto fresh = std::make_shared<TSColorManager>();
    fresh->setProfileType(id);
    manager = std::move(fresh);
}

void ImageModColorProfile::transformForDisplay(FloatImage& image) const
{
    const TSColorManager* colour = manager.get();
    if (!colour || colour->profileKind == kColorSpaceNone || colour->profileKind == kColorSpaceDisplay ||
        !image.buffer || image.channels < 3)
        return;
    // Without a conversion the samples still pass through bytes below, so the first three channels
    // come back as whole levels from 0 to 255.
    const bool convert = colour->convertsPixels() && colour->forward8;
    const std::size_t c = static_cast<std::size_t>(image.channels);
    const std::size_t width = static_cast<std::size_t>(image.width);
    parallelForBlocks(0, image.height, [&](int first, int end) {
        // Each block has its own scratch row, as blocks may run in parallel. Three channels are
        // packed: in a 4-channel image pixel 2 moves samples 8..10 to bytes 6..8 and back, and its
        // fourth sample stays as it was.
        std::vector<uint8_t> rgb(width * 3);
        for (int y = first; y < end; ++y) {
            float* row = image.row(y);
            for (std::size_t x = 0; x < width; ++x)
                for (std::size_t k = 0; k < 3; ++k)
                    rgb[3 * x + k] = saturateToByte(row[x * c + k]);
            // One call per row; the transform may run on several rows at once.
            if (convert)
                cmsDoTransform(colour->forward8, rgb.data(), rgb.data(), static_cast<cmsUInt32Number>(width));
            for (std::size_t x = 0; x < width; ++x)
                for (std::size_t k = 0; k < 3; ++k)
                    row[x * c + k] = static_cast<float>(rgb[3 * x + k]);
        }
    });
}
