/*
 * These tests drive the type engine from opening a face to measuring, wrapping and drawing text,
 * and check the font folder scan beside it. Known Vera font files stand in for installed fonts, so
 * widths and faces are predictable. Drawing is judged by where ink lands in a plain buffer,
 * compared with the width measured for the same text. Most tests never call loadFace, since
 * measuring and drawing open the font when needed. Size, rotation and colour are plain fields that
 * take effect at the next call.
 */
#include "filters/utility/tstypeengine.h"

#include "fonttestsupport.h"
#include "platform/fontfolders.h"
#include "utilities/tsstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using fonttest::kFamily;
using fonttest::vera;

// measureText takes code points, while wrapLines and the drawing calls take ordinary char text.
std::u32string utf32(const char* text)
{
    return TSString(text).toUtf32();
}

// The rows and columns that hold ink in a one-channel buffer: {left, top, right, bottom}, exclusive.
struct Ink
{
    // Starts inside out, so the first inked pixel sets all four sides. A buffer without ink keeps
    // left greater than right.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Looks at the first channel of each pixel only; channels is the step from one pixel to the next.
template <typename Sample>
Ink inkOf(const std::vector<Sample>& buffer, int width, int height, int channels)
{
    Ink ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (buffer[(static_cast<std::size_t>(y) * width + x) * channels] != 0) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

TEST(TypeEngineTest, ACollectionOpensTheFaceOfTheStyle)
{
    testsupport::TempFolder folder;
    const std::string ttc = folder.file("vera.ttc");
    // The order given here fixes the face numbers: 0 is Roman, 1 Bold, 2 Oblique.
    testsupport::writeFile(ttc, fonttest::collectionOf({vera("Vera.ttf"), vera("VeraBd.ttf"), vera("VeraIt.ttf")}));
    struct Case {
        const char* style;
        int face;
    };
    // A style is matched by the name the font itself uses. Vera calls its slanted face Oblique, so
    // "Italic" finds nothing and falls back to face 0.
    for (const Case c : {Case{"Bold", 1}, Case{"Oblique", 2}, Case{"Roman", 0}, Case{"Italic", 0}}) {
        TSTypeEngine engine(ttc, kFamily, c.style);
        ASSERT_TRUE(engine.loadFace()) << c.style;
        EXPECT_EQ(engine.faceIndex(), c.face) << c.style;
    }
    // Another family of the same style is no match either.
    TSTypeEngine other(ttc, "DejaVu Sans", "Bold");
    ASSERT_TRUE(other.loadFace());
    EXPECT_EQ(other.faceIndex(), 0);
    // The scan lists the three faces of the collection.
    testsupport::ScopedEnv dirs("TINDRALUX_FONT_DIRS", folder.path.string());
    // The records come ordered by style name, not by their place in the collection, so Roman is
    // last although it is face 0.
    const std::vector<FontFaceRecord> faces = scanSystemFonts();
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0].style, "Bold");
    EXPECT_EQ(faces[1].style, "Oblique");
    EXPECT_EQ(faces[2].style, "Roman");
    EXPECT_EQ(faces[2].path, ttc);
}

TEST(TypeEngineTest, AFileThatDoesNotOpenMeasuresAndDrawsNothing)
{
    TSTypeEngine engine("/no/such/font.ttf", kFamily, "Roman");
    // The capture ends before the measuring calls, so the exact text covers only what loadFace
    // prints.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(engine.loadFace());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TSTypeEngine couldn't initialize font /no/such/font.ttf\n");
    EXPECT_EQ(engine.lineHeight(), 0.0f);
    EXPECT_EQ(engine.measureText(utf32("abc")), std::make_pair(0.0f, 0.0f));
    std::vector<uint8_t> buffer(40 * 20, 0);
    engine.drawText8(buffer.data(), 40, 20, 1, "abc", 2, 15);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t v) { return v == 0; }));
}

TEST(TypeEngineTest, MeasuresAdvancesLessTheLastBearing)
{
    TSTypeEngine engine(vera("Vera.ttf"), kFamily, "Roman");
    // That is 100 pixels to 72 points, so 20 points are about 27.8 pixels and 36 points are 50.
    engine.size = 72.0f; // 100 pixels to the em
    EXPECT_EQ(engine.measureText(U""), std::make_pair(0.0f, 0.0f));
    const auto [w, h] = engine.measureText(utf32("Hg"));
    const auto [wh, hh] = engine.measureText(utf32("H"));
    EXPECT_GT(w, wh);
    EXPECT_GT(h, hh); // the g reaches below the baseline
    EXPECT_NEAR(engine.lineHeight(), 116.4f, 1.0f);
    // Nothing at a size below a 64th of a point.
    engine.size = 0.0f;
    EXPECT_EQ(engine.measureText(utf32("H")).first, 0.0f);
}

TEST(TypeEngineTest, WrapsAtTheLastBlankThatFits)
{
    TSTypeEngine engine(vera("Vera.ttf"), kFamily, "Roman");
    engine.size = 20.0f;
    const float two = engine.measureText(utf32("ample words")).first;
    const float third = engine.measureText(utf32("here")).first;
    std::vector<float> widths;
    // The extra pixel keeps rounding from deciding the break. "here" does not fit behind the two
    // words, and the blank at the break belongs to neither line.
    EXPECT_EQ(engine.wrapLines("ample words here", two + 1.0f, &widths), (std::vector<std::string>{"ample words", "here"}));
    // Compared exactly: wrapping must report the same numbers as measureText, without the blank
    // that was dropped.
    EXPECT_EQ(widths, (std::vector<float>{two, third}));
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    // The three line endings each count as one break, and a closing one leaves an empty last line.
    // Blanks vanish only where a line is wrapped, and a word wider than the limit stays whole.
    const Case cases[] = {
        {"a\nb", 1000.0f, {"a", "b"}},
        {"a\r\nb", 1000.0f, {"a", "b"}},
        {"a\rb", 1000.0f, {"a", "b"}},
        {"a\n", 1000.0f, {"a", ""}},
        {"", 1000.0f, {""}},
        {"ab  cd ", 1000.0f, {"ab  cd "}},
        {"extraordinarily long", 10.0f, {"extraordinarily", "long"}},
        {"one two\nthree", two, {"one two", "three"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.wrapLines(c.text, c.width), c.lines) << c.text;
}

TEST(TypeEngineTest, DrawsFromThePenAlongTheTurnedBaseline)
{
    TSTypeEngine engine(vera("Vera.ttf"), kFamily, "Roman");
    engine.size = 36.0f;
    const int width = 200;
    const int height = 200;
    const float width8 = engine.measureText(utf32("Hello")).first;

    std::vector<uint8_t> flat(width * height, 0);
    engine.drawText8(flat.data(), width, height, 1, "Hello", 20.0f, 100.0f);
    const Ink level = inkOf(flat, width, height, 1);
    EXPECT_GE(level.left, 20);
    EXPECT_NEAR(level.right, 20 + width8, 3.0f);
    EXPECT_LE(level.bottom, 101);
    // At 50 pixels to the em the capital H rises well over 30 pixels above the baseline at 100.
    EXPECT_LT(level.top, 100 - 30);

    std::vector<uint8_t> turned(width * height, 0);
    // Positive angles turn the baseline counterclockwise. Rows count downwards, so the text now
    // runs from the pen at row 180 towards row 180 - width8.
    engine.rotation = 90.0;
    engine.drawText8(turned.data(), width, height, 1, "Hello", 100.0f, 180.0f);
    const Ink up = inkOf(turned, width, height, 1);
    EXPECT_LE(up.bottom, 181); // above the pen
    EXPECT_NEAR(up.top, 180 - width8, 3.0f);
    EXPECT_LE(up.right, 101); // the letters' tops point left
    EXPECT_LT(up.left, 100 - 30);

    // The 16-bit twin inks the same pixels.
    engine.rotation = 0.0;
    std::vector<uint16_t> deep(width * height, 0);
    engine.drawText16(deep.data(), width, height, 1, "Hello", 20.0f, 100.0f);
    // Only inked against empty is compared, not the strength of the ink.
    for (std::size_t i = 0; i < deep.size(); ++i)
        ASSERT_EQ(deep[i] != 0, flat[i] != 0) << i;
}

TEST(TypeEngineTest, OpaqueBuffersKeepTheirAlphaTransparentOnesGainIt)
{
    TSTypeEngine engine(vera("VeraBd.ttf"), kFamily, "Bold");
    engine.size = 30.0f;
    engine.color[0] = 1.0;
    engine.color[1] = 0.0;
    engine.color[2] = 0.0;
    const int w = 120;
    const int h = 60;
    // Both buffers start black; they differ only in alpha, 255 here and 0 in the clear one.
    std::vector<uint8_t> opaque(w * h * 4, 0);
    for (std::size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    engine.drawText8(opaque.data(), w, h, 4, "Ab", 5.0f, 45.0f);
    std::vector<uint8_t> clear(w * h * 4, 0);
    engine.drawText8(clear.data(), w, h, 4, "Ab", 5.0f, 45.0f);
    int inked = 0;
    for (std::size_t i = 0; i < opaque.size(); i += 4) {
        ASSERT_EQ(opaque[i + 3], 255);
        ASSERT_EQ(opaque[i + 1], 0);
        // The text is pure red on black, so a red value above 0 marks ink in the opaque buffer,
        // and alpha has to mark the same pixels in the clear one.
        EXPECT_EQ(clear[i + 3] != 0, opaque[i] != 0) << i / 4;
        if (clear[i + 3] == 255) {
            ++inked;
            EXPECT_EQ(clear[i], 255); // fully covered: the colour itself
        }
    }
    // Makes sure the colour check above really ran on solid strokes.
    EXPECT_GT(inked, 50);
}

TEST(TypeEngineTest, TheScanKeepsFontFilesByExtensionInAnyCase)
{
    testsupport::TempFolder one;
    testsupport::TempFolder two;
    std::filesystem::copy_file(vera("Vera.ttf"), one.file("a.TTF"));
    // A TrueType font under another extension: the name decides whether a file is looked at, the
    // content supplies family and style.
    std::filesystem::copy_file(vera("VeraBd.ttf"), one.file("b.otf"));
    std::filesystem::copy_file(vera("VeraIt.ttf"), one.file("c.fon"));
    std::filesystem::copy_file(vera("VeraIt.ttf"), one.file(".hidden.ttf"));
    testsupport::writeFile(one.file("broken.ttf"), "not a font");
    std::filesystem::copy_file(vera("VeraIt.ttf"), two.file("d.ttf"));
    // The first folder appears twice and the second already ends in a slash. The result must still
    // name each folder once, with exactly one slash.
    const std::string list = one.path.string() + ":" + two.path.string() + "/:" + one.path.string();
    testsupport::ScopedEnv dirs("TINDRALUX_FONT_DIRS", list);
    EXPECT_EQ(fontFolders(), (std::vector<std::string>{one.path.string() + "/", two.path.string() + "/"}));
    const std::vector<FontFaceRecord> faces = scanSystemFonts();
    ASSERT_EQ(faces.size(), 3u);
    // The order runs by style across folders, so the Oblique face of the second folder stands
    // between the two of the first.
    EXPECT_EQ(faces[0].style, "Bold");
    EXPECT_EQ(faces[0].path, one.file("b.otf"));
    EXPECT_EQ(faces[1].style, "Oblique");
    EXPECT_EQ(faces[1].path, two.file("d.ttf"));
    EXPECT_EQ(faces[2].style, "Roman");
    EXPECT_EQ(faces[2].path, one.file("a.TTF"));
    EXPECT_EQ(faces[2].family, kFamily);
}

TEST(TypeEngineTest, WithoutTheVariableFontconfigNamesTheFoldersBelowItsOwn)
{
    testsupport::ScopedEnv dirs("TINDRALUX_FONT_DIRS", std::nullopt);
    const std::vector<std::string> folders = fontFolders();
    const std::string veraFolder = std::string(TL_VERA_FOLDER) + "/";
    // Passes only where fontconfig on this machine knows the folder of the Vera fonts.
    EXPECT_NE(std::find(folders.begin(), folders.end(), veraFolder), folders.end());
    for (const std::string& folder : folders)
        EXPECT_EQ(folder.back(), '/') << folder;
}

} // namespace
