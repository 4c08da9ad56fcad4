/*
 * Checks the loader that turns a picture file into float samples from 0 to 255, and the filter
 * made for the chosen working colour profile. Each loader test writes its own picture into a
 * temporary folder, loads it and compares the samples or what a refused load left behind. The
 * working profile is read from the application preferences, which the tests share, so a test that
 * depends on it has to set it before it loads.
 */
#include "media/floatimagefile.h"

#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/tscolormanager.h"
#include "media/mediainfo.h"
#include "platform/memorybudget.h"
#include "utilities/floatimage.h"
#include "utilities/xmlpreferences.h"
#include "capturedmessages.h"
#include "tessavoy_std_core/platform/stillfixtures.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace stills;

namespace {

// Nothing here puts the old values back: a setting stays in force until another call replaces it.
void setWorkingProfile(int choice, bool bake)
{
    appPreferences().setInt("WorkingColorProfile", choice, false);
    appPreferences().setBool("ColorProfileBakeImport", bake, false);
}

// A 16-bit sample as the loader scales it.
float scaled(int v)
{
    // 257 × 255 = 65535, so a full 16-bit sample corresponds to 255 and a sample of 257 to 1.
    return static_cast<float>(v) * (1.0f / 257.0f);
}

std::vector<float> samples(const FloatImage& image)
{
    // Reads all rows as one run from the start of row 0, which holds only while the rows lie one
    // after another without padding.
    return std::vector<float>(image.row(0), image.row(0) + static_cast<std::size_t>(image.width) * image.height *
                                                               image.channels);
}

// A colourful JPEG whose Exif names sRGB, so the loader reports the sRGB profile.
std::string srgbTaggedJpeg(const TempFolder& folder)
{
    const std::string path = folder.path("srgb.jpg");
    writeJpeg(path, 32, 24, 3, photoLikeSamples(32, 24));
    addExif(path, {{"Exif.Photo.ColorSpace", "1"}});
    return path;
}

std::vector<float> loadSamples(const std::string& path, int choice, bool bake)
{
    // The preferences must be set first, because the load that follows takes its choice from them.
    setWorkingProfile(choice, bake);
    FloatImage image;
    MediaInfo info;
    EXPECT_TRUE(loadFloatImageFromFile(path.c_str(), image, &info));
    info.freeProperties();
    return samples(image);
}

} // namespace

TEST(LoadFloatImageFromFile, FullScaleSamplesBecomeExactly255AtEitherDepth)
{
    TempFolder folder;
    setWorkingProfile(2, true);
    // Both depths describe the same three greys: an 8-bit value v widens to v × 257, so 1 matches
    // 257 and 255 matches 65535.
    const struct
    {
        int bits;
        std::vector<std::uint16_t> values;
    } cases[] = {{16, {0, 257, 65535}}, {8, {0, 1, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string path = folder.path("grey" + std::to_string(c.bits) + ".png");
        std::vector<std::uint16_t> rgb;
        for (std::uint16_t v : c.values)
            rgb.insert(rgb.end(), {v, v, v});
        writePng(path, 3, 1, PNG_COLOR_TYPE_RGB, c.bits, rgb);

        FloatImage three;
        MediaInfo info;
        ASSERT_TRUE(loadFloatImageFromFile(path.c_str(), three, &info));
        EXPECT_EQ(info.fBitDepth, c.bits);
        info.freeProperties();
        const float one = scaled(257);
        EXPECT_EQ(samples(three), (std::vector<float>{0, 0, 0, one, one, one, 255, 255, 255}));

        // The channel count the image has on entry decides what the loader delivers. The size of 1
        // x 1 is replaced, the 4 stays, and an opaque file then gets an alpha of 255 in each
        // pixel.
        FloatImage four(1, 1, 4);
        ASSERT_TRUE(loadFloatImageFromFile(path.c_str(), four, nullptr));
        EXPECT_EQ(samples(four), (std::vector<float>{0, 0, 0, 255, one, one, one, 255, 255, 255, 255, 255}));
    }
}

TEST(LoadFloatImageFromFile, TransparencyGoesOverBlackOnlyIntoThreeChannels)
{
    TempFolder folder;
    setWorkingProfile(2, true);
    const std::string path = folder.path("alpha.png");
    // The first pixel is white but wholly transparent, the second is about half transparent. Over
    // black the first turns to 0, while four channels keep its white beside an alpha of 0.
    writePng(path, 2, 1, PNG_COLOR_TYPE_RGBA, 16, {65535, 65535, 65535, 0, 65535, 32896, 0, 32768});

    FloatImage three;
    ASSERT_TRUE(loadFloatImageFromFile(path.c_str(), three, nullptr));
    // 65535 × 32768 / 65535 = 32768, 32896 × 32768 / 65535 = 16448 (truncated).
    EXPECT_EQ(samples(three), (std::vector<float>{0, 0, 0, scaled(32768), scaled(16448), 0}));

    FloatImage four(1, 1, 4);
    ASSERT_TRUE(loadFloatImageFromFile(path.c_str(), four, nullptr));
    EXPECT_EQ(samples(four), (std::vector<float>{255, 255, 255, 0, 255, scaled(32896), 0, scaled(32768)}));
}

TEST(LoadFloatImageFromFile, ConvertsOnlyWhenBakingIntoAnotherColourSpace)
{
    TempFolder folder;
    // A display that is not sRGB, so that an sRGB photo converted through it and back
    // does not come out as it went in.
    const std::string display = folder.path("display.icc");
    writeBytes(display, getAdobeRgbIccProfile());
    testsupport::ScopedEnv displayProfile{"TINDRALUX_DISPLAY_PROFILE", display};
    const std::string tagged = srgbTaggedJpeg(folder);
    const std::string plain = folder.path("plain.jpg");
    writeJpeg(plain, 32, 24, 3, photoLikeSamples(32, 24));
    // The reference for the comparisons below: with baking off, the samples come as the file
    // stores them.
    const std::vector<float> asStored = loadSamples(tagged, 3, false);

    EXPECT_EQ(loadSamples(tagged, 3, true), asStored) << "sRGB file, sRGB working space";
    EXPECT_EQ(loadSamples(tagged, 1, true), asStored) << "the loaded media's own profile";
    EXPECT_EQ(loadSamples(tagged, 4, false), asStored) << "baking off";
    EXPECT_NE(loadSamples(tagged, 4, true), asStored) << "sRGB file, Adobe RGB working space";
    // With no profile in the file there is no source space to convert from, so baking changes
    // nothing even though the working space is Adobe RGB.
    EXPECT_EQ(loadSamples(plain, 4, true), loadSamples(plain, 4, false)) << "a file without a profile";
}

TEST(LoadFloatImageFromFile, AFailedLoadLeavesImageAndInformationAlone)
{
    CapturedMessages messages;
    TempFolder folder;
    const std::string path = folder.path("broken.jpg");
    writeBytes(path, {0xFF, 0xD8, 0xFF, 0x00});
    FloatImage image(5, 4, 3);
    // Recognisable values in the image and in the information show whether the failed load wrote
    // to either.
    image.row(0)[0] = 7.0f;
    MediaInfo info;
    info.fBitDepth = 99;
    EXPECT_FALSE(loadFloatImageFromFile(path.c_str(), image, &info));
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.row(0)[0], 7.0f);
    EXPECT_EQ(info.fBitDepth, 99);
    EXPECT_EQ(info.fPhotoProperties, nullptr);
    EXPECT_EQ(messages.shown().size(), 1u);
}

// A picture of a few hundred kilobytes can hold gigabytes of pixels within the pixel
// limit: its buffers (the 16-bit frame, the upright picture, then that picture beside
// the float one: 20 bytes a pixel here) are weighed before any is made. With 64 MB to
// spare, a 16-bit RGBA picture of 2048 x 2048 is refused and one of 512 x 512 opens.
TEST(LoadFloatImageFromFile, APictureLargerThanTheMemoryIsRefusedBeforeItsBuffers)
{
    TempFolder folder;
    const std::string large = folder.path("sparse.png");
    // 2048 × 2048 × 20 bytes is 83,886,080, which the message gives as 84 MB and which is more
    // than the 64 MiB spare. The small picture needs 512 × 512 × 20 = 5,242,880 bytes and fits.
    writeSparsePng(large, 2048, 2048, PNG_COLOR_TYPE_RGB_ALPHA, 16);
    // The file itself must stay small, so that the refusal can only come from the size of its
    // pixels.
    ASSERT_LT(readBytes(large).size(), 1000000u);
    const std::string small = folder.path("small.png");
    writeSparsePng(small, 512, 512, PNG_COLOR_TYPE_RGB_ALPHA, 16);
    setWorkingProfile(2, true);

    // The spare memory is set on top of the margin, which the loader keeps back from the available
    // figure.
    const ScopedAvailableMemory figure(kMemoryMargin + (std::uint64_t(64) << 20));
    CapturedMessages messages;
    FloatImage image(5, 4, 3);
    MediaInfo info;
    EXPECT_FALSE(loadFloatImageFromFile(large.c_str(), image, &info));
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(info.fPhotoProperties, nullptr);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0], "Error: Not enough memory to open this picture (needs 84 MB).");

    EXPECT_TRUE(loadFloatImageFromFile(small.c_str(), image, &info));
    EXPECT_EQ(image.width, 512);
    EXPECT_EQ(image.height, 512);
    // Still the one message from the refused picture: the load that worked added none.
    EXPECT_EQ(messages.shown().size(), 1u);
    info.freeProperties();
}

TEST(MakeWorkingProfileFilter, FollowsTheWorkingChoice)
{
    MediaInfo withProfile;
    withProfile.fIccProfile = getAdobeRgbIccProfile();
    const MediaInfo withoutProfile;

    appPreferences().setInt("WorkingColorProfile", 0, false);
    // Choice 0 means no filter at all, even when the media brings a profile.
    EXPECT_EQ(makeWorkingProfileFilter(&withProfile), nullptr);

    appPreferences().setInt("WorkingColorProfile", 1, false);
    // The caller owns the returned filter, hence the unique_ptr.
    std::unique_ptr<ImageModColorProfile> own(makeWorkingProfileFilter(&withProfile));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->getProfileBytes(), nullptr);
    EXPECT_EQ(*own->getProfileBytes(), withProfile.fIccProfile);
    std::unique_ptr<ImageModColorProfile> none(makeWorkingProfileFilter(&withoutProfile));
    // Choice 1 follows the media's own profile. Without one there is still a filter, only with
    // null profile bytes, so callers must check both the filter and its bytes.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getProfileBytes(), nullptr);

    appPreferences().setInt("WorkingColorProfile", 3, false);
    std::unique_ptr<ImageModColorProfile> srgb(makeWorkingProfileFilter(&withProfile));
    ASSERT_NE(srgb, nullptr);
    ASSERT_NE(srgb->manager, nullptr);
    EXPECT_EQ(srgb->manager->profileKind, kColorSpaceSrgb);
}
