/*
 * Tests the image loader and saver by writing small files into a temporary folder or a Qt
 * resource, loading or saving through the class, and comparing samples, metadata and reported
 * messages. The helpers come first: some build input with known bytes, others read saved files
 * directly with libjpeg, libtiff or by their first bytes, so a result need not be judged by the
 * loader itself. Images and expected values are compared as vectors of double on a 0 to 255 scale,
 * for byte and float images alike. Failure tests fill the target beforehand and check that a
 * failed call leaves it as it was. The installed global loader, camera raw, HEIF and message
 * captures are covered last.
 */
#include "media/multiimageloadersaver.h"

#include "media/multiimageloadersavermetadata.h"
#include "media/rawimagefile.h"
#include "tessavoy_std_core/platform/rawheiffixtures.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/growstring.h"
#include "capturedmessages.h"
#include "platform/failurereason.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <thread>

#include <QBuffer>
#include <QImage>
#include <QResource>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <sys/resource.h>

using namespace stills;

namespace {

// Copies the samples in buffer order. A double holds every byte and float value exactly, so one
// kind of expected list serves both image types and can be compared for equality.
template <typename Image> std::vector<double> samplesOf(const Image& image)
{
    return std::vector<double>(image.buffer, image.buffer + image.sampleCount());
}

// Writes the list in buffer order, converted to the image's own sample type. A list of the wrong
// length fails the test and returns before anything is written, but the calling test goes on,
// since a fatal assertion leaves only the function it stands in.
template <typename Image> void fillSamples(Image& image, const std::vector<double>& samples)
{
    ASSERT_EQ(image.sampleCount(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        image.buffer[i] = static_cast<std::remove_reference_t<decltype(*image.buffer)>>(samples[i]);
}

// A raw RGBA8 file of two pixels.
std::vector<std::uint8_t> tliBytes()
{
    // Width 2 and height 1 follow the twelve leading bytes as 32-bit little-endian numbers, so the
    // pixels start at byte 20.
    std::vector<std::uint8_t> b
        = { 'R', 'G', 'B', 'A', '8', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 2, 0, 0, 0, 1, 0, 0, 0 };
    b.insert(b.end(), { 11, 12, 13, 14, 21, 22, 23, 24 });
    return b;
}

// Encodes in memory, with no file involved, so the bytes can be placed in a resource.
std::vector<std::uint8_t> pngBytesOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QImage twoPixelsWithAlpha()
{
    // This format stores colour unscaled by alpha, so the half-transparent pixel keeps exactly 10,
    // 20, 30.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 128));
    image.setPixel(1, 0, qRgba(200, 100, 50, 255));
    return image;
}

// Appends the high byte first, as Qt's resource format requires: 0x0102 becomes 1, 2.
void put16(std::vector<std::uint8_t>& b, std::uint16_t v)
{
    b.insert(b.end(), { static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v) });
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, static_cast<std::uint16_t>(v >> 16));
    put16(b, static_cast<std::uint16_t>(v));
}

// Registers ":/<folder>/<file>" holding the bytes, built in Qt's binary resource format
// (version 1): a root, one folder and one file, with their names and the data.
void registerResource(const std::string& folder, const std::string& file, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> names;
    // Appends one name entry (length, hash, then 16-bit characters) and returns its offset, by
    // which tree nodes refer to it. Qt looks names up by this hash, so the arithmetic must match
    // Qt's own: "two" gives 0x74, then 0x7B7, then 0x7BDF. Each byte becomes one character, so
    // names should be ASCII.
    auto addName = [&](const std::string& name) {
        const std::uint32_t offset = static_cast<std::uint32_t>(names.size());
        std::uint32_t hash = 0;
        for (unsigned char c : name) {
            hash = (hash << 4) + c;
            hash ^= (hash & 0xf0000000) >> 23;
            hash &= 0x0fffffff;
        }
        put16(names, static_cast<std::uint16_t>(name.size()));
        put32(names, hash);
        for (unsigned char c : name)
            put16(names, c);
        return offset;
    };
    const std::uint32_t folderName = addName(folder);
    const std::uint32_t fileName = addName(file);
    std::vector<std::uint8_t> tree;
    // Writes a folder node of 14 bytes, the same size as the file node below. Children are
    // addressed by node number and not by byte offset, which works only because the nodes are
    // equally long.
    auto addFolder = [&](std::uint32_t name, std::uint32_t firstChild) {
        put32(tree, name);
        put16(tree, 2); // a folder
        put32(tree, 1); // one child
        put32(tree, firstChild);
    };
    // Node 0 is the root and points to node 1, the folder, which points to node 2, the file. The
    // order of these writes sets those numbers.
    addFolder(0, 1);
    addFolder(folderName, 2);
    put32(tree, fileName);
    // No flags: an ordinary file, stored uncompressed.
    put16(tree, 0);
    put16(tree, 0); // any country
    put16(tree, 1); // the C language
    put32(tree, 0); // data offset
    std::vector<std::uint8_t> data;
    // Each file's data is preceded by its length, so the data offset above points at this number
    // and not at the first byte.
    put32(data, static_cast<std::uint32_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());

    static std::vector<std::unique_ptr<std::vector<std::uint8_t>>> kept; // Qt reads it in place
    auto rcc = std::make_unique<std::vector<std::uint8_t>>(std::vector<std::uint8_t> { 'q', 'r', 'e', 's' });
    // The header is the four-letter mark plus four 32-bit numbers: 4 + 16 = 20 bytes.
    const std::uint32_t treeOffset = 20;
    put32(*rcc, 1);
    put32(*rcc, treeOffset);
    // The offsets of data and names follow from the order in which the parts are appended below.
    // Three nodes of 14 bytes make a tree of 42, so the data begins at 62. Changing the order of
    // the parts means changing these sums.
    put32(*rcc, treeOffset + static_cast<std::uint32_t>(tree.size()));
    put32(*rcc, treeOffset + static_cast<std::uint32_t>(tree.size() + data.size()));
    for (const auto* part : { &tree, &data, &names })
        rcc->insert(rcc->end(), part->begin(), part->end());
    ASSERT_TRUE(QResource::registerResource(rcc->data()));
    // Moving the pointer leaves the bytes where they are, so the address given to Qt stays valid
    // even when the list itself grows.
    kept.push_back(std::move(rcc));
}

// Both values stay 0 when the file cannot be opened.
struct JpegShape
{
    int components = 0;
    int width = 0;
};

// Reads only the header, which already tells the component count stored in the file; no pixels are
// decoded. The standard error handler ends the process on a fatal error, so this is meant for
// files expected to be sound JPEGs.
JpegShape jpegShape(const std::string& path)
{
    JpegShape shape;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return shape;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    shape.components = info.num_components;
    shape.width = static_cast<int>(info.image_width);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return shape;
}

// Stays all zero and empty when the file cannot be opened, so comparisons with expected values
// then fail.
struct TiffContent
{
    int samplesPerPixel = 0;
    int bits = 0;
    int compression = 0;
    std::vector<std::uint16_t> samples; // first row
};

TiffContent readTiff(const std::string& path)
{
    TiffContent c;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return c;
    std::uint16_t spp = 0, bits = 0, compression = 0;
    std::uint32_t width = 0;
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    TIFFReadScanline(tif, row.data(), 0, 0);
    // Takes the channels as interleaved, width times samples per pixel in a row. An 8-bit sample
    // is the byte itself; for 16 bits two bytes are copied instead, which libtiff has already put
    // into the machine's byte order.
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * spp; ++i) {
        std::uint16_t v = row[i];
        if (bits == 16)
            std::memcpy(&v, row.data() + 2 * i, 2);
        c.samples.push_back(v);
    }
    TIFFClose(tif);
    c.samplesPerPixel = spp;
    c.bits = bits;
    c.compression = compression;
    return c;
}

// Names the format by the first bytes of the file, whatever its extension. Only little-endian TIFF
// is recognised, and anything else, including a file too short to tell, gives "?".
std::string magicOf(const std::string& path)
{
    const std::vector<std::uint8_t> b = readBytes(path);
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return "jpeg";
    if (b.size() >= 4 && b[0] == 0x89 && b[1] == 'P')
        return "png";
    if (b.size() >= 4 && b[0] == 'I' && b[1] == 'I' && b[2] == 42)
        return "tiff";
    if (b.size() >= 4 && std::memcmp(b.data(), "RGBA", 4) == 0)
        return "tli";
    return "?";
}

// Takes the first channels of each group of four, so three channels give 10, 20, 30, 250, 1, 0.
// More than four would run into the next pixel's values. The alphas 40 and 255 differ, so a lost
// or swapped one shows.
ByteImage twoPixelImage(int channels)
{
    ByteImage image(2, 1, channels);
    const std::vector<double> rgba = { 10, 20, 30, 40, 250, 1, 0, 255 };
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < channels; ++k)
            image.buffer[p * channels + k] = static_cast<std::uint8_t>(rgba[p * 4 + k]);
    return image;
}

} // namespace

// The last extension alone decides, in any mixture of case: "d.tli.png" is read as PNG. Its RGB
// pixels come back with alpha 255 because the target has four channels.
TEST(MultiImageLoaderSaverRoads, ExtensionChoosesRawOrCodecs)
{
    TempFolder folder;
    std::vector<std::uint16_t> samples = { 100, 110, 120, 130, 140, 150 };
    struct Case
    {
        const char* name;
        bool tliContent;
        bool loads;
        std::vector<double> pixels;
    } cases[] = {
        { "a.tli", true, true, { 11, 12, 13, 14, 21, 22, 23, 24 } },
        { "b.TLI", true, true, { 11, 12, 13, 14, 21, 22, 23, 24 } },
        { "c.tLi", true, true, { 11, 12, 13, 14, 21, 22, 23, 24 } },
        { "d.tli.png", false, true, { 100, 110, 120, 255, 130, 140, 150, 255 } },
        // Raw content under another extension goes to the codecs, which do not know it.
        { "e.tli.png", true, false, {} },
        { "f.png", true, false, {} },
    };
    MultiImageLoaderSaver loader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path(c.name);
        if (c.tliContent)
            writeBytes(path, tliBytes());
        else
            writePng(path, 2, 1, PNG_COLOR_TYPE_RGB, 8, samples);
        CapturedMessages messages;
        // Starts at a size none of the files has, so a successful load must resize it, and a width
        // still at 5 shows that a failed one did not.
        ByteImage image(5, 5, 4);
        EXPECT_EQ(loader.loadByteImage(path.c_str(), image, false), c.loads);
        if (c.loads) {
            EXPECT_EQ(image.width, 2);
            EXPECT_EQ(image.height, 1);
            EXPECT_EQ(samplesOf(image), c.pixels);
            EXPECT_TRUE(messages.shown().empty());
        } else {
            // Comparing the whole list also checks that the failure was reported exactly once.
            EXPECT_EQ(messages.shown(),
                std::vector<std::string> { "Error: Cannot decode file. (no decoder for this kind of file)" });
            EXPECT_EQ(image.width, 5);
        }
    }
}

// A name with no extension, or one that is not listed as another format, is saved as JPEG. Case
// does not matter, and a four-channel image is accepted for JPEG as well.
TEST(MultiImageLoaderSaverRoads, SavingByExtension)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        int channels;
        const char* kind;
    } cases[] = {
        { "a.TLI", 3, "tli" },
        { "b.png", 3, "png" },
        { "c.PNG", 4, "png" },
        { "d.tif", 3, "tiff" },
        { "e.tiff", 4, "tiff" },
        { "f.jpg", 4, "jpeg" },
        { "g.jpeg", 3, "jpeg" },
        { "noextension", 3, "jpeg" },
        { "h.bmp", 3, "jpeg" },
    };
    MultiImageLoaderSaver saver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path(c.name);
        EXPECT_TRUE(saver.saveByteImage(path.c_str(), twoPixelImage(c.channels), 85.0f));
        // The content is checked because the name says nothing about which encoder ran.
        EXPECT_EQ(magicOf(path), c.kind);
    }
}

TEST(MultiImageLoaderSaverRoads, ResourcePaths)
{
    registerResource("loader", "two.png", pngBytesOf(twoPixelsWithAlpha()));
    MultiImageLoaderSaver loader;
    CapturedMessages messages;

    // Alpha reaches the target only when it has a fourth channel.
    ByteImage rgba(1, 1, 4);
    ASSERT_TRUE(loader.loadByteImage(":/loader/two.png", rgba, false));
    EXPECT_EQ(samplesOf(rgba), (std::vector<double> { 10, 20, 30, 128, 200, 100, 50, 255 }));
    ByteImage rgb(1, 1, 3);
    // The last argument is true here and false in the other loads; neither the channel count nor
    // the samples differ for it.
    ASSERT_TRUE(loader.loadByteImage(":/loader/two.png", rgb, true));
    EXPECT_EQ(rgb.channels, 3);
    EXPECT_EQ(samplesOf(rgb), (std::vector<double> { 10, 20, 30, 200, 100, 50 }));
    FloatImage floats(1, 1, 4);
    // Float targets use the same 0 to 255 scale as byte targets, so the expected list is
    // unchanged.
    ASSERT_TRUE(loader.loadFloatImage(":/loader/two.png", floats, false));
    EXPECT_EQ(samplesOf(floats), (std::vector<double> { 10, 20, 30, 128, 200, 100, 50, 255 }));

    // A missing resource fails without a word; ":/" alone is a file name for the codecs.
    ByteImage untouched(3, 3, 3);
    EXPECT_FALSE(loader.loadByteImage(":/a", untouched, false));
    EXPECT_FALSE(loader.loadByteImage(":/loader/missing.png", untouched, false));
    // This must come before the next load, which does show a message.
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(loader.loadByteImage(":/", untouched, false));
    EXPECT_EQ(messages.shown(), std::vector<std::string> { "Error: Cannot decode file. (No such file or directory)" });
    // Checked once for all three failed loads above, since each was given the same target.
    EXPECT_EQ(untouched.width, 3);
}

TEST(MultiImageLoaderSaverLoad, SixteenBitSamplesOnEachScale)
{
    TempFolder folder;
    const std::string path = folder.path("deep.png");
    // The first pixel is fully transparent yet has strong colours, so a loader that scaled colour
    // by alpha would be noticed.
    writePng(path, 2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, { 65535, 65280, 257, 0, 32768, 1, 256, 65535 });
    MultiImageLoaderSaver loader;

    ByteImage bytes(1, 1, 4);
    ASSERT_TRUE(loader.loadByteImage(path.c_str(), bytes, false));
    // Each byte is the 16-bit sample times 255 / 65535, cut off and not rounded: 65280 gives
    // 254.008 and so 254, 32768 gives 127.5 and so 127, and 256 gives 0.996 and so 0.
    EXPECT_EQ(samplesOf(bytes), (std::vector<double> { 255, 254, 1, 0, 127, 0, 0, 255 }));

    FloatImage floats(1, 1, 3);
    ASSERT_TRUE(loader.loadFloatImage(path.c_str(), floats, false));
    std::vector<double> expected;
    // The alphas 0 and 65535 are left out because the target has three channels. The sum is done
    // in float, in the same order as the values are expected to be made, since the comparison is
    // exact.
    for (float v : { 65535.0f, 65280.0f, 257.0f, 32768.0f, 1.0f, 256.0f })
        expected.push_back(v * 255.0f / 65535.0f);
    EXPECT_EQ(samplesOf(floats), expected);

    // A grey target takes the red samples.
    ByteImage grey(1, 1, 1);
    ASSERT_TRUE(loader.loadByteImage(path.c_str(), grey, false));
    EXPECT_EQ(samplesOf(grey), (std::vector<double> { 255, 127 }));
}

// Pictures that their format keeps opaque take the same samples on each scale, with
// alpha 255 in a four-channel target.
TEST(MultiImageLoaderSaverLoad, OpaqueFormatsOnEachScale)
{
    TempFolder folder;
    const std::vector<std::uint16_t> deep = { 65535, 65280, 257, 0, 32768, 1 };
    const std::string png = folder.path("deep.png");
    writePng(png, 2, 1, PNG_COLOR_TYPE_RGB, 16, deep);
    // The values differ from the PNG's above, so each file has its own expected results.
    const std::uint8_t bytes[] = { 255, 254, 1, 0, 128, 7 };
    const std::string tiff = folder.path("bytes.tif");
    writeTiff(tiff, 2, 1, 3, 8, bytes);
    MultiImageLoaderSaver loader;
    for (const bool sixteen : { true, false }) {
        SCOPED_TRACE(sixteen ? "16-bit PNG" : "8-bit TIFF");
        const char* path = sixteen ? png.c_str() : tiff.c_str();
        std::vector<std::uint16_t> words;
        // An 8-bit sample is widened by 257, which maps 255 to 65535, so that one formula below
        // serves both files: 128 becomes 32896 and comes back as exactly 128.
        for (int i = 0; i < 6; ++i)
            words.push_back(sixteen ? deep[i] : static_cast<std::uint16_t>(bytes[i] * 257));
        for (const int channels : { 1, 3, 4 }) {
            std::vector<double> expectedBytes, expectedFloats;
            for (int x = 0; x < 2; ++x)
                for (int k = 0; k < channels; ++k) {
                    // The largest product, 65535 times 255, is 16711425 and still fits a float
                    // exactly, so only the division can round. The byte is then cut off, which
                    // makes the PNG's 32768 come out as 127. One channel means red alone.
                    const float v = k == 3 ? 65535.0f : static_cast<float>(words[3 * x + k]);
                    expectedFloats.push_back(v * 255.0f / 65535.0f);
                    expectedBytes.push_back(static_cast<std::uint8_t>(v * 255.0f / 65535.0f));
                }
            // Targets of the picture's size keep their buffer: every sample is written.
            ByteImage byteTarget(2, 1, channels);
            // No expected sample is 9, so any position the loader skipped would stand out.
            fillSamples(byteTarget, std::vector<double>(2 * channels, 9));
            ASSERT_TRUE(loader.loadByteImage(path, byteTarget, false));
            EXPECT_EQ(samplesOf(byteTarget), expectedBytes) << channels;
            FloatImage floatTarget(2, 1, channels);
            fillSamples(floatTarget, std::vector<double>(2 * channels, 9));
            ASSERT_TRUE(loader.loadFloatImage(path, floatTarget, false));
            EXPECT_EQ(samplesOf(floatTarget), expectedFloats) << channels;
        }
    }
}

TEST(MultiImageLoaderSaverLoad, FailuresLeaveTheTargetAlone)
{
    TempFolder folder;
    const std::string good = folder.path("good.png");
    writePng(good, 8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint16_t>(8 * 8 * 3, 77));
    std::vector<std::uint8_t> cut = readBytes(good);
    // Half the file keeps the PNG signature but loses the rest of the data, so the failure comes
    // from decoding and not from an unknown format.
    cut.resize(cut.size() / 2);
    writeBytes(folder.path("cut.png"), cut);
    writeBytes(folder.path("empty.jpg"), {});
    // The first three bytes are those of a JPEG, so the reason given is an unreadable JPEG and not
    // an unknown kind of file.
    writeBytes(folder.path("noise.jpg"), { 0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02 });
    // The designed text, then why.
    std::vector<std::pair<std::string, std::string>> cases = {
        { "missing.png", "No such file or directory" },
        { "cut.png", "not a readable PNG picture" },
        { "empty.jpg", "the file is empty" },
        { "noise.jpg", "not a readable JPEG picture" },
    };
    // Damaged photos: their headers are sound, their data is not.
    writeJpeg(folder.path("photo.jpg"), 480, 320, 3, photoLikeSamples(480, 320));
    const std::vector<std::uint8_t> photo = readBytes(folder.path("photo.jpg"));
    const char* damage[] = { "Corrupt JPEG data: premature end of data segment", "Premature end of JPEG file",
        "Corrupt JPEG data: bad Huffman code" };
    const std::vector<DamagedJpeg> damagedPhotos = damagedJpegs(photo);
    // The reasons are matched to the damaged files by position. Unequal counts must stop the test
    // here, before the loop reads past the end of damage.
    ASSERT_EQ(damagedPhotos.size(), std::size(damage));
    for (std::size_t i = 0; i < damagedPhotos.size(); ++i) {
        cases.push_back({ std::string(damagedPhotos[i].name) + ".jpg", damage[i] });
        writeBytes(folder.path(cases.back().first), damagedPhotos[i].bytes);
    }
    cases.push_back({ "huge frame.jpg", "the picture is larger than its file can hold" });
    // The real photo's data stays, but its header now claims 16384 x 16384 pixels, far more than
    // so few bytes can describe.
    writeBytes(folder.path(cases.back().first), withJpegFrameSize(photo, 16384, 16384));
    MultiImageLoaderSaver loader;
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        CapturedMessages messages;
        ByteImage image(2, 2, 3);
        // 2 x 2 pixels of 3 channels make 12 samples; the value 9 marks them so that a partial
        // write is seen.
        fillSamples(image, std::vector<double>(12, 9));
        EXPECT_FALSE(loader.loadByteImage(folder.path(name).c_str(), image, false));
        // This stands between the two loads, so it compares the byte load's message alone; the
        // float load below is checked for its result and its untouched samples.
        EXPECT_EQ(messages.shown(), std::vector<std::string> { "Error: Cannot decode file. (" + reason + ")" });
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(samplesOf(image), std::vector<double>(12, 9));
        FloatImage floats(2, 2, 4);
        fillSamples(floats, std::vector<double>(16, 9));
        EXPECT_FALSE(loader.loadFloatImage(folder.path(name).c_str(), floats, false));
        EXPECT_EQ(samplesOf(floats), std::vector<double>(16, 9));
    }
}

// A TIFF of 16384 x 16384 pixels whose one strip holds the given bytes.
static std::string writeHugeTiff(const std::string& path, int compression, std::size_t stripBytes)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16384);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16384);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // As many rows per strip as the picture has rows makes a single strip, so strip 0 must hold
    // everything.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16384);
    std::vector<std::uint8_t> garbage(stripBytes);
    // Scatters the index into bytes that look random but are the same on every run.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    // A raw write skips the compressor: the bytes go in as they are, and only the tag claims that
    // they are compressed.
    TIFFWriteRawStrip(tif, 0, garbage.data(), static_cast<tmsize_t>(garbage.size()));
    TIFFClose(tif);
    return path;
}

// A small file whose header promises a huge picture fails at once: the size is weighed
// against the file, and a frame buffer the file might fill is not cleared beforehand.
TEST(MultiImageLoaderSaverLoad, AHugeHeaderOverLittleDataCostsNoMemory)
{
    TempFolder folder;
    // The header promises 16384 x 16384 x 3 = 805306368 bytes. Deflate expands at most about 1032
    // times, so 600 bytes cannot come near that.
    const std::string tiny = writeHugeTiff(folder.path("tiny.tif"), COMPRESSION_ADOBE_DEFLATE, 600);
    ASSERT_LT(readBytes(tiny).size(), 1500u);
    // 240 KB might hold the pixels at LZW's best ratio, so the decoder tries them.
    const std::string garbage = writeHugeTiff(folder.path("garbage.tif"), COMPRESSION_LZW, 240 * 1024);

    // The peak memory of the process is taken before any load, so that only its growth is judged
    // and not what earlier tests used.
    rusage before;
    getrusage(RUSAGE_SELF, &before);
    MultiImageLoaderSaver loader;
    for (const std::string& path : { tiny, garbage }) {
        SCOPED_TRACE(path);
        CapturedMessages messages;
        ByteImage bytes(2, 2, 3);
        EXPECT_FALSE(loader.loadByteImage(path.c_str(), bytes, false));
        FloatImage floats(2, 2, 3);
        EXPECT_FALSE(loader.loadFloatImage(path.c_str(), floats, false));
        // Both targets keep their own size although the header was readable.
        EXPECT_EQ(bytes.width, 2);
        EXPECT_EQ(floats.width, 2);
    }
    rusage after;
    getrusage(RUSAGE_SELF, &after);
    // The 2 GB frame buffer is never touched (the sanitizer's shadow of it may be).
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512L * 1024);
}

TEST(MultiImageLoaderSaverLoad, MetadataOfTheFileReplacesTheImages)
{
    TempFolder folder;
    const std::string jpeg = folder.path("exif.jpg");
    // 4 x 4 pixels of 3 channels make the 48 samples.
    writeJpeg(jpeg, 4, 4, 3, std::vector<std::uint8_t>(48, 100));
    addExif(jpeg, { { "Exif.Image.Make", "Nikon" }, { "Exif.Image.Orientation", "6" } });
    const std::string deep = folder.path("deep.png");
    writePng(deep, 1, 1, PNG_COLOR_TYPE_RGB, 16, { 1, 2, 3 });
    const std::string bmp = folder.path("plain.bmp");
    ASSERT_TRUE(QImage(3, 2, QImage::Format_RGB32).save(QString::fromStdString(bmp), "BMP"));
    MultiImageLoaderSaver loader;

    ByteImage image(1, 1, 3);
    ASSERT_TRUE(loader.loadByteImage(jpeg.c_str(), image, false));
    // The image holds a pointer to the base kind; the cast gives null if the loader attached
    // anything else.
    const auto* fromJpeg = dynamic_cast<const MultiImageLoaderSaverMetadata*>(image.metadata);
    ASSERT_NE(fromJpeg, nullptr);
    EXPECT_EQ(fromJpeg->bitsPerSample, 8);
    const std::vector<std::string>& names = buildPhotoPropertyTable();
    // The values run parallel to the table of names, one for each name and empty where the file
    // has none. The lookup below relies on this.
    ASSERT_EQ(fromJpeg->values.size(), names.size());
    // Finds a value by the position of its name. The name must be in the table, as a missing one
    // would index past the end of the values.
    const auto valueOf = [&](const MultiImageLoaderSaverMetadata* m, const std::string& name) {
        return m->values[std::find(names.begin(), names.end(), name) - names.begin()];
    };
    EXPECT_EQ(valueOf(fromJpeg, "System.Photo.Orientation"), PropValue::fromUInt16(6));

    FloatImage floats(1, 1, 3);
    ASSERT_TRUE(loader.loadFloatImage(deep.c_str(), floats, false));
    ASSERT_NE(dynamic_cast<const MultiImageLoaderSaverMetadata*>(floats.metadata), nullptr);
    // The depth is that of the file, although the samples were delivered as floats.
    EXPECT_EQ(floats.metadata->bitsPerSample, 16);

    // A picture the codecs read without metadata keeps what the image carried.
    ASSERT_TRUE(loader.loadByteImage(bmp.c_str(), image, false));
    EXPECT_EQ(image.width, 3);
    // The same pointer is expected, not merely equal content: the record from the JPEG is still
    // attached although the pixels are now those of the BMP.
    EXPECT_EQ(image.metadata, fromJpeg);
}

TEST(MultiImageLoaderSaverSave, AlphaOnlyWhereTheContainerKeepsIt)
{
    TempFolder folder;
    MultiImageLoaderSaver saver;
    const ByteImage rgba = twoPixelImage(4);
    ASSERT_TRUE(saver.saveByteImage(folder.path("a.jpg").c_str(), rgba, 90.0f));
    // JPEG has no alpha, so the fourth channel is dropped and the save still succeeds.
    EXPECT_EQ(jpegShape(folder.path("a.jpg")).components, 3);
    EXPECT_EQ(jpegShape(folder.path("a.jpg")).width, 2);

    ASSERT_TRUE(saver.saveByteImage(folder.path("a.png").c_str(), rgba, 90.0f));
    const PngContent png = readPng(folder.path("a.png"));
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png.bitDepth, 8);
    // The colours beside alpha 40 are unchanged, so they were not scaled by it.
    EXPECT_EQ(png.samples, (std::vector<std::uint16_t> { 10, 20, 30, 40, 250, 1, 0, 255 }));

    ASSERT_TRUE(saver.saveByteImage(folder.path("a.tif").c_str(), rgba, 90.0f));
    const TiffContent tif = readTiff(folder.path("a.tif"));
    EXPECT_EQ(tif.samplesPerPixel, 4);
    EXPECT_EQ(tif.samples, (std::vector<std::uint16_t> { 10, 20, 30, 40, 250, 1, 0, 255 }));

    ASSERT_TRUE(saver.saveByteImage(folder.path("b.tiff").c_str(), twoPixelImage(3), 90.0f));
    const TiffContent rgb = readTiff(folder.path("b.tiff"));
    // The count follows the image: three channels give a file without an alpha sample, where the
    // one above has four.
    EXPECT_EQ(rgb.samplesPerPixel, 3);
    EXPECT_EQ(rgb.bits, 8);
    EXPECT_EQ(rgb.compression, COMPRESSION_ADOBE_DEFLATE);
    EXPECT_EQ(rgb.samples, (std::vector<std::uint16_t> { 10, 20, 30, 250, 1, 0 }));
}

TEST(MultiImageLoaderSaverSave, SampleWidthsAndConversions)
{
    TempFolder folder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FloatImage floats(3, 1, 3);
    // These cover the limits, fractions just below a whole number, values out of range and NaN.
    // For 16 bits the factor is 257 and is applied before cutting off: 127.9 gives 32870.3 and so
    // 32870, and 0.5 gives 128.5 and so 128, whereas at 8 bits 0.5 becomes 0.
    fillSamples(floats, { 255.0, 1.0, 127.9, 300.0, -3.0, nan, 0.5, 254.999, 128.0 });
    ByteImage bytes(3, 1, 3);
    // Whole bytes widen exactly, for example 127 to 127 x 257 = 32639, so nothing is rounded in
    // either depth.
    fillSamples(bytes, { 255, 1, 127, 0, 2, 128, 254, 9, 100 });
    struct Case
    {
        const char* name;
        int sixteenBit;
        bool fromFloats;
        int bitDepth;
        std::vector<std::uint16_t> samples;
    } cases[] = {
        { "b8.png", 0, false, 8, { 255, 1, 127, 0, 2, 128, 254, 9, 100 } },
        { "b16.png", 1, false, 16, { 65535, 257, 32639, 0, 514, 32896, 65278, 2313, 25700 } },
        // Float samples are truncated; out of range they saturate, NaN giving 0.
        { "f8.png", 0, true, 8, { 255, 1, 127, 255, 0, 0, 0, 254, 128 } },
        { "f16.png", 1, true, 16, { 65535, 257, 32870, 65535, 0, 0, 128, 65534, 32896 } },
        { "b16.tif", 1, false, 16, { 65535, 257, 32639, 0, 514, 32896, 65278, 2313, 25700 } },
        // Any value but 1 means 8 bits.
        { "b2.png", 2, false, 8, { 255, 1, 127, 0, 2, 128, 254, 9, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new saver for each case keeps the setting of one from reaching the next.
        MultiImageLoaderSaver saver;
        saver.fSaveSixteenBit = c.sixteenBit;
        const std::string path = folder.path(c.name);
        ASSERT_TRUE(c.fromFloats ? saver.saveFloatImage(path.c_str(), floats, 80.0f)
                                 : saver.saveByteImage(path.c_str(), bytes, 80.0f));
        if (magicOf(path) == "tiff") {
            const TiffContent tif = readTiff(path);
            EXPECT_EQ(tif.bits, c.bitDepth);
            EXPECT_EQ(tif.samples, c.samples);
        } else {
            const PngContent png = readPng(path);
            EXPECT_EQ(png.bitDepth, c.bitDepth);
            EXPECT_EQ(png.samples, c.samples);
        }
    }

    // JPEG has no 16-bit form: the encoder takes 8 bits and the samples follow.
    MultiImageLoaderSaver deep;
    deep.fSaveSixteenBit = 1;
    // One flat colour over a single 8 x 8 block leaves JPEG almost nothing to lose, which is why a
    // tolerance of 2 is enough.
    ByteImage flat(8, 8, 3);
    for (int i = 0; i < 64; ++i) {
        flat.buffer[3 * i] = 200;
        flat.buffer[3 * i + 1] = 100;
        flat.buffer[3 * i + 2] = 50;
    }
    ASSERT_TRUE(deep.saveByteImage(folder.path("deep.jpg").c_str(), flat, 100.0f));
    EXPECT_EQ(jpegShape(folder.path("deep.jpg")).components, 3);
    ByteImage back(1, 1, 3);
    ASSERT_TRUE(deep.loadByteImage(folder.path("deep.jpg").c_str(), back, false));
    EXPECT_EQ(back.width, 8);
    // Lossy, but a 16-bit layout read as bytes would be far off.
    EXPECT_NEAR(back.buffer[0], 200, 2);
    EXPECT_NEAR(back.buffer[1], 100, 2);
    EXPECT_NEAR(back.buffer[2], 50, 2);
}

TEST(MultiImageLoaderSaverSave, FailuresReportAndKeepTheOldFile)
{
    TempFolder folder;
    const std::string existing = folder.path("old.png");
    MultiImageLoaderSaver saver;
    ASSERT_TRUE(saver.saveByteImage(existing.c_str(), twoPixelImage(3), 90.0f));
    // The bytes of the good file, compared at the end to show that none of the failing saves to
    // the same path altered it.
    const std::vector<std::uint8_t> before = readBytes(existing);

    ByteImage grey(2, 1, 1);
    ByteImage empty;
    ByteImage noisy(256, 256, 3);
    // A simple xorshift generator; its state must not start at 0, or it would stay there. Its
    // output hardly compresses, so the 196608 samples exceed the 16 KB limit even as PNG.
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < noisy.sampleCount(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        noisy.buffer[i] = static_cast<std::uint8_t>(state);
    }
    // After each, failureReason() says why; files may not grow past 16 KB in the last ones.
    struct Case
    {
        const char* what;
        // Null stands for the ordinary two-pixel RGB image made below.
        const ByteImage* image;
        float quality;
        std::string path;
        // Text expected on standard output. Arguments that are refused print a line, while
        // failures of the file system print nothing and are told by the reason alone.
        const char* printed;
        const char* reason;
        bool limited;
    } cases[] = {
        { "grey image", &grey, 90.0f, existing, "SORRY - bad format for this format\n", "the image has no colour pixels",
            false },
        { "no pixels", &empty, 90.0f, existing, "SORRY - bad format for this format\n",
            "the image has no colour pixels", false },
        { "quality past 100", nullptr, 250.0f, folder.path("q.jpg"), "SORRY - bad format for this format\n",
            "the quality is out of range", false },
        { "missing folder", nullptr, 90.0f, folder.path("no/such.png"), "", "No such file or directory", false },
        { "full disk, PNG", &noisy, 90.0f, existing, "", "File too large", true },
        { "full disk, JPEG", &noisy, 100.0f, folder.path("big.jpg"), "", "File too large", true },
        { "full disk, TIFF", &noisy, 90.0f, folder.path("big.tif"), "", "File too large", true },
        { "full disk, raw", &noisy, 90.0f, folder.path("big.tli"), "", "File too large", true },
    };
    const ByteImage rgb = twoPixelImage(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one turn of the loop, so the limit is lifted before the next case and before
        // the files are read back.
        std::unique_ptr<testsupport::ScopedFileSizeLimit> limit;
        if (c.limited)
            limit = std::make_unique<testsupport::ScopedFileSizeLimit>(16 * 1024);
        // The capture encloses the save alone, and has to be ended before its text can be
        // compared.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(saver.saveByteImage(c.path.c_str(), c.image ? *c.image : rgb, c.quality));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(failureReason(), c.reason);
    }
    EXPECT_EQ(readBytes(existing), before);
    // Only old.png may be left: a failed save must remove whatever it had begun to write, under
    // its final name or another.
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(MultiImageLoaderSaverSave, MetadataGoesBackIntoTheNextFile)
{
    TempFolder folder;
    const std::string source = folder.path("source.jpg");
    writeJpeg(source, 4, 4, 3, std::vector<std::uint8_t>(48, 100));
    // The tags mix text, whole numbers, fractions, a date and a position, so that the different
    // kinds of value all make the round trip.
    addExif(source,
        { { "Exif.Image.Make", "Nikon" }, { "Exif.Image.Model", "D750" }, { "Exif.Image.Orientation", "8" },
            { "Exif.Image.Artist", "Ana" }, { "Exif.Photo.FNumber", "28/10" }, { "Exif.Photo.ExposureTime", "1/250" },
            { "Exif.Photo.ISOSpeedRatings", "400" }, { "Exif.Photo.FocalLength", "50/1" },
            { "Exif.Photo.DateTimeOriginal", "2021:05:06 07:08:09" }, { "Exif.GPSInfo.GPSLatitudeRef", "N" },
            { "Exif.GPSInfo.GPSLatitude", "48/1 51/1 2970/100" } });
    MultiImageLoaderSaver loader;
    ByteImage loaded(1, 1, 3);
    ASSERT_TRUE(loader.loadByteImage(source.c_str(), loaded, false));
    const auto* read = dynamic_cast<const MultiImageLoaderSaverMetadata*>(loaded.metadata);
    ASSERT_NE(read, nullptr);
    // An empty PropValue marks a property the file lacks. Demanding ten filled ones keeps the
    // comparison below from passing on a table of empties.
    const std::size_t filled = read->values.size() - std::count(read->values.begin(), read->values.end(), PropValue());
    EXPECT_GE(filled, 10u);

    // A processed copy carries a clone; every value of the table is written back.
    ByteImage processed(4, 4, 3);
    fillSamples(processed, std::vector<double>(48, 60));
    // The clone gives this image a record of its own, while loaded keeps the one that read points
    // to and that the loop still compares with.
    processed.attachMetadata(read->clone());
    for (const char* name : { "copy.jpg", "copy.png", "copy.tif" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(loader.saveByteImage(folder.path(name).c_str(), processed, 90.0f));
        ByteImage reloaded(1, 1, 3);
        ASSERT_TRUE(loader.loadByteImage(folder.path(name).c_str(), reloaded, false));
        const auto* back = dynamic_cast<const MultiImageLoaderSaverMetadata*>(reloaded.metadata);
        ASSERT_NE(back, nullptr);
        // Must hold before the loop, which uses one index for both lists and for the table of
        // names.
        ASSERT_EQ(back->values.size(), read->values.size());
        for (std::size_t i = 0; i < read->values.size(); ++i) {
            const std::string& property = buildPhotoPropertyTable()[i];
            // A TIFF file states its own photometric interpretation.
            if (magicOf(folder.path(name)) == "tiff"
                && property.rfind("System.Photo.PhotometricInterpretation", 0) == 0)
                continue;
            EXPECT_EQ(back->values[i], read->values[i]) << property;
        }
    }

    // Metadata that was never read from a file, or is of the base kind, writes nothing.
    struct Case
    {
        const char* name;
        // Made with new and handed to attachMetadata below; the test itself deletes none of them.
        FlexImageMetadata* record;
    } cases[] = {
        { "unread.jpg", new MultiImageLoaderSaverMetadata() },
        { "base.jpg", new FlexImageMetadata() },
        { "none.jpg", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the place of the record from the round trip, so no tag from the source may appear
        // in the new file.
        processed.attachMetadata(c.record);
        ASSERT_TRUE(loader.saveByteImage(folder.path(c.name).c_str(), processed, 90.0f));
        EXPECT_TRUE(readExif(folder.path(c.name)).empty());
    }
}

TEST(GlobalImageLoaderSaver, ByteImagesLoadThroughTheInstalledLoader)
{
    TempFolder folder;
    const std::string path = folder.path("pic.png");
    writePng(path, 3, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint16_t>(18, 42));
    MultiImageLoaderSaver* loader = installGlobalImageLoaderSaver();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(globalImageLoaderSaver, loader);
    EXPECT_EQ(loader->fSaveSixteenBit, 0);
    // Installing again is harmless: it returns the loader already in place and makes no second
    // one.
    EXPECT_EQ(installGlobalImageLoaderSaver(), loader);

    bool ok = false;
    // This constructor is given no loader and uses the installed one, so the installation above
    // must come first. The last argument asks for four channels, so the RGB file gains alpha 255.
    const ByteImage picture(path.c_str(), &ok, 4);
    ASSERT_TRUE(ok);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.channels, 4);
    EXPECT_EQ(samplesOf(picture)[0], 42);
    EXPECT_EQ(samplesOf(picture)[3], 255);

    CapturedMessages messages;
    const ByteImage missing(folder.path("missing.png").c_str(), &ok, 3);
    EXPECT_FALSE(ok);
    // After a failed load the image is still usable, with a width of 10, so callers must look at
    // the flag and not at the size.
    EXPECT_EQ(missing.width, 10);
}

TEST(MultiImageLoaderSaverLoad, CameraRawAndHeif)
{
    TempFolder folder;
    MultiImageLoaderSaver loader;
    const std::vector<std::string>& names = buildPhotoPropertyTable();
    // Gives the stored orientation, or a text value when the record is missing or of another kind.
    // That text equals no orientation, so the comparison fails and says why.
    const auto orientationOf = [&](const FlexImageMetadata* m) {
        const auto* record = dynamic_cast<const MultiImageLoaderSaverMetadata*>(m);
        return record
            ? record->values[std::find(names.begin(), names.end(), "System.Photo.Orientation") - names.begin()]
            : PropValue::fromText("no record");
    };

    // A raw file keeps its stored pixels and its orientation, at 16 bits.
    const std::string dng = folder.path("shot.DNG");
    writeLinearDng(dng, 32, 24, 8);
    FloatImage raw(1, 1, 4);
    ASSERT_TRUE(loader.loadFloatImage(dng.c_str(), raw, false));
    // Orientation 8 means a quarter turn, yet the size stays 32 x 24: the pixels are not turned
    // and the tag is left for the caller to apply.
    EXPECT_EQ(raw.width, 32);
    EXPECT_EQ(raw.height, 24);
    ASSERT_NE(raw.metadata, nullptr);
    EXPECT_EQ(raw.metadata->bitsPerSample, 16);
    EXPECT_EQ(orientationOf(raw.metadata), PropValue::fromUInt16(8));
    // Pixels 1 and 2 of the pattern: white, then red.
    const std::vector<double> first(raw.buffer + 4, raw.buffer + 12);
    // With four channels, samples 4 to 11 are the second and third pixels. Each has alpha 255, as
    // the raw file has none.
    EXPECT_EQ(first, (std::vector<double> { 255, 255, 255, 255, 255, 0, 0, 255 }));

    // A HEIF picture comes upright once: turned by the container, its orientation gone,
    // so a JPEG saved from it stands upright too.
    const std::string heic = folder.path("turned.heic");
    // HEVC encoding is an optional part of libheif. Without it the rest of this test is skipped,
    // but the raw file above has been checked by then.
    if (!writeTurnedHeif(heic, heif_compression_HEVC, 64, 32, exifWithOrientation("Tindra", 6)))
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    ByteImage picture(1, 1, 3);
    ASSERT_TRUE(loader.loadByteImage(heic.c_str(), picture, false));
    // Stored as 64 x 32, the picture must arrive as 32 x 64, which shows that the turn was
    // applied.
    ASSERT_EQ(picture.width, 32);
    ASSERT_EQ(picture.height, 64);
    // The thresholds are loose because the coding is lossy; they need only tell which colour lies
    // at which end.
    EXPECT_GT(picture.buffer[0], 150); // red on top
    EXPECT_GT(picture.row(63)[2], 150); // blue below
    const PropValue orientation = orientationOf(picture.metadata);
    // No orientation and orientation 1 both mean upright. If the 6 from the Exif data remained, a
    // viewer would turn the picture a second time.
    EXPECT_TRUE(orientation.isEmpty() || orientation == PropValue::fromUInt16(1)) << orientation.toText();
    ASSERT_TRUE(loader.saveByteImage(folder.path("upright.jpg").c_str(), picture, 90.0f));
    const Exiv2::ExifData exif = readExif(folder.path("upright.jpg"));
    // The maker's name shows that the other metadata was kept, so the missing orientation is not
    // due to all tags being lost.
    EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "Tindra");
    const std::string saved = exifText(exif, "Exif.Image.Orientation");
    EXPECT_TRUE(saved == "<missing>" || saved == "1") << saved;
}

// A caller that reports a failure itself keeps the loader's message from being shown;
// other threads, and this one after the capture, show theirs as before.
TEST(MultiImageLoaderSaverRoads, ACaptureKeepsTheFirstMessageOfItsThread)
{
    MultiImageLoaderSaver loader;
    CapturedMessages messages;
    ByteImage untouched(3, 3, 3);
    {
        // Two captures are nested to show that the inner one alone receives the messages of its
        // scope.
        const ImageLoaderMessageCapture outer;
        {
            const ImageLoaderMessageCapture inner;
            EXPECT_FALSE(loader.loadByteImage("/no/such/folder/a.jpg", untouched, false));
            EXPECT_FALSE(loader.loadByteImage("/no/such/folder/b.png", untouched, false));
            // Searching backwards from position 0 is a test for the prefix. Only the start and the
            // reason are checked, as both failed loads use the same wording.
            EXPECT_EQ(inner.message().rfind("Cannot decode file", 0), 0u) << inner.message();
            EXPECT_NE(inner.message().find(" ("), std::string::npos) << "the reason: " << inner.message();
        }
        // The inner capture is gone by now, and it has not passed its message on to the outer one.
        EXPECT_TRUE(outer.message().empty());
        // Runs while the outer capture is still active on this thread. Joining before the count is
        // read makes sure that the other thread's message has arrived.
        std::thread other([&] { EXPECT_FALSE(loader.loadByteImage("/no/such/folder/c.jpg", untouched, false)); });
        other.join();
        // The one message is that of c.jpg; those of a.jpg and b.png were held back by the
        // capture.
        EXPECT_EQ(messages.shown().size(), 1u);
    }
    EXPECT_FALSE(loader.loadByteImage("/no/such/folder/d.jpg", untouched, false));
    // With both captures ended, the failure of d.jpg on this thread is shown again and brings the
    // count to two.
    EXPECT_EQ(messages.shown().size(), 2u);
}
