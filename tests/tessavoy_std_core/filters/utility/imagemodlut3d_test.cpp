/*
 * Tests the reading, rendering, sharing and exporting of .cube colour tables. The reader turns
 * text into images, one per blue slice for a 3D table or a single row of curves for a 1D one, and
 * the filter maps pixels through them by its amount and any mask weight. A table is shared between
 * a filter and its clones and is replaced whole, so a failed load leaves the current one in place.
 * The export tests go the other way: they write a filter stack as a table and read it back.
 */
#include "filters/utility/imagemodlut3d.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/utility/cubelut.h"
#include "platform/failurereason.h"
#include "tessavoy_std_core/filters/filtertestsupport.h"
#include "tessavoy_std_core/testsupport.h"
#include "tessavoy_std_core/utilities/commalocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

using filtertest::rendered;

// Keeps the reader's verdict and its output side by side, because a refused text must also leave
// no images behind.
struct Parsed
{
    bool accepted = false;
    CubeLutImages images;
};

Parsed parse(const std::string& text)
{
    Parsed result;
    std::istringstream in(text);
    result.accepted = parseCubeLut(in, result.images);
    return result;
}

// n data lines "v v v" with v = 0, 1, ... / 10.
std::string dataLines(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::to_string(i / 10.0) + " " + std::to_string(i / 10.0) + " " + std::to_string(i / 10.0) + "\n";
    return text;
}

TEST(CubeLutReaderTest, AcceptsExactlyTheDeclaredEntries)
{
    struct Case {
        const char* what;
        std::string text;
        int images; // 0: refused
        int width;
    };
    // A 3D size of 2 needs 2 * 2 * 2 = 8 entries and gives two images, one per slice. When both
    // sizes are declared, the first 3 of the 11 entries are the curves and only the 8 lattice
    // entries are kept. A repeated size of 2.5 counts as 2 and so agrees with the first.
    const Case cases[] = {
        {"size 2 with 8 entries", "LUT_3D_SIZE 2\n" + dataLines(8), 2, 2},
        {"size 2 with one slice only", "LUT_3D_SIZE 2\n" + dataLines(4), 0, 0},
        {"size 2 with one entry too many", "LUT_3D_SIZE 2\n" + dataLines(9), 0, 0},
        {"size 2 with a last slice short", "LUT_3D_SIZE 2\n" + dataLines(7), 0, 0},
        {"1D of 4", "LUT_1D_SIZE 4\n" + dataLines(4), 1, 4},
        {"1D short", "LUT_1D_SIZE 4\n" + dataLines(3), 0, 0},
        {"both sizes: the 3D table after the curves", "LUT_1D_SIZE 3\nLUT_3D_SIZE 2\n" + dataLines(11), 2, 2},
        {"both sizes with the curves only", "LUT_1D_SIZE 3\nLUT_3D_SIZE 2\n" + dataLines(3), 0, 0},
        {"no size at all", dataLines(8), 0, 0},
        {"data before the size is not stored", "0 0 0\nLUT_3D_SIZE 2\n" + dataLines(8), 2, 2},
        {"the same size twice", "LUT_3D_SIZE 2\nLUT_3D_SIZE 2.5\n" + dataLines(8), 2, 2},
        {"a second size that differs", "LUT_3D_SIZE 2\nLUT_3D_SIZE 3\n" + dataLines(8), 0, 0},
        {"a size after stored entries", "LUT_1D_SIZE 2\n" + dataLines(2) + "LUT_3D_SIZE 2\n" + dataLines(8), 0, 0},
        {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", 0, 0},
        {"size 257", "LUT_3D_SIZE 257\n" + dataLines(8), 0, 0},
        {"size 256 with too few entries", "LUT_3D_SIZE 256\n" + dataLines(8), 0, 0},
        {"size 1e9", "LUT_3D_SIZE 1e9\n" + dataLines(8), 0, 0},
        {"size 1e300", "LUT_3D_SIZE 1e300\n" + dataLines(8), 0, 0},
        {"size nan", "LUT_3D_SIZE nan\n" + dataLines(8), 0, 0},
        {"size -4", "LUT_3D_SIZE -4\n" + dataLines(8), 0, 0},
        {"size without a number", "LUT_3D_SIZE\n" + dataLines(8), 0, 0},
        {"1D size 1", "LUT_1D_SIZE 1\n0 0 0\n", 0, 0},
        {"1D size 65537", "LUT_1D_SIZE 65537\n" + dataLines(4), 0, 0},
        {"a word among the numbers", "LUT_3D_SIZE 2\n" + dataLines(3) + "0.5 x 0.5\n" + dataLines(4), 0, 0},
        {"two numbers", "LUT_3D_SIZE 2\n" + dataLines(3) + "0.5 0.5\n" + dataLines(4), 0, 0},
        {"a comma decimal", "LUT_3D_SIZE 2\n" + dataLines(3) + "0,5 0,5 0,5\n" + dataLines(4), 0, 0},
        {"an infinite entry", "LUT_3D_SIZE 2\n" + dataLines(3) + "inf 0 0\n" + dataLines(4), 0, 0},
        {"a NaN entry", "LUT_3D_SIZE 2\n" + dataLines(3) + "0 nan 0\n" + dataLines(4), 0, 0},
        {"an entry beyond float", "LUT_3D_SIZE 2\n" + dataLines(3) + "0 0 1e91\n" + dataLines(4), 0, 0},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.text);
        // The verdict and the image count are checked separately, so a refusal that still handed
        // out a partly filled table would fail.
        EXPECT_EQ(p.accepted, c.images > 0) << c.what;
        ASSERT_EQ(static_cast<int>(p.images.size()), c.images) << c.what;
        for (const auto& image : p.images) {
            EXPECT_EQ(image->width, c.width) << c.what;
            EXPECT_EQ(image->channels, 3) << c.what;
        }
    }
}

TEST(CubeLutReaderTest, KeywordsCommentsAndLineEndsChangeNothing)
{
    const std::string plain = "LUT_3D_SIZE 2\n" + dataLines(8);
    // The four-line text is the start of the eight-line one, so the substr leaves entries 5 to 8.
    // The second TITLE therefore falls between two slices without adding or losing an entry.
    const std::string decorated = "# a comment\nTITLE \"grade\"\n\n  DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n"
                                  "LUT_3D_INPUT_RANGE 0 1\n\t\nLUT_3D_SIZE 2\n" +
                                  dataLines(4) + "TITLE \"again\"\n" + dataLines(8).substr(dataLines(4).size());
    std::string crlf;
    std::string cr;
    for (char ch : plain) {
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        // This text has lone carriage returns and no newline at all, so a reader that splits on
        // newlines only would see a single line.
        cr += ch == '\n' ? '\r' : ch;
    }
    const Parsed expected = parse(plain);
    ASSERT_TRUE(expected.accepted);
    for (const std::string& text : {decorated, crlf, cr}) {
        const Parsed p = parse(text);
        ASSERT_TRUE(p.accepted) << text;
        ASSERT_EQ(p.images.size(), 2u);
        for (int s = 0; s < 2; ++s)
            EXPECT_TRUE(filtertest::identical(*p.images[s], *expected.images[s]));
    }
    // An indented "#" is not a comment: that data line has no numbers.
    EXPECT_FALSE(parse("LUT_3D_SIZE 2\n" + dataLines(7) + " # note\n" + dataLines(1)).accepted);
}

TEST(CubeLutReaderTest, FillsTheLatticeRedFastest)
{
    const Parsed p = parse("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    ASSERT_TRUE(p.accepted);
    // Slice b, pixel (r, g) holds (r, g, b).
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                // Entry r + 2g + 4b of the text belongs here: the sixth line, "1 0 1", is entry 5
                // and lands in slice 1, row 0, pixel 1.
                const float* px = p.images[b]->row(g) + r * 3;
                EXPECT_EQ(px[0], r);
                EXPECT_EQ(px[1], g);
                EXPECT_EQ(px[2], b);
            }
}

class CubeLutFileTest : public ::testing::Test
{
protected:
    // The file is written before its path is returned, so a call can stand directly in a filter's
    // constructor or a setFile argument.
    GrowString write(const std::string& name, const std::string& text) const
    {
        testsupport::writeFile(folder.file(name), text);
        return GrowString(folder.file(name).c_str());
    }

    testsupport::TempFolder folder;
};

// Red and green kept, blue inverted.
const char kInvertBlue[] = "LUT_1D_SIZE 2\n0 0 1\n1 1 0\n";

TEST_F(CubeLutFileTest, OneDimensionalTableMapsEachChannelByItsColumn)
{
    ImageModLUT3D lut(write("blue.cube", kInvertBlue));
    ASSERT_FALSE(lut.table()->empty());
    ASSERT_TRUE(lut.table()->isOneDimensional());
    // Blue 40 becomes 255 - 40 = 215, while the fourth channel passes through untouched.
    const FloatImage out = rendered(lut, filtertest::pixel<FloatImage>({10.0f, 100.0f, 40.0f, 77.0f}));
    filtertest::expectSamples(out, {10.0f, 100.0f, 215.0f, 77.0f}, 1e-3f, "float, alpha kept");
    const FloatImage grey = rendered(lut, filtertest::pixel<FloatImage>({60.0f}));
    filtertest::expectSamples(grey, {60.0f}, 1e-3f, "one channel by the red curve");

    // Amount 50 mixes half and half, Amount 0 changes nothing.
    lut.variableAt(0)->ensureFloat()->value = 50.0f;
    filtertest::expectSamples(rendered(lut, filtertest::pixel<FloatImage>({10.0f, 100.0f, 40.0f})),
                              {10.0f, 100.0f, 127.5f}, 1e-3f, "Amount 50");
    // The exact mix of 40 and 215 is 127.5; bytes drop the fraction, so 127 is expected and not
    // 128.
    const ByteImage half = rendered(lut, filtertest::pixel<ByteImage>({10, 100, 40}));
    filtertest::expectSamples(half, {10, 100, 127}, "8-bit Amount 50");
    lut.variableAt(0)->ensureFloat()->value = 0.0f;
    const FloatImage picture = filtertest::picture<FloatImage>(3);
    // Amount 0 must return the very same samples, so this comparison has no tolerance, unlike
    // those above.
    EXPECT_TRUE(filtertest::identical(rendered(lut, picture), picture));
}

TEST_F(CubeLutFileTest, ByteResultsAreHeldToTheirRange)
{
    ImageModLUT3D lut(write("wide.cube", "LUT_1D_SIZE 2\n-1 0 0\n2 1 0.5\n"));
    // The red curve runs from -1 to 2, so red 0 maps to -255 and is held at 0 instead of wrapping
    // around in a byte. Blue 255 maps to 0.5, which is 127.5 cut to 127.
    const ByteImage out = rendered(lut, filtertest::pixel<ByteImage>({0, 255, 255}));
    filtertest::expectSamples(out, {0, 255, 127}, "below 0, at 255, the half");
    const ByteImage top = rendered(lut, filtertest::pixel<ByteImage>({255, 0, 0}));
    EXPECT_EQ(top.buffer[0], 255); // 510 held
}

TEST_F(CubeLutFileTest, LatticeLooksUpTrilinearly)
{
    // Output = (1 - r, g, b) of the lattice point: red inverted.
    ImageModLUT3D lut(write("red.cube", "LUT_3D_SIZE 2\n1 0 0\n0 0 0\n1 1 0\n0 1 0\n1 0 1\n0 0 1\n1 1 1\n0 1 1\n"));
    ASSERT_EQ(lut.table()->images.size(), 2u);
    // Red 51 is 0.2 of the range and is inverted to 0.8, or 204. All three values lie between
    // lattice points, so the result has to be interpolated.
    filtertest::expectSamples(rendered(lut, filtertest::pixel<FloatImage>({51.0f, 102.0f, 204.0f})),
                              {204.0f, 102.0f, 204.0f}, 1e-3f, "inside");
    // Blue beyond 255 stays on the last slice; red beyond 255 extrapolates.
    filtertest::expectSamples(rendered(lut, filtertest::pixel<FloatImage>({300.0f, 0.0f, 300.0f})),
                              {-45.0f, 0.0f, 255.0f}, 1e-3f, "beyond the range");
    // No number does not index outside the table.
    const FloatImage nan = rendered(lut, filtertest::pixel<FloatImage>({NAN, NAN, NAN}));
    // Converting NaN to an integer is undefined in C++, so the lattice index needs a guard of its
    // own, while the sample still comes out as NaN.
    EXPECT_TRUE(std::isnan(nan.buffer[0]));
    ByteImage bytes(2, 1, 4);
    // Two pixels of four channels each. A value of 255 lies on the last lattice point, where there
    // is no next point to blend with; the alphas 9 and 200 must come back unchanged.
    const uint8_t corners[8] = {0, 255, 255, 9, 255, 0, 0, 200};
    std::copy(corners, corners + 8, bytes.buffer);
    filtertest::expectSamples(rendered(lut, bytes), {255, 255, 255, 9, 0, 0, 0, 200}, "8-bit corners");
    // A 3D table needs three colour channels.
    const FloatImage grey = filtertest::picture<FloatImage>(1);
    EXPECT_TRUE(filtertest::identical(rendered(lut, grey), grey));
}

TEST_F(CubeLutFileTest, MaskWeightsScaleTheAmount)
{
    ImageModLUT3D lut(write("blue.cube", kInvertBlue));
    filtertest::FlatMask mask(0.5f);
    const FilterRenderContext ctx = filtertest::masked(&mask);
    // A weight of 0.5 at the full amount acts like Amount 50: 40 + (215 - 40) * 0.5 = 127.5.
    filtertest::expectSamples(rendered(lut, filtertest::pixel<FloatImage>({10.0f, 100.0f, 40.0f}), &ctx),
                              {10.0f, 100.0f, 127.5f}, 1e-3f, "half weight");
    filtertest::FlatMask none(0.0f);
    const FilterRenderContext off = filtertest::masked(&none);
    const FloatImage picture = filtertest::picture<FloatImage>(4);
    EXPECT_TRUE(filtertest::identical(rendered(lut, picture, &off), picture));
}

TEST_F(CubeLutFileTest, ClonesShareTheTableUntilEitherLoadsAnother)
{
    const GrowString first = write("first.cube", kInvertBlue);
    ImageModLUT3D lut(first);
    std::unique_ptr<ImageMod> copy(lut.clone());
    copy->copySettingsFrom(lut);
    auto& clone = static_cast<ImageModLUT3D&>(*copy);
    EXPECT_EQ(clone.table(), lut.table());

    // A new file for the tray's filter; the clone keeps rendering the old table.
    const std::shared_ptr<const CubeLutTable> old = lut.table();
    // Storing the path comes first and reporting variable 1 second, since the load triggered by
    // the report reads the stored path.
    lut.variableAt(1)->setFile(write("second.cube", "LUT_3D_SIZE 2\n" + dataLines(8)));
    lut.variableChanged(1);
    EXPECT_EQ(lut.table()->images.size(), 2u);
    EXPECT_EQ(clone.table(), old);

    // A file that cannot be read keeps the table.
    const std::shared_ptr<const CubeLutTable> kept = lut.table();
    lut.variableAt(1)->setFile(write("broken.cube", "LUT_3D_SIZE 2\n" + dataLines(3)));
    lut.variableChanged(1);
    EXPECT_EQ(lut.table(), kept);
    EXPECT_FALSE(readCubeLut(GrowString(""), lut));
    EXPECT_FALSE(readCubeLut(GrowString(folder.file("missing.cube").c_str()), lut));

    // Releasing lets go of the table; loading reads the file again.
    clone.reloadResources();
    EXPECT_TRUE(clone.table()->empty());
    // The clone still names first.cube, so reloading brings back the one-dimensional table and not
    // the lattice that the other filter loaded since.
    clone.loadResources();
    ASSERT_FALSE(clone.table()->empty());
    EXPECT_TRUE(clone.table()->isOneDimensional());
}

// Every refusal keeps the table and says why, like the picture readers. A FIFO is
// refused without waiting for its writer, which would send a sound table.
TEST_F(CubeLutFileTest, RefusalsKeepTheTableAndSayWhy)
{
    const testsupport::Fifo fifo(folder.file("pipe.cube"), kInvertBlue);
    ASSERT_TRUE(fifo.made);
    std::filesystem::create_directory(folder.file("folder.cube"));
    const struct
    {
        // A std::string keeps its own copy of the path. The GrowString returned by write is a
        // temporary that ends with the initialisation, so a bare pointer into it would dangle.
        std::string path;
        const char* reason;
    } cases[] = {
        {write("short.cube", "LUT_3D_SIZE 2\n" + dataLines(3)).c_str(), "not a usable .cube table"},
        {write("words.cube", "LUT_1D_SIZE 2\n0 0 x\n1 1 1\n").c_str(), "not a usable .cube table"},
        {folder.file("missing.cube"), "No such file or directory"},
        {fifo.path, "not a regular file"},
        {folder.file("folder.cube"), "not a regular file"},
    };
    ImageModLUT3D lut(write("first.cube", "LUT_3D_SIZE 2\n" + dataLines(8)));
    const std::shared_ptr<const CubeLutTable> kept = lut.table();
    ASSERT_FALSE(kept->empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Without this, the second case would pass on the reason left by the first, as both expect
        // the same text.
        clearFailureReason();
        EXPECT_FALSE(readCubeLut(GrowString(c.path.c_str()), lut));
        EXPECT_EQ(failureReason(), c.reason);
        // Comparing pointers shows that the filter kept the same table object, not an equal one
        // that was read again.
        EXPECT_EQ(lut.table(), kept);
    }
}

TEST_F(CubeLutFileTest, ExportOfAnEmptyStackReadsBackAsTheIdentity)
{
    // Declared first so that both the export and the reading back run under a locale with decimal
    // commas. Numbers in the file must have points all the same, as a comma decimal is refused by
    // the reader.
    CommaLocale comma;
    if (!comma.active)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // A stack without filters changes no colour, so every exported entry equals its own lattice
    // position. With 33 points the step is 1/32 = 0.03125, which is the second entry expected
    // below.
    ImageModCompound stack("Stack");
    const GrowString path(folder.file("photo.cube").c_str());
    ASSERT_TRUE(writeCubeLut(stack, path));

    const std::string text = testsupport::readFile(path.c_str());
    // With a start position of 0, rfind can only match at the very beginning, so this is a "starts
    // with" test that does not search the whole text.
    EXPECT_EQ(text.rfind("TITLE \"photo\"\n\n# Created with Tindralux Studio, https://tindralux.example\n\n"
                         "LUT_3D_SIZE 33\n\n0.000000 0.000000 0.000000\n0.031250 0.000000 0.000000\n",
                         0),
              0u);
    int lines = 0;
    // Steps from newline to newline after the size line and counts those followed by a non-empty
    // line. The blank line after the header and the final newline add nothing, which leaves just
    // the data lines.
    for (std::size_t at = text.find("LUT_3D_SIZE"); (at = text.find('\n', at + 1)) != std::string::npos;)
        lines += at + 1 < text.size() && text[at + 1] != '\n';
    EXPECT_EQ(lines, 33 * 33 * 33);

    ImageModLUT3D lut(path);
    ASSERT_EQ(lut.table()->images.size(), 33u);
    const FloatImage picture = filtertest::picture<FloatImage>(3, 40, 20);
    const FloatImage out = rendered(lut, picture);
    // Both sides are divided by 255, so the tolerance of 0.001 is about a quarter of one 8-bit
    // step. It absorbs the six decimals of the file and the interpolation.
    for (std::size_t i = 0; i < picture.sampleCount(); ++i)
        ASSERT_NEAR(out.buffer[i] / 255.0f, picture.buffer[i] / 255.0f, 1e-3f) << i;
}

TEST_F(CubeLutFileTest, ExportTitlesAndFailures)
{
    ImageModCompound stack("Stack");
    struct Case {
        const char* name;
        const char* title;
    };
    // The title is the file name without its last ".cube", except where nothing would remain.
    // Quotes and line breaks become underscores, because they would end the quoted title or its
    // line too early.
    for (const Case c : {Case{".cube", ".cube"}, Case{"a.b.cube", "a.b"}, Case{"say \"hi\".cube", "say _hi_"},
                         Case{"two\nlines\r.cube", "two_lines_"}}) {
        const GrowString path(folder.file(c.name).c_str());
        ASSERT_TRUE(writeCubeLut(stack, path)) << c.name;
        EXPECT_EQ(testsupport::readFile(path.c_str()).rfind(std::string("TITLE \"") + c.title + "\"\n", 0), 0u)
            << c.name;
    }

    // A write that fails keeps the file that was there.
    const GrowString path = write("kept.cube", kInvertBlue);
    {
        // An export has 35937 data lines and is far larger than 4096 bytes, so the write fails
        // partway and not at opening. The inner block confines the limit to this one call.
        testsupport::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active);
        EXPECT_FALSE(writeCubeLut(stack, path));
    }
    // The whole old content is compared, so a failed export that had already truncated or partly
    // overwritten the file would show.
    EXPECT_EQ(testsupport::readFile(path.c_str()), kInvertBlue);
    // The parent folders do not exist, and the export has to report failure.
    EXPECT_FALSE(writeCubeLut(stack, GrowString(folder.file("no/such/folder/x.cube").c_str())));
}

} // namespace
