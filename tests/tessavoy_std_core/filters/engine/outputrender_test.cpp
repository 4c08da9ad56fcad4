/*
 * Checks the path from a float photo and a filter list to an integer output image, and from there
 * to a saved file. The tests call renderToOutputImage directly for size, layout, sample scaling,
 * filter handling and colour tagging, then go through ProcessingQueue::renderAndSaveImage, either
 * with a recording function as the saver or with the default one. Expected pixels are worked out
 * by hand or rebuilt from a render without conversion. The recorder fills one record shared by the
 * file, which a test resets before it counts calls.
 */
#include "filters/engine/outputrender.h"

#include "filters/engine/filterdocument.h"
#include "filters/engine/processingqueue.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodexactsize.h"
#include "media/mediainfo.h"
#include "platform/failurereason.h"
#include "testfilters.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A small photo whose pixels differ, so that colour conversions show.
FloatImage makePhoto(int width, int height, int channels)
{
    FloatImage image(width, height, channels);
    // 37 is odd, so i * 37 modulo 256 runs through all 256 values before it repeats: 0, 37, 74,
    // 111 and so on. The samples are whole numbers within the 8-bit range.
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<float>((i * 37) % 256);
    // Alpha is forced to opaque over the pattern, because one value below 255 counts as
    // transparency and changes the layout of the output.
    if (channels == 4)
        for (std::size_t i = 3; i < image.sampleCount(); i += 4)
            image.buffer[i] = 255.0f;
    return image;
}

using Tray = OwnedFilterList;

// Copies the pixels out, so that images are compared by content and not by buffer address.
std::vector<uint8_t> bytesOf(const IntImage& image)
{
    return std::vector<uint8_t>(image.data8(), image.data8() + image.byteCount());
}

TEST(RenderToOutputImageTest, SizeFollowsTheGeometryFiltersWhenNotGiven)
{
    const FloatImage photo = makePhoto(40, 20, 3);
    Tray tray;
    ImageModCrop* crop = tray.add(new ImageModCrop());
    // Variables 1 and 2 each take a quarter off the width: 40 * (1 - 0.25 - 0.25) = 20. The height
    // stays at 20.
    crop->variableAt(1)->ensureFloat()->value = 0.25f;
    crop->variableAt(2)->ensureFloat()->value = 0.25f;
    IntImage output(0, 0, IntImage::RGB, IntImage::Depth8);
    renderToOutputImage(photo, output, 0, 0, tray.list, false, nullptr);
    EXPECT_EQ(output.width, 20);
    EXPECT_EQ(output.height, 20);

    // A width of 12 with a height of 0 is not a usable size, so both numbers are ignored and the
    // cropped size applies again.
    renderToOutputImage(photo, output, 12, 0, tray.list, false, nullptr);
    EXPECT_EQ(output.width, 20) << "one side below 1 is enough";
    renderToOutputImage(photo, output, 8, 6, tray.list, false, nullptr);
    EXPECT_EQ(output.width, 8);
    EXPECT_EQ(output.height, 6);
}

TEST(RenderToOutputImageTest, AlphaOnlyWhenTheSourceHasTransparency)
{
    // All alphas are 255 here, so the render drops the fourth channel although the output was set
    // up as RGBA.
    FloatImage photo = makePhoto(3, 2, 4);
    Tray tray;
    IntImage output(0, 0, IntImage::RGBA, IntImage::Depth8);
    renderToOutputImage(photo, output, 0, 0, tray.list, false, nullptr);
    EXPECT_EQ(output.layout, IntImage::RGB);
    // Index 4 * 4 + 3 is the alpha of the fifth pixel. One step below opaque is enough to keep the
    // channel, and the value has to arrive unrounded as 254.
    photo.buffer[4 * 4 + 3] = 254.0f;
    renderToOutputImage(photo, output, 0, 0, tray.list, false, nullptr);
    EXPECT_EQ(output.layout, IntImage::RGBA);
    EXPECT_EQ(output.data8()[4 * 4 + 3], 254);
    EXPECT_EQ(output.depth, IntImage::Depth8);
}

TEST(RenderToOutputImageTest, SamplesBecome257TimesTruncated)
{
    FloatImage photo(2, 1, 3);
    // In 16 bits 127.9 * 257 = 32870.3 gives 32870 and 0.5 * 257 = 128.5 gives 128. The 8-bit
    // figures equal the high byte of those results: 32870 / 256 gives 128, where truncating 127.9
    // directly would give 127, and 128 / 256 gives 0.
    const float samples[6] = {255.0f, 127.9f, 0.0f, 1.0f, 0.5f, 254.99f};
    std::copy(samples, samples + 6, photo.buffer);
    Tray tray;
    struct Case {
        int depth;
        int bits;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{IntImage::Depth16, 16, {65535, 32870, 0, 257, 128, 65532}},
                          Case{IntImage::Depth8, 8, {255, 128, 0, 1, 0, 255}}}) {
        IntImage output(0, 0, IntImage::RGB, c.depth);
        MediaInfo info;
        // A depth that neither case expects, so the check at the end proves that the render wrote
        // the field.
        info.fBitDepth = 3;
        renderToOutputImage(photo, output, 0, 0, tray.list, false, &info);
        ASSERT_EQ(output.width, 2);
        for (int i = 0; i < 6; ++i) {
            const int v = c.depth == IntImage::Depth16 ? output.data16()[i] : output.data8()[i];
            EXPECT_EQ(v, c.expected[i]) << c.bits << " bits, sample " << i;
        }
        EXPECT_EQ(info.fBitDepth, c.bits);
    }
}

TEST(RenderToOutputImageTest, RunsTheStackOverTheGeometry)
{
    FloatImage photo(4, 4, 3);
    photo.clear();
    Tray tray;
    // The photo is all zero, so each output sample is the sum of the offsets that ran: 10 with the
    // second filter off, 110 if its enabled flag were ignored.
    tray.add(new OffsetFilter(10.0f));
    OffsetFilter* off = tray.add(new OffsetFilter(100.0f));
    off->enabled = false;
    IntImage output(0, 0, IntImage::RGB, IntImage::Depth8);
    renderToOutputImage(photo, output, 2, 2, tray.list, false, nullptr);
    ASSERT_EQ(output.width, 2);
    for (std::size_t i = 0; i < output.sampleCount(); ++i)
        EXPECT_EQ(output.data8()[i], 10);
    // An empty call log on the filter in the tray, next to output that did change, shows that a
    // copy did the work.
    EXPECT_TRUE(static_cast<OffsetFilter*>(tray.list[0])->calls.empty()) << "the tray's own filters are only cloned";
}

TEST(RenderToOutputImageTest, ColourProfileTagsAndConversions)
{
    const FloatImage photo = makePhoto(5, 3, 3);
    // The reference for the blocks below: the same photo rendered without filters or conversion,
    // which must also leave the profile fields empty.
    IntImage plain(0, 0, IntImage::RGB, IntImage::Depth8);
    {
        Tray empty;
        MediaInfo info;
        renderToOutputImage(photo, plain, 0, 0, empty.list, false, &info);
        EXPECT_TRUE(info.fIccProfile.empty());
        EXPECT_EQ(info.fProfileKind, 0);
    }

    // A profile filter on sRGB: nothing is converted, the filter's profile is the tag.
    {
        Tray tray;
        tray.add(new ImageModColorProfile(kColorSpaceSrgb));
        IntImage output(0, 0, IntImage::RGB, IntImage::Depth8);
        MediaInfo info;
        renderToOutputImage(photo, output, 0, 0, tray.list, true, &info);
        EXPECT_EQ(bytesOf(output), bytesOf(plain));
        EXPECT_EQ(info.fProfileKind, kColorSpaceSrgb);
        EXPECT_EQ(info.fIccProfile, getSrgbIccProfile());
    }

    // No profile filter: display space to sRGB, tagged sRGB.
    {
        Tray tray;
        IntImage output(0, 0, IntImage::RGB, IntImage::Depth8);
        MediaInfo info;
        renderToOutputImage(photo, output, 0, 0, tray.list, true, &info);
        // The expected image is built by running the same colour step on the plain 8-bit render,
        // so the test fixes which transform is applied and not its numbers.
        IntImage expected = plain;
        TSColorManager srgb;
        srgb.setProfileType(kColorSpaceSrgb);
        applyReverseColorTransform(expected, srgb);
        EXPECT_EQ(bytesOf(output), bytesOf(expected));
        EXPECT_EQ(info.fProfileKind, kColorSpaceSrgb);
        EXPECT_EQ(info.fIccProfile, getSrgbIccProfile());
    }

    // Adobe RGB: into the display space, then on to sRGB. Without conversion the output
    // keeps the working values and carries the Adobe profile, unless the filter is off.
    {
        Tray tray;
        ImageModColorProfile* adobe = tray.add(new ImageModColorProfile(kColorSpaceAdobeRgb));
        IntImage output(0, 0, IntImage::RGB, IntImage::Depth8);
        MediaInfo info;
        renderToOutputImage(photo, output, 0, 0, tray.list, true, &info);
        IntImage expected = plain;
        TSColorManager working;
        working.setProfileType(kColorSpaceAdobeRgb);
        TSColorManager srgb;
        srgb.setProfileType(kColorSpaceSrgb);
        // The order matters: the working profile first brings the values into display space, and
        // only from there does the reverse transform lead to sRGB.
        applyColorTransform(expected, working);
        applyReverseColorTransform(expected, srgb);
        EXPECT_EQ(bytesOf(output), bytesOf(expected));
        // Guards the check above: if the two transforms cancelled out, a render that skipped them
        // would pass as well.
        EXPECT_NE(bytesOf(output), bytesOf(plain));

        MediaInfo kept;
        renderToOutputImage(photo, output, 0, 0, tray.list, false, &kept);
        EXPECT_EQ(bytesOf(output), bytesOf(plain));
        EXPECT_EQ(kept.fProfileKind, kColorSpaceAdobeRgb);
        EXPECT_EQ(kept.fIccProfile, getAdobeRgbIccProfile());

        adobe->enabled = false;
        MediaInfo disabled;
        renderToOutputImage(photo, output, 0, 0, tray.list, false, &disabled);
        EXPECT_EQ(disabled.fProfileKind, 0);
    }
}

// What the saver seam was handed.
struct SavedCall
{
    int calls = 0;
    std::string path;
    float quality = 0;
    int width = 0;
    int depth = -1;
    int profileKind = -1;
    std::vector<uint8_t> icc;
    std::string label;
    bool result = true;
};
SavedCall saved;

// Stands in for the file writer: it notes its arguments in the shared record and returns the
// result the test has chosen. A null info is recorded as profile -1 with no ICC data and no label.
bool recordingSaver(const std::string& path, const IntImage& image, float quality, const MediaInfo* info,
                    const RowsReady*)
{
    ++saved.calls;
    saved.path = path;
    saved.quality = quality;
    saved.width = image.width;
    saved.depth = image.depth;
    saved.profileKind = info ? info->fProfileKind : -1;
    saved.icc = info ? info->fIccProfile : std::vector<uint8_t>();
    saved.label = info ? info->fLabel : "";
    return saved.result;
}

TEST(RenderAndSaveImageTest, HandsTheTaggedRenderToTheSaver)
{
    const FloatImage photo = makePhoto(6, 4, 3);
    ProcessingQueue queue;
    queue.saver = recordingSaver;
    // Both texts are set beforehand: the count must survive as the prefix of the status line,
    // while the old file name must be replaced.
    queue.fileCountText = GrowString("File 3 of 5");
    queue.progressText = GrowString("old.jpg");
    struct Case {
        int bitDepth;
        bool result;
        int depth;
    };
    for (const Case c : {Case{16, true, IntImage::Depth16}, Case{8, false, IntImage::Depth8}}) {
        saved = SavedCall{};
        // Set after the reset, which would otherwise put the result back to true. The false case
        // checks that the saver's failure is passed on to the caller.
        saved.result = c.result;
        MediaInfo info;
        info.fBitDepth = c.bitDepth;
        info.fLabel = "camera label";
        info.fProfileKind = kColorSpaceAdobeRgb;
        Tray tray;
        // The path mixes both kinds of slash. The saver must get it unchanged, while the status
        // line shows only what follows the last separator, whichever kind that is.
        EXPECT_EQ(queue.renderAndSaveImage(photo, info, GrowString("C:\\pics/out\\photo.png"), 3, 2, tray.list, 77, true),
                  c.result);
        EXPECT_EQ(saved.calls, 1);
        EXPECT_EQ(saved.path, "C:\\pics/out\\photo.png");
        EXPECT_EQ(saved.quality, 77.0f);
        EXPECT_EQ(saved.width, 3);
        EXPECT_EQ(saved.depth, c.depth);
        EXPECT_EQ(saved.profileKind, kColorSpaceSrgb) << "the render's profile replaces the photo's";
        EXPECT_EQ(saved.icc, getSrgbIccProfile());
        EXPECT_EQ(saved.label, "camera label") << "the rest of the photo's record travels along";
        EXPECT_EQ(queue.statusText(), GrowString("File 3 of 5: photo.png"));
    }
    // Without a count text the status is the bare file name, with no leading colon.
    queue.fileCountText = GrowString("");
    queue.renderAndSaveImage(photo, MediaInfo(), GrowString("/a/b.tif"), 0, 0, GrowArray<ImageMod*>(), 90, false);
    EXPECT_EQ(queue.statusText(), GrowString("b.tif"));
    EXPECT_EQ(saved.profileKind, 0);
}

// A document of a few bytes may ask for any output size: past the loaders' own limit
// the render is refused before a buffer is made, and the save with it.
TEST(RenderToOutputImageTest, AnOutputLargerThanAnyPictureIsRefusedWithItsSize)
{
    struct Case
    {
        const char* width;
        const char* height;
        const char* reason;
    };
    // 65535 * 65535 = 4294836225 still fits in 32 unsigned bits, but three channels of it do not.
    // 16385 * 16384 is one column more than 2^28 pixels, which tests the boundary closely.
    const Case cases[] = {
        {"1e9", "1e9", "The output size 1000000000 x 1000000000 is too large."},
        {"65535", "65535", "The output size 65535 x 65535 is too large."},
        {"16385", "16384", "The output size 16385 x 16384 is too large."},
    };
    ImageModExactSize prototype;
    const GrowArray<ImageMod*> prototypes{&prototype};
    const FloatImage photo = makePhoto(8, 6, 3);
    // mkdtemp replaces the six X in place, so it needs the writable buffer of the string, and the
    // file path can be put together only afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "outputrenderXXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/huge.png";
    for (const Case& c : cases) {
        const std::string doc = std::string("<filter version=\"4\"><mod name=\"Output Size Exact\">")
                                + "<var name=\"Width\" type=\"float\">" + c.width + "</var>"
                                + "<var name=\"Height\" type=\"float\">" + c.height + "</var></mod></filter>";
        int status = -1;
        Tray tray;
        for (ImageMod* f : readFilterDocumentText(doc.data(), doc.size(), prototypes, &status))
            tray.add(f);
        // If the reader dropped the filter, the render would fall back to the photo's 8 x 6 and
        // succeed, so the refusal below would not be tested.
        ASSERT_EQ(tray.list.count, 1) << c.width;

        // The output starts with a real 4 x 4 buffer, so the checks for null data and zero width
        // show that a refusal empties it.
        IntImage output(4, 4, IntImage::RGB, IntImage::Depth8);
        clearFailureReason();
        EXPECT_FALSE(renderToOutputImage(photo, output, 0, 0, tray.list, false, nullptr)) << c.width;
        EXPECT_EQ(failureReason(), c.reason);
        EXPECT_EQ(output.data, nullptr);
        EXPECT_EQ(output.width, 0);

        ProcessingQueue queue;
        // Cleared again because the same text is expected a second time; the reason left by the
        // direct render would satisfy the check by itself.
        clearFailureReason();
        EXPECT_FALSE(queue.renderAndSaveImage(photo, MediaInfo(), GrowString(path.c_str()), 0, 0, tray.list, 90, false));
        EXPECT_EQ(failureReason(), c.reason);
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    // The counterpart: the same filter with a moderate size is accepted, even when it enlarges the
    // photo and changes its proportions from 4:3 to 3:2.
    Tray tray;
    ImageModExactSize* size = tray.add(new ImageModExactSize());
    size->variableAt(0)->ensureFloat()->value = 300.0f;
    size->variableAt(1)->ensureFloat()->value = 200.0f;
    IntImage output(0, 0, IntImage::RGB, IntImage::Depth8);
    EXPECT_TRUE(renderToOutputImage(photo, output, 0, 0, tray.list, false, nullptr));
    EXPECT_EQ(output.width, 300);
    EXPECT_EQ(output.height, 200);
    std::filesystem::remove_all(folder);
}

TEST(RenderAndSaveImageTest, DefaultSaverWritesTheFile)
{
    std::string folder = (std::filesystem::temp_directory_path() / "outputrenderXXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/still.png";
    // No saver is assigned, so the queue's own default has to encode and write the file.
    ProcessingQueue queue;
    const FloatImage photo = makePhoto(8, 8, 3);
    EXPECT_TRUE(queue.renderAndSaveImage(photo, MediaInfo(), GrowString(path.c_str()), 0, 0, GrowArray<ImageMod*>(),
                                         90, false));
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    std::filesystem::remove_all(folder);
}

} // namespace
