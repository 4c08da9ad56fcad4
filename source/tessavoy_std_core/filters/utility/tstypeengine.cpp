/*
 * Opens one face of a font file through FreeType and measures, wraps and blends text with it. The
 * face is opened by the first call that needs it and stays open until another font is set.
 * Measuring and drawing both begin with prepare, which sets the character size anew, so a changed
 * size counts from the next call on. Wrapping takes its widths from the measuring method. The
 * glyph transform is state of the face: drawing sets it and measuring clears it.
 */
#include "filters/utility/tstypeengine.h"

#include "platform/fontfolders.h"
#include "utilities/files.h"
#include "utilities/sampleconvert.h"
#include "utilities/tsstring.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <tuple>
#include <type_traits>

namespace {

// FreeType leaves a name null when the font has none; it counts as empty here and so matches an
// empty family or style.
std::string faceName(const char* name)
{
    return name ? std::string(name) : std::string();
}

bool isFontFile(const TSString& name)
{
    const TSString extension = name.fileExtension();
    return extension.equalsIgnoreCase("ttf") || extension.equalsIgnoreCase("ttc") || extension.equalsIgnoreCase("otf");
}

// A sample from a double: truncated and held to the sample's range.
template <typename Sample>
inline Sample storeSample(double v)
{
    if constexpr (std::is_same_v<Sample, uint8_t>)
        return saturateToByte(v);
    else
        return saturateToWord(v);
}

// A break candidate of the line breaker: the end, NUL, a blank or a line break.
inline bool isBreak(char32_t c)
{
    return c == 0 || c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
}

} // namespace

TSTypeEngine::TSTypeEngine(std::string fontPath, std::string fontFamily, std::string fontStyle)
    : path(std::move(fontPath)), family(std::move(fontFamily)), style(std::move(fontStyle))
{
}

TSTypeEngine::~TSTypeEngine()
{
    // The face goes first: closing the library destroys the faces it still holds, so the handle
    // would dangle.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

void TSTypeEngine::setFont(std::string fontPath, std::string fontFamily, std::string fontStyle)
{
    path = std::move(fontPath);
    family = std::move(fontFamily);
    style = std::move(fontStyle);
    if (face)
        FT_Done_Face(face);
    face = nullptr;
    openIndex = -1;
}

bool TSTypeEngine::loadFace()
{
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        std::printf("TSTypeEngine couldn't initialize library\n");
        return false;
    }
    if (face)
        return true;
    // Index -1 opens no particular face but tells how many the file holds.
    FT_Face probe = nullptr;
    if (FT_New_Face(library, path.c_str(), -1, &probe) != 0) {
        std::printf("TSTypeEngine couldn't initialize font %s\n", path.c_str());
        return false;
    }
    const long count = probe->num_faces;
    FT_Done_Face(probe);
    // The last face of that family and style, else face 0, which the search ends on.
    for (long index = count - 1; index >= 0; --index) {
        // Closes the face tried before, which did not match. With three faces and a match at index
        // 1, face 2 is opened and closed and face 1 is kept. If face 0 is reached and fails to
        // open, nothing stays open.
        if (face)
            FT_Done_Face(face);
        face = nullptr;
        openIndex = -1;
        if (FT_New_Face(library, path.c_str(), index, &face) != 0) {
            face = nullptr;
            continue;
        }
        openIndex = static_cast<int>(index);
        if (faceName(face->style_name) == style && faceName(face->family_name) == family)
            break;
    }
    return face != nullptr;
}

bool TSTypeEngine::prepare()
{
    // Written as a negation so that NaN fails too. Size 50 becomes 50 * 64 = 3200 units of 1/64
    // point.
    if (!loadFace() || !(size * 64.0f >= 1.0f))
        return false;
    const float points = std::min(size, kMaxTypeSize);
    return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(static_cast<int>(points * 64.0f)), 100, 0) == 0;
}

float TSTypeEngine::lineHeight()
{
    if (!prepare())
        return 0.0f;
    return static_cast<float>(face->size->metrics.height) / 64.0f;
}

std::pair<float, float> TSTypeEngine::measureText(const std::u32string& text)
{
    if (text.empty() || !prepare())
        return {0.0f, 0.0f};
    // An earlier draw leaves its rotation and pen position on the face.
    FT_Set_Transform(face, nullptr, nullptr);
    float advance = 0.0f;
    // Both extents start at the baseline, so the height includes it: bearing 10 with height 4
    // measures 10, while bearing 5 with height 8 reaches down to -3 and measures 8.
    float top = 0.0f;
    float bottom = 0.0f;
    float rightBearing = 0.0f;
    for (const char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP) != 0)
            continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        const float glyphAdvance = static_cast<float>(m.horiAdvance) / 64.0f;
        const float bearingX = static_cast<float>(m.horiBearingX) / 64.0f;
        const float bearingY = static_cast<float>(m.horiBearingY) / 64.0f;
        const float glyphWidth = static_cast<float>(m.width) / 64.0f;
        const float glyphHeight = static_cast<float>(m.height) / 64.0f;
        advance += glyphAdvance;
        top = std::max(top, bearingY);
        bottom = std::min(bottom, bearingY - glyphHeight);
        // Overwritten by each glyph, so the last one loaded counts. Advance 10, bearing 1 and
        // width 7 leave 2 to take off.
        rightBearing = glyphAdvance - bearingX - glyphWidth;
    }
    return {advance - rightBearing, top - bottom};
}

std::vector<std::string> TSTypeEngine::wrapLines(const std::string& text, float maxWidth, std::vector<float>* widths)
{
    const std::u32string t = TSString(text).toUtf32();
    const std::size_t n = t.size();
    std::vector<std::string> lines;
    auto emit = [&](std::size_t from, std::size_t to, float width) {
        lines.push_back(utf32ToUtf8(t.substr(from, to - from)));
        if (widths)
            widths->push_back(width);
    };
    std::size_t s = 0;  // start of the current line
    std::size_t b = 0;  // just after the last blank at which the line still fitted
    float fitted = 0.0f; // the width up to that blank
    // Runs to n inclusive, the end acting as one more break. With "aa bb cc" and room for "aa bb"
    // only, the blanks at 2 and 5 fit and b becomes 6; the end at 8 does not fit, so characters 0
    // to 4 are emitted, s and i go to 6 and "cc" makes the second line.
    for (std::size_t i = 0; i <= n;) {
        const bool end = i == n;
        const char32_t c = end ? 0 : t[i];
        if (!end && !isBreak(c)) {
            ++i;
            continue;
        }
        const bool lineBreak = c == U'\r' || c == U'\n';
        // Measured from the line's start each time, since the width leaves out the last glyph's
        // side bearing and widths of single words would not add up.
        const float width = measureText(t.substr(s, i - s)).first;
        const bool fits = width <= maxWidth;
        if (fits && !end && !lineBreak) {
            fitted = width;
            b = i + 1;
            ++i;
            continue;
        }
        if (!fits && s < b) {
            // Back to the last blank that fitted; the blank itself is dropped.
            emit(s, b - 1, fitted);
            s = b;
            i = b;
            continue;
        }
        // Reached at the end, at a line break, or with a word too wide and no earlier blank to go
        // back to; that word is emitted whole.
        emit(s, i, width);
        if (end)
            break;
        std::size_t next = i + 1;
        if (c == U'\r' && next < n && t[next] == U'\n')
            ++next; // CR LF is one line break
        fitted = width;
        s = b = i = next;
    }
    return lines;
}

void TSTypeEngine::drawText8(uint8_t* buffer, int width, int height, int channels, const std::string& text, float x,
                             float y)
{
    draw(buffer, width, height, channels, text, x, y);
}

void TSTypeEngine::drawText16(uint16_t* buffer, int width, int height, int channels, const std::string& text, float x,
                              float y)
{
    draw(buffer, width, height, channels, text, x, y);
}

template <typename Sample>
void TSTypeEngine::draw(Sample* buffer, int width, int height, int channels, const std::string& text, float x, float y)
{
    const std::u32string t = TSString(text).toUtf32();
    if (!buffer || width <= 0 || height <= 0 || channels < 1 || t.empty() || !prepare())
        return;
    // FreeType's y axis points up from the bottom edge: in a buffer of 100 rows, y = 30 gives penY
    // 70.
    const float penY = static_cast<float>(height) - y;
    // A pen beyond 2^24 pixels (or no number) would overflow FreeType's coordinates.
    if (!(std::fabs(x) < 16777216.0f && std::fabs(penY) < 16777216.0f))
        return;
    const double theta = rotation * 0.017453292519943334;
    FT_Matrix matrix;
    matrix.xx = static_cast<FT_Fixed>(std::cos(theta) * 65536.0);
    matrix.xy = static_cast<FT_Fixed>(-std::sin(theta) * 65536.0);
    matrix.yx = static_cast<FT_Fixed>(std::sin(theta) * 65536.0);
    matrix.yy = static_cast<FT_Fixed>(std::cos(theta) * 65536.0);
    FT_Vector pen;
    // 26.6 fixed point; the bound of 2^24 pixels keeps the product below 2^30, which an int holds.
    pen.x = static_cast<FT_Pos>(static_cast<int>(x * 64.0f));
    pen.y = static_cast<FT_Pos>(static_cast<int>(penY * 64.0f));

    constexpr double full = std::is_same_v<Sample, uint8_t> ? 255.0 : 65535.0;
    const std::size_t stride = static_cast<std::size_t>(channels);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A single pixel below full alpha switches the whole text to compositing; the scan stops at
    // the first.
    bool transparent = false;
    for (std::size_t i = 0; channels == 4 && i < pixels && !transparent; ++i)
        transparent = buffer[i * 4 + 3] < full;
    const int colourSamples = channels < 4 ? channels : 3;

    for (const char32_t c : t) {
        // Set for each glyph because the pen moves. As the pen is the translation, its fraction of
        // a pixel shapes the anti-aliasing, and bitmap_left and bitmap_top come out as positions
        // in the buffer.
        FT_Set_Transform(face, &matrix, &pen);
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Glyphs without ink, such as a space, and bitmaps other than 8-bit grey are not drawn,
        // but the pen still moves past them.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch > 0) {
            const int left = slot->bitmap_left;
            const int top = height - slot->bitmap_top;
            // Clips to the buffer: top = -3 starts at bitmap row 3. For a glyph wholly outside,
            // the loops do not run.
            const int firstRow = std::max(0, -top);
            const int endRow = std::min(static_cast<int>(bitmap.rows), height - top);
            const int firstColumn = std::max(0, -left);
            const int endColumn = std::min(static_cast<int>(bitmap.width), width - left);
            for (int i = firstRow; i < endRow; ++i) {
                const unsigned char* coverage = bitmap.buffer + static_cast<std::size_t>(i) * bitmap.pitch;
                Sample* row = buffer + static_cast<std::size_t>(top + i) * width * stride;
                for (int j = firstColumn; j < endColumn; ++j) {
                    const double a = static_cast<double>(coverage[j] * 0.003921569f) * color[3];
                    if (a == 0.0)
                        continue;
                    Sample* p = row + static_cast<std::size_t>(left + j) * stride;
                    if (!transparent) {
                        // White with a = 0.5 over an 8-bit sample of 100 gives 127.5 + 50 = 177.5,
                        // stored as 177.
                        for (int k = 0; k < colourSamples; ++k)
                            p[k] = storeSample<Sample>(color[k] * a * full + p[k] * (1.0 - a));
                    } else if (a == 1.0) {
                        for (int k = 0; k < 3; ++k)
                            p[k] = storeSample<Sample>(color[k] * full);
                        p[3] = static_cast<Sample>(full);
                    } else {
                        // Colours are not premultiplied, so both are weighted by their alpha and
                        // divided by the joint alpha o, which is at least a and so not 0. For a =
                        // 0.5 over d = 0, o is 0.5, the old colour drops out and the full text
                        // colour is stored.
                        const double d = p[3] / full;
                        const double o = a + d - a * d;
                        for (int k = 0; k < 3; ++k)
                            p[k] = storeSample<Sample>((p[k] * d * (1.0 - a) + color[k] * a * full) / o);
                        p[3] = storeSample<Sample>(o * full);
                    }
                }
            }
        }
        // FreeType has already turned the advance by the matrix, so the pen follows the slanted
        // baseline.
        pen.x += slot->advance.x;
        pen.y += slot->advance.y;
    }
}

std::vector<FontFaceRecord> scanSystemFonts()
{
    std::vector<FontFaceRecord> faces;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::printf("COULDN'T INITIALIZE LIBRARY\n");
        return faces;
    }
    for (const std::string& folder : fontFolders()) {
        for (const TSString& name : listDirectory(folder)) {
            if (!isFontFile(name))
                continue;
            // Joined as they stand, so the folder must end with its separator.
            const std::string path = folder + name;
            FT_Face probe = nullptr;
            if (FT_New_Face(library, path.c_str(), -1, &probe) != 0)
                continue;
            // The probe stays open for its face count; a face that fails to open is left out and
            // the others are still listed.
            for (long index = probe->num_faces - 1; index >= 0; --index) {
                FT_Face one = nullptr;
                if (FT_New_Face(library, path.c_str(), index, &one) != 0)
                    continue;
                faces.push_back({faceName(one->family_name), faceName(one->style_name), path});
                FT_Done_Face(one);
            }
            FT_Done_Face(probe);
        }
    }
    FT_Done_FreeType(library);
    std::sort(faces.begin(), faces.end(), [](const FontFaceRecord& a, const FontFaceRecord& b) {
        return std::tie(a.family, a.style, a.path) < std::tie(b.family, b.style, b.path);
    });
    return faces;
}
