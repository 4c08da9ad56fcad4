/*
 * Loads a still into a float image through an intermediate integer picture, and makes the colour
 * filter that belongs to the same working-profile preference. A load decodes first, then bakes the
 * profile if the preferences and the file call for it, then converts the samples. That conversion
 * picks one template instance by sample type, source channels and target channels, so the pixel
 * loop has no such tests left in it. The property list read with the file must end up with exactly
 * one owner: the caller's MediaInfo on success, or nobody, in which case it is freed here.
 */
#include "media/floatimagefile.h"

#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/tscolormanager.h"
#include "media/intimagefile.h"
#include "media/mediainfo.h"
#include "platform/parallel.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"
#include "utilities/xmlpreferences.h"

#include <cstdint>

namespace {

// One row of loaded samples (SC per pixel, 8-bit ones widened by 257) into DC floats per
// pixel. Pixels with alpha going into a 3-channel image are put over black first.
template <typename Sample, int SC, int DC>
void convertRow(const Sample* source, float* target, int width)
{
    // Multiplying by 257 maps 8-bit 255 to 65535, so both depths share the arithmetic below, and
    // dividing by 257 at the end returns 255.0 for both.
    constexpr std::uint32_t widen = sizeof(Sample) == 1 ? 257u : 1u;
    constexpr bool overBlack = SC == 4 && DC == 3;
    const float k = 1.0f / 257.0f;
    for (int x = 0; x < width; ++x) {
        const Sample* s = source + static_cast<std::size_t>(x) * SC;
        std::uint32_t r = s[0] * widen;
        // A grey source has one sample, which green and blue repeat unless the source has colours
        // of its own.
        std::uint32_t g = r;
        std::uint32_t b = r;
        std::uint32_t a = 65535u;
        if constexpr (SC >= 3) {
            g = s[1] * widen;
            b = s[2] * widen;
        }
        if constexpr (SC == 4)
            a = s[3] * widen;
        if constexpr (overBlack) {
            // The largest product, 65535 × 65535 = 4294836225, still fits in 32 unsigned bits; a
            // wider sample range would overflow. Full red at alpha 32768 becomes 32768, about
            // 127.5 as a float.
            r = r * a / 65535u;
            g = g * a / 65535u;
            b = b * a / 65535u;
        }
        float* t = target + static_cast<std::size_t>(x) * DC;
        t[0] = static_cast<float>(r) * k;
        // A one-channel target takes the first sample alone; no grey is mixed from the three
        // colours.
        if constexpr (DC >= 3) {
            t[1] = static_cast<float>(g) * k;
            t[2] = static_cast<float>(b) * k;
        }
        // A source without alpha still holds the preset 65535 here, so the target comes out fully
        // opaque at 255.0.
        if constexpr (DC == 4)
            t[3] = static_cast<float>(a) * k;
    }
}

// Assumes source rows packed without padding, width × SC samples apart. The rows are independent,
// so they can be converted in parallel without locking.
template <typename Sample, int SC, int DC>
void convertRows(const IntImage& source, FloatImage& target)
{
    const Sample* data = static_cast<const Sample*>(source.data);
    const std::size_t rowSamples = static_cast<std::size_t>(source.width) * SC;
    parallelFor(0, source.height, [&](int y) {
        convertRow<Sample, SC, DC>(data + rowSamples * static_cast<std::size_t>(y), target.row(y), source.width);
    });
}

// Fixes the target's channel count at compile time. A count other than 3 or 4 is handled as one
// channel, so it must be 1 for the pixel spacing to be right; convertSamples does the same for the
// source.
template <typename Sample, int SC>
void convertForTarget(const IntImage& source, FloatImage& target)
{
    if (target.channels == 4)
        convertRows<Sample, SC, 4>(source, target);
    else if (target.channels == 3)
        convertRows<Sample, SC, 3>(source, target);
    else
        convertRows<Sample, SC, 1>(source, target);
}

template <typename Sample>
void convertSamples(const IntImage& source, FloatImage& target)
{
    if (source.channels == 4)
        convertForTarget<Sample, 4>(source, target);
    else if (source.channels == 3)
        convertForTarget<Sample, 3>(source, target);
    else
        convertForTarget<Sample, 1>(source, target);
}

// From the file's profile through the display's (the connection space) to the working
// one. A manager without transforms (no display profile) leaves the pixels alone.
void bakeWorkingProfile(IntImage& pixels, const std::vector<std::uint8_t>& fileProfile, int choice, int id)
{
    if (pixels.depth != IntImage::Depth16) {
        // The transforms run at 16 bits, as the file is read.
        IntImage wide(pixels.width, pixels.height, pixels.layout, IntImage::Depth16);
        // The wide copy has the same layout, so alpha is carried along, and the swap makes it the
        // caller's picture. The caller must therefore look at the depth again afterwards.
        pixels.copyRegion16(wide, 0, 0);
        pixels.swap(wide);
    }
    TSColorManager manager(fileProfile.data(), fileProfile.size());
    if (manager.profileKind != kColorSpaceDisplay)
        applyColorTransform(pixels, manager);
    // With choice 0, or the display's own space as the working one, the pixels stay as the first
    // step left them.
    if (id != kColorSpaceDisplay && choice != 0) {
        // The same manager is pointed at the working profile, and its transform is then run
        // backwards, from the display's space to the working one.
        manager.setProfile(id, getColorSpaceIccProfile(id));
        if (manager.profileKind != kColorSpaceDisplay)
            applyReverseColorTransform(pixels, manager);
    }
}

// The choice that keeps the file's own profile: its pixels are never baked, and the render filter
// gets that profile instead.
constexpr int kLoadedMediaProfileChoice = 1;

bool bakes(const MediaInfo& info, int choice, bool bake, int id)
{
    // Converting needs a profile to start from and a different space to go to; a file whose kind
    // already equals the working one is left untouched.
    return choice != kLoadedMediaProfileChoice && bake && id != info.fProfileKind && !info.fIccProfile.empty();
}

} // namespace

bool loadBakesWorkingProfile(const MediaInfo& info)
{
    // Keys and defaults (2 and true) must match those in loadFloatImageFromFile, or the answer
    // would not fit what the load does.
    XmlPreferences& preferences = appPreferences();
    const int choice = preferences.getInt("WorkingColorProfile", 2);
    return bakes(info, choice, preferences.getBool("ColorProfileBakeImport", true), workingColorSpaceId(choice));
}

bool loadFloatImageFromFile(const char* path, FloatImage& image, MediaInfo* out, LoadFailureNotice notice)
{
    XmlPreferences& preferences = appPreferences();
    const bool bake = preferences.getBool("ColorProfileBakeImport", true);
    const int choice = preferences.getInt("WorkingColorProfile", 2);
    const int id = workingColorSpaceId(choice);

    IntImage pixels(0, 0, IntImage::RGB, IntImage::Depth16);
    MediaInfo info;
    // The float picture is made while the decoded one is still held.
    const int floatChannels = image.channels > 0 ? image.channels : 3;
    // The last argument announces the float copy to the memory check, 3 channels × 4 bytes = 12
    // bytes per pixel for an RGB target. An image with no channel count yet is reckoned as RGB.
    if (!loadIntImageFile(path, pixels, false, &info, nullptr, notice,
                          floatChannels * static_cast<int>(sizeof(float)))) {
        info.freeProperties();
        return false;
    }
    if (bakes(info, choice, bake, id))
        bakeWorkingProfile(pixels, info.fIccProfile, choice, id);

    if (!image.resize(pixels.width, pixels.height)) {
        info.freeProperties();
        return false;
    }
    // Tested after baking, because baking turns an 8-bit picture into a 16-bit one.
    if (pixels.depth == IntImage::Depth16)
        convertSamples<std::uint16_t>(pixels, image);
    else
        convertSamples<std::uint8_t>(pixels, image);

    // The assignment hands the property list on with the other fields, so info must not free it in
    // that case.
    if (out)
        *out = info;
    else
        info.freeProperties();
    return true;
}

ImageModColorProfile* makeWorkingProfileFilter(const MediaInfo* info)
{
    const int choice = workingColorProfileChoice();
    if (choice == kLoadedMediaProfileChoice) {
        // The filter starts without a colour space and gets the file's profile as custom bytes. A
        // null info or a file without a profile gives it an empty one.
        auto* filter = new ImageModColorProfile(kColorSpaceNone);
        filter->setCustomProfile(info ? info->fIccProfile : std::vector<std::uint8_t>());
        return filter;
    }
    const int id = workingColorSpaceId(choice);
    if (id == kColorSpaceNone)
        return nullptr;
    return new ImageModColorProfile(id);
}
