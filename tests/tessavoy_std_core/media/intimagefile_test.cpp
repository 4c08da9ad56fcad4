/*
 * Checks loading picture files into integer images and saving them again: pixels, alpha, depth,
 * orientation, metadata, colour profiles and failures. Most tests write a fixture into a temporary
 * folder, load it with its MediaInfo, and often save it and read the result back, at times with a
 * separate reader so that an error shared by loader and saver would still show. The MediaInfo
 * filled by a load carries depth, tags and profile into the save. Its property list is on the heap
 * and has to be released with freeProperties once the last save has used it.
 */
#include "media/intimagefile.h"

#include "filters/utility/tscolormanager.h"
#include "media/mediainfo.h"
#include "media/multiimageloadersaver.h"
#include "platform/imagecodecs.h"
#include "platform/photometadata.h"
#include "tessavoy_std_core/platform/stillfixtures.h"
#include "utilities/intimage.h"
#include "capturedmessages.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <libheif/heif.h>
#include <memory>

using namespace stills;

// The HEVC encoder that makes the HEIF fixture keeps one allocation of its own until
// the process ends; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}

namespace {

// Gives four 16-bit values whatever the image stores: 8-bit samples are widened by 257, and an
// image without alpha reports 65535 for it. That lets the tests compare images of different
// layouts and depths.
std::vector<std::uint16_t> pixel16(const IntImage& image, int x, int y)
{
    std::uint16_t p[4];
    image.pixel16(x, y, p);
    return {p[0], p[1], p[2], p[3]};
}

// A 3 x 2 RGB PNG whose pixels are told apart by their red value: a b c / d e f.
void writeLetters(const std::string& path)
{
    std::vector<std::uint16_t> samples;
    for (int v : {10, 20, 30, 40, 50, 60})
        samples.insert(samples.end(), {static_cast<std::uint16_t>(v), 0, 0});
    writePng(path, 3, 2, PNG_COLOR_TYPE_RGB, 8, samples);
}

std::vector<std::vector<int>> redRows(const IntImage& image)
{
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(image.height));
    // Dividing by 257 undoes the widening of 8-bit samples, so a red of 10, read as 2570, is
    // listed as 10 again.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            rows[y].push_back(pixel16(image, x, y)[0] / 257);
    return rows;
}

void writeGreyJpeg(const std::string& path, int width = 8, int height = 8)
{
    writeJpeg(path, width, height, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 128));
}

void writeColourJpeg(const std::string& path)
{
    std::vector<std::uint8_t> samples;
    // One flat colour with three unequal channels, so compression changes it little and swapped
    // channels would be noticed.
    for (int i = 0; i < 16 * 16; ++i)
        samples.insert(samples.end(), {200, 100, 50});
    writeJpeg(path, 16, 16, 3, samples);
}

} // namespace

TEST(IntImageFileLoad, AlphaIsKeptOnlyWhenSomePixelUsesIt)
{
    TempFolder folder;
    struct Case {
        const char* name;
        // The first pixel is opaque in both files. 65534 is just one step below opaque, and
        // already enough to keep the alpha channel; with 65535 throughout, the image is reduced to
        // RGB.
        std::uint16_t secondAlpha;
        int layout;
    } cases[] = {{"opaque.png", 65535, IntImage::RGB}, {"translucent.png", 65534, IntImage::RGBA}};
    for (const Case& c : cases) {
        const std::string path = folder.path(c.name);
        writePng(path, 2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {1000, 2000, 3000, 65535, 4000, 5000, 6000, c.secondAlpha});
        IntImage image;
        MediaInfo info;
        ASSERT_TRUE(loadIntImageFile(path, image, false, &info)) << c.name;
        EXPECT_EQ(image.layout, c.layout) << c.name;
        EXPECT_EQ(image.depth, IntImage::Depth16) << c.name;
        EXPECT_EQ(info.fBitDepth, 16) << c.name;
        // Holds for the RGB result too, because the missing alpha reads as 65535, the value the
        // opaque file had.
        EXPECT_EQ(pixel16(image, 1, 0), (std::vector<std::uint16_t>{4000, 5000, 6000, c.secondAlpha})) << c.name;
        info.freeProperties();
    }
}

TEST(IntImageFileLoad, GreyJpegBecomesEightBitRgb)
{
    TempFolder folder;
    const std::string path = folder.path("grey.jpg");
    writeGreyJpeg(path);
    IntImage image;
    MediaInfo info;
    ASSERT_TRUE(loadIntImageFile(path, image, false, &info));
    EXPECT_EQ(image.layout, IntImage::RGB);
    EXPECT_EQ(image.depth, IntImage::Depth8);
    EXPECT_EQ(info.fBitDepth, 8);
    // Column 5 of row 3 in a picture 8 wide: 3 × (3 × 8 + 5) = byte 87. A grey file has one
    // channel, and the loader repeats it in all three.
    const std::uint8_t* p = image.data8() + 3 * (3 * 8 + 5);
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[2], 128);
    info.freeProperties();
}

TEST(IntImageFileLoad, SixteenBitTiffStaysSixteenBitWhenSavedAsPng)
{
    TempFolder folder;
    const std::string tiff = folder.path("deep.tif");
    // Values such as 258 and 12345 have unequal high and low bytes, so a detour through 8 bits or
    // a swap of the bytes would change them.
    const std::uint16_t samples[] = {1, 258, 65535, 40000, 12345, 0};
    writeTiff(tiff, 2, 1, 3, 16, samples);
    IntImage image;
    MediaInfo info;
    ASSERT_TRUE(loadIntImageFile(tiff, image, false, &info));
    EXPECT_EQ(image.depth, IntImage::Depth16);
    EXPECT_EQ(info.fBitDepth, 16);
    EXPECT_EQ(pixel16(image, 1, 0), (std::vector<std::uint16_t>{40000, 12345, 0, 65535}));

    const std::string png = folder.path("deep.png");
    // The information has to go along: its bit depth of 16 is what makes the PNG a 16-bit one. The
    // image's own depth does not decide that.
    ASSERT_TRUE(saveIntImageFile(png, image, 90, &info));
    const PngContent written = readPng(png);
    EXPECT_EQ(written.bitDepth, 16);
    EXPECT_EQ(written.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(written.samples, (std::vector<std::uint16_t>{1, 258, 65535, 40000, 12345, 0}));
    info.freeProperties();
}

TEST(IntImageFileLoad, OrientationTagTurnsThePixelsUpright)
{
    TempFolder folder;
    // Source a b c / d e f as 10 20 30 / 40 50 60.
    struct Case {
        // Orientation 6 is a quarter turn clockwise: the lower left 40 moves to the upper left and
        // the first row reads 40 10. From 5 on, width and height change places. 9 lies outside the
        // tag's range of 1 to 8 and leaves the pixels as stored.
        int orientation;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {1, {{10, 20, 30}, {40, 50, 60}}},
        {2, {{30, 20, 10}, {60, 50, 40}}},
        {3, {{60, 50, 40}, {30, 20, 10}}},
        {4, {{40, 50, 60}, {10, 20, 30}}},
        {5, {{10, 40}, {20, 50}, {30, 60}}},
        {6, {{40, 10}, {50, 20}, {60, 30}}},
        {7, {{60, 30}, {50, 20}, {40, 10}}},
        {8, {{30, 60}, {20, 50}, {10, 40}}},
        {9, {{10, 20, 30}, {40, 50, 60}}},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path("turned" + std::to_string(c.orientation) + ".png");
        writeLetters(path);
        addExif(path, {{"Exif.Image.Orientation", std::to_string(c.orientation)}});
        IntImage image;
        ASSERT_TRUE(loadIntImageFile(path, image, false, nullptr)) << c.orientation;
        EXPECT_EQ(redRows(image), c.rows) << "orientation " << c.orientation;
    }
}

TEST(IntImageFileLoad, UprightSaveCarriesNoOrientationTag)
{
    TempFolder folder;
    const std::string source = folder.path("turned.jpg");
    writeColourJpeg(source);
    // The load already turns the pixels for tag 8. Were the tag written to the saved file as well,
    // a viewer would turn the picture a second time, so it is dropped while the make stays.
    addExif(source, {{"Exif.Image.Orientation", "8"}, {"Exif.Image.Make", "Canon"}});
    IntImage image;
    MediaInfo info;
    ASSERT_TRUE(loadIntImageFile(source, image, false, &info));
    const std::string saved = folder.path("upright.jpg");
    ASSERT_TRUE(saveIntImageFile(saved, image, 90, &info));
    const Exiv2::ExifData exif = readExif(saved);
    EXPECT_FALSE(hasExif(exif, "Exif.Image.Orientation"));
    EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "Canon");
    info.freeProperties();
}

TEST(IntImageFileLoad, FailuresLeaveTheImageAndReportTheStep)
{
    TempFolder folder;
    const std::string text = folder.path("notes.jpg");
    // The name says JPEG but the content does not. The expected message names a missing decoder,
    // not a damaged JPEG, so the content decides here.
    writeBytes(text, {'h', 'e', 'l', 'l', 'o'});
    const std::string truncated = folder.path("cut.jpg");
    writeColourJpeg(truncated);
    std::vector<std::uint8_t> bytes = readBytes(truncated);
    // Half of the file keeps its start, so it is still recognised as a JPEG and fails only while
    // it is being decoded.
    bytes.resize(bytes.size() / 2);
    writeBytes(truncated, bytes);
    // What is no regular file is refused without waiting for a writer or reading a folder.
    const testsupport::Fifo pipe(folder.path("pipe.jpg"));
    const testsupport::Fifo rawPipe(folder.path("pipe.tli"));
    const testsupport::Fifo cameraPipe(folder.path("pipe.dng"));
    // Without the pipes in place, the cases below would fail with a missing file instead of
    // testing the refusal.
    ASSERT_TRUE(pipe.made && rawPipe.made && cameraPipe.made);
    std::filesystem::create_directory(folder.path("album.png"));
    const std::string notRegular = "Cannot decode file 002. (not a regular file)";
    const std::pair<std::string, std::string> cases[] = {
        {text, "Cannot decode file 002. (no decoder for this kind of file)"},
        {truncated, "Cannot decode file 002. (not a readable JPEG picture)"},
        {folder.path("missing.png"), "Cannot decode file 002. (No such file or directory)"},
        {pipe.path, notRegular},
        {cameraPipe.path, notRegular},
        {folder.path("album.png"), notRegular},
    };
    for (const auto& [path, expected] : cases) {
        // Size, layout and first sample are all unlike what a load would produce, so the checks at
        // the end of the loop would notice a partly written image.
        IntImage image(2, 2, IntImage::Grey, IntImage::Depth8);
        image.data8()[0] = 7;
        std::string message;
        const CapturedMessages messages;
        EXPECT_FALSE(loadIntImageFile(path, image, false, nullptr, &message)) << path;
        EXPECT_EQ(message, expected) << path;
        // The shown text has "Error: " in front; the text handed back through the message argument
        // does not.
        EXPECT_EQ(shownMessages, std::vector<std::string>{"Error: " + expected}) << path;
        // A load in the background prints the same message and shows nothing.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(loadIntImageFile(path, image, false, nullptr, &message, LoadFailureNotice::Printed)) << path;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + "\n") << path;
        EXPECT_EQ(message, expected) << path;
        // Still one entry, from the first load, so the printed variant added no message on screen.
        EXPECT_EQ(shownMessages.size(), 1u) << path;
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.layout, IntImage::Grey);
        EXPECT_EQ(image.data8()[0], 7);
    }
    // The raw format's failures are the reason alone.
    IntImage image;
    std::string message;
    EXPECT_FALSE(loadIntImageFile(rawPipe.path, image, false, nullptr, &message));
    EXPECT_EQ(message, "not a regular file");
}

TEST(IntImageFileMetadata, SummaryFieldsComeFromTheProperties)
{
    TempFolder folder;
    const std::string path = folder.path("camera.jpg");
    writeColourJpeg(path);
    addExif(path, kCameraTags);
    IntImage image;
    MediaInfo info;
    ASSERT_TRUE(loadIntImageFile(path, image, false, &info));
    EXPECT_EQ(info.fLocation, "48.85825 N 2.2945 E");
    EXPECT_EQ(info.fCamera, "Canon EOS 5D");
    EXPECT_EQ(info.fDateTaken, "2019/07/14 10:30:05");
    EXPECT_EQ(info.fFNumber, 2.8f);
    EXPECT_EQ(info.fExposureNumerator, 1);
    EXPECT_EQ(info.fExposureDenominator, 250);
    ASSERT_NE(info.fPhotoProperties, nullptr);
    // The length and both ends of the list are fixed, which holds its order as well as its
    // content.
    EXPECT_EQ(info.fPhotoProperties->size(), 137u);
    EXPECT_EQ(info.fPhotoProperties->front().name, "System.Photo.Aperture");
    EXPECT_EQ(info.fPhotoProperties->back().name, "System.GPS.VersionID");
    info.freeProperties();
    // Releasing also sets the pointer back to null, so the information no longer refers to the
    // freed list.
    EXPECT_EQ(info.fPhotoProperties, nullptr);
}

TEST(IntImageFileMetadata, PartialTagsFillWhatTheyCan)
{
    TempFolder folder;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> tags;
        // Make and model are joined with a space that follows the make even when no model comes
        // after it, hence "Canon ". A model alone gets no space in front.
        std::string camera;
        // Degrees, minutes and seconds become decimal degrees: 33 + 52/60 + 0/3600 = 33.866667 and
        // 151 + 12/60 + 36/3600 = 151.21. The reference letter follows the number, so the south is
        // not shown by a minus sign.
        std::string location;
    } cases[] = {
        // No GPS: the references alone give no location.
        {"norefs.jpg", {{"Exif.Image.Make", "Canon"}, {"Exif.GPSInfo.GPSLatitudeRef", "N"}}, "Canon ", ""},
        // A latitude with two parts contributes nothing, and the longitude then neither.
        {"short.jpg", {{"Exif.GPSInfo.GPSLatitude", "48/1 51/1"}, {"Exif.GPSInfo.GPSLongitude", "2/1 17/1 402/10"}},
         "", ""},
        {"south.jpg",
         {{"Exif.Image.Model", "X100"},
          {"Exif.GPSInfo.GPSLatitude", "33/1 52/1 0/1"},
          {"Exif.GPSInfo.GPSLatitudeRef", "S"},
          {"Exif.GPSInfo.GPSLongitude", "151/1 12/1 36/1"},
          {"Exif.GPSInfo.GPSLongitudeRef", "E"}},
         "X100", "33.866667 S 151.21 E"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path(c.name);
        writeColourJpeg(path);
        addExif(path, c.tags);
        IntImage image;
        MediaInfo info;
        ASSERT_TRUE(loadIntImageFile(path, image, false, &info)) << c.name;
        EXPECT_EQ(info.fCamera, c.camera) << c.name;
        EXPECT_EQ(info.fLocation, c.location) << c.name;
        info.freeProperties();
    }
}

TEST(IntImageFileMetadata, SavedFilesKeepTheTagsAndTheProfile)
{
    TempFolder folder;
    const std::string source = folder.path("camera.jpg");
    const std::vector<std::uint8_t> embedded = getRec709IccProfile();
    writeJpeg(source, 16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 90), embedded);
    addExif(source, kCameraTags);
    IntImage image;
    MediaInfo info;
    ASSERT_TRUE(loadIntImageFile(source, image, false, &info));
    // Kind 1 is a profile embedded in the file. The rest of the test relies on it, since the saver
    // takes the profile from this information.
    ASSERT_EQ(info.fProfileKind, 1);
    for (const char* name : {"edited.jpg", "edited.png", "edited.tif"}) {
        const std::string saved = folder.path(name);
        ASSERT_TRUE(saveIntImageFile(saved, image, 85, &info)) << name;
        const Exiv2::ExifData exif = readExif(saved);
        for (const auto& [key, value] : kCameraTags)
            EXPECT_EQ(exifText(exif, key), value) << name << " " << key;
        IntImage back;
        MediaInfo backInfo;
        ASSERT_TRUE(loadIntImageFile(saved, back, false, &backInfo)) << name;
        EXPECT_EQ(backInfo.fIccProfile, embedded) << name;
        EXPECT_EQ(back.width, 16) << name;
        // Compared in 8-bit steps. The picture is one flat grey, so that even the JPEG gives the
        // same value back.
        EXPECT_EQ(pixel16(back, 3, 3)[1] / 257, pixel16(image, 3, 3)[1] / 257) << name;
        backInfo.freeProperties();
    }
    // Reads the profiles without the loader under test, which shows that they are really in the
    // files.
    EXPECT_EQ(readJpegIcc(folder.path("edited.jpg")), embedded);
    EXPECT_EQ(readPng(folder.path("edited.png")).icc, embedded);
    info.freeProperties();
}

TEST(IntImageFileMetadata, AMakerNoteIsLaidOutAfreshOrLeftOut)
{
    TempFolder folder;
    const std::string canon = folder.path("canon.jpg");
    writeCanonJpeg(canon);
    // Makes sure the fixture has a maker note at all; otherwise its absence after a save would say
    // nothing about the saver.
    ASSERT_TRUE(hasExif(readExif(canon), "Exif.Photo.MakerNote"));
    // A maker note of a camera Exiv2 does not know, which it can only copy as bytes.
    const std::string unknown = folder.path("unknown.jpg");
    writeJpeg(unknown, 16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 90));
    addExif(unknown, {{"Exif.Image.Make", "Acme"},
                      {"Exif.Image.Model", "One"},
                      {"Exif.Image.ImageDescription", std::string(300, 'd')},
                      {"Exif.Photo.FNumber", "28/10"}});
    {
        // The inner block closes Exiv2's image before the loader opens the same file.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(unknown);
        image->readMetadata();
        Exiv2::DataValue note(Exiv2::undefined);
        // For a value of undefined type, Exiv2 reads this text as a row of decimal byte values.
        note.read("1 0 2 0 2 0 12 0 0 0 18 0 0 0 0 0 0 0 65 99 109 101 32 110 111 116 101 0");
        image->exifData()["Exif.Photo.MakerNote"] = note;
        image->writeMetadata();
    }

    const struct
    {
        std::string source;
        // A note can hold offsets that fit only its old place in the file. One that Exiv2 can
        // parse is written anew with matching offsets and kept; one it could only copy is left
        // out.
        bool keepsNote;
    } cases[] = {{canon, true}, {unknown, false}};
    for (const auto& c : cases) {
        IntImage image;
        MediaInfo info;
        ASSERT_TRUE(loadIntImageFile(c.source, image, false, &info)) << c.source;
        for (const char* name : {"saved.jpg", "saved.png", "saved.tif"}) {
            const std::string saved = folder.path(name);
            SCOPED_TRACE(c.source + " as " + name);
            ASSERT_TRUE(saveIntImageFile(saved, image, 90, &info));
            // Exiv2 warns while reading when a directory or an offset does not fit, so an empty
            // list shows that the rewritten tags are consistent in each of the three formats.
            EXPECT_EQ(exiv2WarningsReading(saved), std::vector<std::string>());
            const Exiv2::ExifData exif = readExif(saved);
            EXPECT_EQ(hasExif(exif, "Exif.Photo.MakerNote"), c.keepsNote);
            EXPECT_EQ(exifText(exif, "Exif.Photo.FNumber"), "28/10") << "the other tags stay";
            // The tags inside the note are read one by one, because a note that is present could
            // still be unreadable.
            if (c.keepsNote) {
                EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "Canon");
                EXPECT_EQ(exifText(exif, "Exif.Canon.FirmwareVersion"), "Firmware Version 1.0.0");
                EXPECT_EQ(exifText(exif, "Exif.Canon.OwnerName"), "Test Owner");
                EXPECT_EQ(exifText(exif, "Exif.Canon.ModelID"), "2147484293");
                EXPECT_EQ(exifText(exif, "Exif.CanonCs.Macro"), "2");
            }
        }
        info.freeProperties();
    }
}

TEST(IntImageFileProfiles, ExifSrgbIsTaggedInJpegAndEmbeddedInPng)
{
    TempFolder folder;
    const std::string source = folder.path("srgb.jpg");
    writeColourJpeg(source);
    addExif(source, {{"Exif.Photo.ColorSpace", "1"}});
    IntImage image;
    MediaInfo info;
    ASSERT_TRUE(loadIntImageFile(source, image, false, &info));
    // Kind 3 stands for sRGB named only by the Exif colour space tag. The file has no profile, yet
    // the information is given the bytes of the sRGB one.
    EXPECT_EQ(info.fProfileKind, 3);
    EXPECT_EQ(info.fIccProfile, getSrgbIccProfile());

    const std::string jpeg = folder.path("again.jpg");
    ASSERT_TRUE(saveIntImageFile(jpeg, image, 90, &info));
    // The JPEG says sRGB by the tag alone and gets no embedded profile, while the PNG below does
    // get the profile bytes.
    EXPECT_EQ(exifText(readExif(jpeg), "Exif.Photo.ColorSpace"), "1");
    EXPECT_TRUE(readJpegIcc(jpeg).empty());

    const std::string png = folder.path("again.png");
    ASSERT_TRUE(saveIntImageFile(png, image, 90, &info));
    EXPECT_EQ(readPng(png).icc, getSrgbIccProfile());
    info.freeProperties();
}

TEST(IntImageFileProfiles, EmbeddedProfileWithExifAdobeGetsKindFour)
{
    TempFolder folder;
    const std::vector<std::uint8_t> embedded = getRec709IccProfile();
    // An empty profile would write fixtures without one, and the kinds below would then mean
    // something else.
    ASSERT_FALSE(embedded.empty());
    struct Case {
        const char* name;
        const char* colorSpace; // null: no Exif colour space
        // An embedded profile gives kind 1. An Exif colour space of 2 raises it to 4, while 65535,
        // uncalibrated, leaves it at 1. The embedded bytes are handed on unchanged in all three
        // cases.
        int kind;
    } cases[] = {{"adobe.jpg", "2", 4}, {"plain.jpg", nullptr, 1}, {"uncalibrated.jpg", "65535", 1}};
    for (const Case& c : cases) {
        const std::string path = folder.path(c.name);
        std::vector<std::uint8_t> samples(16 * 16 * 3, 90);
        writeJpeg(path, 16, 16, 3, samples, embedded);
        if (c.colorSpace)
            addExif(path, {{"Exif.Photo.ColorSpace", c.colorSpace}});
        IntImage image;
        MediaInfo info;
        ASSERT_TRUE(loadIntImageFile(path, image, false, &info)) << c.name;
        EXPECT_EQ(info.fProfileKind, c.kind) << c.name;
        EXPECT_EQ(info.fIccProfile, embedded) << c.name;
        info.freeProperties();
    }
}

TEST(IntImageFileSave, FormatFollowsTheExtensionAndTheInfo)
{
    TempFolder folder;
    IntImage image(2, 1, IntImage::RGBA, IntImage::Depth16);
    // Two RGBA pixels. Saved at 8 bits, a sample keeps its high byte: 0x1234 becomes 0x12, and
    // 0x00FF becomes 0, where rounding would have given 1.
    const std::uint16_t samples[] = {0x1234, 0xFFFF, 0x0101, 0x8000, 0, 0x00FF, 0xFF00, 0xFFFF};
    std::copy(std::begin(samples), std::end(samples), image.data16());
    MediaInfo deep;
    deep.fBitDepth = 16;
    struct Case {
        const char* name;
        // The depth of the PNG comes from here. Without information a 16-bit image is saved with 8
        // bits; with fBitDepth 16 all bits are kept.
        const MediaInfo* info;
        int bitDepth;
        int colorType;
        std::vector<std::uint16_t> samples;
    } cases[] = {
        {"plain.png", nullptr, 8, PNG_COLOR_TYPE_RGB_ALPHA, {0x12, 0xFF, 0x01, 0x80, 0, 0, 0xFF, 0xFF}},
        {"deep.png", &deep, 16, PNG_COLOR_TYPE_RGB_ALPHA, {0x1234, 0xFFFF, 0x0101, 0x8000, 0, 0x00FF, 0xFF00, 0xFFFF}},
        {"UPPER.PNG", nullptr, 8, PNG_COLOR_TYPE_RGB_ALPHA, {0x12, 0xFF, 0x01, 0x80, 0, 0, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        // The upper-case name must choose PNG just as the lower-case ones do, since the format is
        // taken from the extension.
        const std::string path = folder.path(c.name);
        ASSERT_TRUE(saveIntImageFile(path, image, 90, c.info)) << c.name;
        const PngContent png = readPng(path);
        EXPECT_EQ(png.bitDepth, c.bitDepth) << c.name;
        EXPECT_EQ(png.colorType, c.colorType) << c.name;
        EXPECT_EQ(png.samples, c.samples) << c.name;
        // No information, or information without a profile, means that none is embedded.
        EXPECT_TRUE(png.icc.empty()) << c.name;
    }
    // JPEG drops alpha; TIFF keeps it, deflated, red first at 16 bits.
    const std::string jpeg = folder.path("photo.jpeg");
    ASSERT_TRUE(saveIntImageFile(jpeg, image, 90, nullptr));
    IntImage back;
    ASSERT_TRUE(loadIntImageFile(jpeg, back, false, nullptr));
    EXPECT_EQ(back.layout, IntImage::RGB);

    const std::string tiff = folder.path("deep.tiff");
    ASSERT_TRUE(saveIntImageFile(tiff, image, 90, &deep));
    // Read with libtiff itself, because the loader would hide how the samples are compressed and
    // ordered in the file.
    TIFF* tif = TIFFOpen(tiff.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t compression = 0, spp = 0, bps = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    // Two pixels of four samples each fill the one scanline.
    std::vector<std::uint16_t> row(8);
    TIFFReadScanline(tif, row.data(), 0, 0);
    TIFFClose(tif);
    EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
    EXPECT_EQ(spp, 4);
    EXPECT_EQ(bps, 16);
    EXPECT_EQ(row, (std::vector<std::uint16_t>(std::begin(samples), std::end(samples))));
}

TEST(IntImageFileSave, EightBitChannelsStayInOrder)
{
    TempFolder folder;
    IntImage image(16, 16, IntImage::RGB, IntImage::Depth8);
    // Red, green and blue differ widely, so an exchange of red and blue anywhere between saving
    // and loading would go far past the tolerance.
    for (int i = 0; i < 16 * 16; ++i) {
        image.data8()[3 * i + 0] = 200;
        image.data8()[3 * i + 1] = 100;
        image.data8()[3 * i + 2] = 40;
    }
    for (const char* name : {"order.jpg", "order.png", "order.tif"}) {
        const std::string path = folder.path(name);
        ASSERT_TRUE(saveIntImageFile(path, image, 95, nullptr)) << name;
        IntImage back;
        ASSERT_TRUE(loadIntImageFile(path, back, false, nullptr)) << name;
        ASSERT_EQ(back.depth, IntImage::Depth8) << name;
        // Column 8 of row 8, in the middle of the picture.
        const std::uint8_t* p = back.data8() + 3 * (16 * 8 + 8);
        // The tolerance of 3 is for the JPEG, which is lossy; all three formats run through the
        // same check.
        EXPECT_NEAR(p[0], 200, 3) << name;
        EXPECT_NEAR(p[1], 100, 3) << name;
        EXPECT_NEAR(p[2], 40, 3) << name;
    }
}

TEST(IntImageFileLoad, DisplayConversionChangesColourButNotAlpha)
{
    TempFolder folder;
    const std::string path = folder.path("adobe.png");
    writePng(path, 1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {30000, 20000, 10000, 40000}, getAdobeRgbIccProfile());
    IntImage plain, converted;
    ASSERT_TRUE(loadIntImageFile(path, plain, false, nullptr));
    // The third argument asks for conversion to the display's colours. The same file is loaded
    // with and without it, so the conversion is the one difference between the two images.
    ASSERT_TRUE(loadIntImageFile(path, converted, true, nullptr));
    EXPECT_EQ(pixel16(plain, 0, 0), (std::vector<std::uint16_t>{30000, 20000, 10000, 40000}));
    const std::vector<std::uint16_t> p = pixel16(converted, 0, 0);
    // Only the three colours are compared here; the alpha has to come through as exactly 40000, as
    // it is no colour.
    EXPECT_NE(std::vector<std::uint16_t>(p.begin(), p.begin() + 3), (std::vector<std::uint16_t>{30000, 20000, 10000}));
    EXPECT_EQ(p[3], 40000);
}

TEST(IntImageFileSave, MetadataTooLargeForJpegIsLeftOut)
{
    TempFolder folder;
    IntImage image(8, 8, IntImage::RGB, IntImage::Depth8);
    std::fill(image.data8(), image.data8() + image.byteCount(), 60);
    MediaInfo info;
    // The list is made with new because freeProperties at the end of the test releases it.
    info.fPhotoProperties = new std::vector<PhotoProperty>{
        {PropValue::fromText("Canon"), "System.Photo.CameraManufacturer"},
        {PropValue::fromUInt8Vector(std::vector<std::uint8_t>(70000, 1)), "System.Photo.MakerNote"}};
    const std::string path = folder.path("big-exif.jpg");
    ASSERT_TRUE(saveIntImageFile(path, image, 90, &info));
    IntImage back;
    // A JPEG segment has a 16-bit length, so it cannot hold a note of 70000 bytes. The save still
    // succeeds and must leave a file that opens, without the metadata.
    EXPECT_TRUE(loadIntImageFile(path, back, false, nullptr));
    EXPECT_EQ(back.width, 8);
    // A PNG has room for it.
    const std::string png = folder.path("big-exif.png");
    ASSERT_TRUE(saveIntImageFile(png, image, 90, &info));
    EXPECT_EQ(exifText(readExif(png), "Exif.Image.Make"), "Canon");
    info.freeProperties();
}

TEST(IntImageFileSave, FailuresBeforeThePixelsArePrinted)
{
    TempFolder folder;
    IntImage rgb(2, 2, IntImage::RGB, IntImage::Depth8);
    std::fill(rgb.data8(), rgb.data8() + rgb.byteCount(), 9);
    // An image that was never given a size has no pixels to save.
    const IntImage empty;
    struct Case {
        const char* what;
        const IntImage* image;
        float quality;
        std::string path;
        const char* printed;
        // Longer than the printed line: the reason follows in brackets, while standard output gets
        // the general text only.
        const char* message;
    } cases[] = {
        {"no pixels", &empty, 90.0f, folder.path("empty.png"), "SORRY - bad format for this format\n",
         "SORRY - bad format for this format (the image has no pixels)"},
        {"quality past 100", &rgb, 250.0f, folder.path("q.jpg"), "SORRY - bad format for this format\n",
         "SORRY - bad format for this format (the quality is out of range)"},
        // The file is opened only once the pixels are encoded: nothing printed then,
        // and the message is the reason alone.
        {"missing folder", &rgb, 90.0f, folder.path("no/such.png"), "", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A leftover text that the failed save has to replace, so a message that was never set
        // would be noticed.
        std::string message = "stale";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(saveIntImageFile(c.path, *c.image, c.quality, nullptr, &message));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(message, c.message);
    }
    // None of the three failures may leave a file, not even an empty or a temporary one.
    EXPECT_EQ(folder.entryCount(), 0u);
}

TEST(IntImageFileSave, FailedSaveLeavesTheOldFileIntact)
{
    TempFolder folder;
    IntImage wide(70000, 1, IntImage::RGB, IntImage::Depth8); // wider than JPEG allows
    std::fill(wide.data8(), wide.data8() + wide.byteCount(), 0);
    IntImage noisy(512, 512, IntImage::RGB, IntImage::Depth8);
    // A simple shift-and-xor generator with a fixed seed gives the same noise on each run. Noise
    // hardly compresses, so the 512 × 512 × 3 = 786,432 bytes stay far above the 64 KiB limit in
    // the deflated formats too.
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < noisy.byteCount(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        noisy.data8()[i] = static_cast<std::uint8_t>(state);
    }

    // Each fails with its reason as the whole message: these failures have no designed text.
    struct Case {
        const char* name;
        const IntImage* image;
        // The wide JPEG fails in the encoder, before the size of the file matters; the others fail
        // while their bytes are being written.
        bool limitFileSize;
        const char* message;
    } cases[] = {{"wide.jpg", &wide, false, "Maximum supported image dimension is 65500 pixels"},
                 {"big.png", &noisy, true, "File too large"},
                 {"big.tli", &noisy, true, "File too large"},
                 {"big.tif", &noisy, true, "File too large"}};
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        const std::string path = folder.path(c.name);
        writeBytes(path, old);
        bool saved_ok = true;
        std::string message;
        {
            // The limit lives in this block only, so that it is gone again before the checks run
            // and the next old file is written. The pointer stays null for the case that needs no
            // limit.
            std::unique_ptr<testsupport::ScopedFileSizeLimit> limit;
            if (c.limitFileSize) // the new file cannot be written whole
                limit = std::make_unique<testsupport::ScopedFileSizeLimit>(64 * 1024);
            saved_ok = saveIntImageFile(path, *c.image, 90, nullptr, &message);
        }
        EXPECT_FALSE(saved_ok) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        // The old bytes must survive a failure, which rules out writing straight into the target
        // file.
        EXPECT_EQ(readBytes(path), old) << c.name;
    }
    // One file per case is expected: the old one.
    EXPECT_EQ(folder.entryCount(), std::size(cases)); // no temporary file left behind
}

TEST(IntImageFileLoad, HeifComesUprightWithItsExif)
{
    TempFolder folder;
    const std::string path = folder.path("photo.heic");
    {
        // 64 x 32, red on the left and blue on the right, stored turned: the file says
        // to show it turned a quarter clockwise.
        heif_context* context = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_image* image = nullptr;
        heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, 64, 32, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // The stride is the library's own and may be longer than the 64 × 3 = 192 bytes of
                // a row, so rows are found through it.
                std::uint8_t* p = plane + y * stride + 3 * x;
                p[0] = x < 32 ? 220 : 20;
                p[1] = 20;
                p[2] = x < 32 ? 20 : 220;
            }
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = heif_orientation_rotate_90_cw;
        heif_image_handle* handle = nullptr;
        ASSERT_EQ(heif_context_encode_image(context, image, encoder, options, &handle).code, heif_error_Ok);
        // The Exif orientation repeats what the container already did.
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Image.Model"] = "R5";
        // The cast gives the value the 16-bit type this tag has in Exif. Tag 6 is the same quarter
        // turn as the container's, so a loader that obeyed both would show the picture upside
        // down.
        exif["Exif.Image.Orientation"] = std::uint16_t(6);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        // The Exif block is attached to the encoded picture's handle, so it can be added only
        // after encoding, and before the context is written out.
        heif_context_add_exif_metadata(context, handle, blob.data(), static_cast<int>(blob.size()));
        ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
        heif_image_handle_release(handle);
        heif_encoding_options_free(options);
        heif_image_release(image);
        heif_encoder_release(encoder);
        heif_context_free(context);
    }
    IntImage image;
    MediaInfo info;
    ASSERT_TRUE(loadIntImageFile(path, image, false, &info));
    // The quarter turn makes 32 x 64 out of 64 x 32.
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 64);
    EXPECT_EQ(info.fCamera, "Canon R5");
    // Turned clockwise, the left half becomes the top. So red is expected at row 8 and blue at row
    // 56, both well away from the border at row 32.
    const std::vector<std::uint16_t> top = pixel16(image, 16, 8);
    const std::vector<std::uint16_t> bottom = pixel16(image, 16, 56);
    // 220 and 20 were stored; limits of 150 and 80, scaled by 257 to 16 bits, leave room for what
    // the lossy encoder changes.
    EXPECT_GT(top[0], 150 * 257);
    EXPECT_LT(top[2], 80 * 257);
    EXPECT_GT(bottom[2], 150 * 257);
    EXPECT_LT(bottom[0], 80 * 257);
    info.freeProperties();
}

// Photos without alpha decode straight into rows of their own depth and are turned
// upright from them: the JPEG's pixels are libjpeg's own decode, and every orientation
// moves them as the tag says, in 8 and in 16 bits.
TEST(IntImageFileLoad, OpaquePhotosTurnUprightAtTheirOwnDepth)
{
    TempFolder folder;
    // Unequal odd sizes, so that exchanged sides or rows off by one cannot cancel out, and the
    // JPEG's last blocks are only partly filled.
    constexpr int w = 37, h = 23;
    std::vector<std::uint8_t> bytes(w * h * 3);
    std::vector<std::uint16_t> words(w * h * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 7919 + i / 97) % 256);
        words[i] = static_cast<std::uint16_t>(i * 40503u);
    }
    // Stored pixel of upright pixel (x, y) for each orientation, W x H the stored size.
    const auto storedOf = [](int o, int x, int y, int W, int H) -> std::pair<int, int> {
        switch (o) {
        case 2: return {W - 1 - x, y};
        case 3: return {W - 1 - x, H - 1 - y};
        case 4: return {x, H - 1 - y};
        case 5: return {y, x};
        case 6: return {y, H - 1 - x};
        case 7: return {W - 1 - y, H - 1 - x};
        case 8: return {W - 1 - y, x};
        default: return {x, y};
        }
    };
    for (const bool deep : {false, true}) {
        const std::string source = folder.path(deep ? "source.tif" : "source.jpg");
        if (deep)
            writeTiff(source, w, h, 3, 16, words.data());
        else
            writeJpeg(source, w, h, 3, bytes);
        IntImage upright;
        ASSERT_TRUE(loadIntImageFile(source, upright, false, nullptr));
        ASSERT_EQ(upright.layout, IntImage::RGB);
        ASSERT_EQ(upright.depth, deep ? IntImage::Depth16 : IntImage::Depth8);
        if (deep) {
            // TIFF is lossless, so the loaded samples must be the written ones. The JPEG can be
            // compared only with another decode of the same file.
            EXPECT_TRUE(std::equal(words.begin(), words.end(), upright.data16()));
        } else {
            std::vector<std::uint8_t> plain(w * h * 3);
            decodeJpegRgb(source, plain.data());
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), upright.data8()));
        }
        for (int o = 2; o <= 8; ++o) {
            const std::string path = folder.path("turned" + std::to_string(o) + (deep ? ".tif" : ".jpg"));
            // A copy with only its tag changed holds the same compressed picture, so turned and
            // upright images can be compared exactly, without encoding the pixels again.
            std::filesystem::copy_file(source, path);
            addExif(path, {{"Exif.Image.Orientation", std::to_string(o)}});
            IntImage image;
            ASSERT_TRUE(loadIntImageFile(path, image, false, nullptr)) << o;
            ASSERT_EQ(image.width, o >= 5 ? h : w) << o;
            ASSERT_EQ(image.height, o >= 5 ? w : h) << o;
            // Counting gives one failure for each orientation instead of one for each of the 851
            // pixels.
            int wrong = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    const auto [sx, sy] = storedOf(o, x, y, w, h);
                    if (pixel16(image, x, y) != pixel16(upright, sx, sy))
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "orientation " << o << (deep ? " 16-bit" : " 8-bit");
        }
    }
}

// 8-bit RGB pictures reach the JPEG encoder as their own rows; the file must be the one
// the blue-first rows of the saver's designed layout give.
TEST(IntImageFileSave, JpegFromRedFirstRowsIsTheFileOfBlueFirstRows)
{
    testsupport::TempFolder folder;
    // Neither side is a multiple of 8, so the encoder also has to fill up blocks at the right and
    // lower edges.
    const int w = 97;
    const int h = 61;
    IntImage picture(w, h, IntImage::RGB, IntImage::Depth8);
    const std::vector<std::uint8_t> samples = stills::photoLikeSamples(w, h);
    std::copy(samples.begin(), samples.end(), picture.data8());
    const std::string saved = folder.file("saved.jpg");
    ASSERT_TRUE(saveIntImageFile(saved, picture, 87.0f, nullptr));

    std::vector<std::uint8_t> blueFirst(samples.size());
    for (std::size_t i = 0; i < samples.size(); i += 3) {
        // Exchanges the first and third sample of each pixel: red, green, blue becomes blue,
        // green, red.
        blueFirst[i] = samples[i + 2];
        blueFirst[i + 1] = samples[i + 1];
        blueFirst[i + 2] = samples[i];
    }
    const std::string expected = folder.file("expected.jpg");
    std::unique_ptr<ImageEncoder> encoder = ImageEncoder::create(ContainerFormat::Jpeg, expected);
    // The encoder takes quality as a fraction, so 87 becomes 0.87. It has to be the quality the
    // saver passes on, as another value would give other bytes.
    ASSERT_TRUE(encoder->frameOptions().write("ImageQuality", PropValue::fromFloat(87.0f * 0.01f)));
    CodecPixelFormat format = CodecPixelFormat::Bgr24;
    ASSERT_TRUE(encoder->setSize(w, h) && encoder->setPixelFormat(format));
    // setPixelFormat may put a different format in its argument. Had it done so, the blue-first
    // rows below would be read wrongly.
    ASSERT_EQ(format, CodecPixelFormat::Bgr24);
    // The row length is 97 × 3 = 291 bytes, with no padding. commit must come last, since the file
    // is complete only after it.
    ASSERT_TRUE(encoder->writePixels(h, std::size_t(w) * 3, blueFirst.size(), blueFirst.data()) && encoder->commit());
    // Whole files are compared, so headers and tables have to agree as well as the picture data.
    EXPECT_EQ(stills::readBytes(saved), stills::readBytes(expected));
}
