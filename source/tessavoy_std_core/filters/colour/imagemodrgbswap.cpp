/*
 * Multiplies each pixel by a 3 x 3 matrix built from three chosen colours. rgbSwap checks the
 * variables and the picture, skips the case that changes nothing, and builds a SwapMatrix once per
 * render. Two swapPixels overloads then apply it: float pixels are multiplied directly, while byte
 * pixels add up entries from a table filled beforehand.
 */
#include "filters/colour/imagemodrgbswap.h"

#include "filters/colour/colourfilters.h"

#include <algorithm>

namespace {

// Exact comparison, alpha included: a primary with any other alpha does not count as unchanged.
bool isColor(const ImageModVariableDataColor& c, float r, float g, float b)
{
    return c.red == r && c.green == g && c.blue == b && c.alpha == 255.0f;
}

// The matrix out[i] = sum over j of m[i][j] x in[j] / 255, its columns the three colours
// scaled by D = the least of 255 / (row sum): the brightest output of white is 255.
struct SwapMatrix
{
    explicit SwapMatrix(const ImageModVariableDataColor* const* columns)
    {
        for (int j = 0; j < 3; ++j) {
            m[0][j] = columns[j]->red;
            m[1][j] = columns[j]->green;
            m[2][j] = columns[j]->blue;
        }
        // A zero sum gives an infinite quotient, which never wins.
        float d = 255.0f / (m[0][0] + m[0][1] + m[0][2]);
        // One factor for the whole matrix keeps the proportions between the colours. With row sums
        // 510, 255 and 255 it is 0.5, and all entries are halved. It can also exceed 1: if the
        // largest row sum is 127.5, everything is doubled.
        d = std::min(d, 255.0f / (m[1][0] + m[1][1] + m[1][2]));
        d = std::min(d, 255.0f / (m[2][0] + m[2][1] + m[2][2]));
        for (auto& row : m)
            for (float& v : row)
                v *= d;
    }

    // m[i][j] is the share of input channel j in output channel i, on the 0 to 255 scale; after
    // scaling, a row adds up to at most 255, apart from rounding.
    float m[3][3];
};

// Each result clamped; all three colours black give no number, which stores as 0.
template <typename Sample>
inline void storeSwapped(Sample* p, const float* out)
{
    for (int i = 0; i < 3; ++i)
        filterrows::store(p[i], clampFloat(out[i], 0.0f, 255.0f));
}

void swapPixels(const SwapMatrix& matrix, FloatImage& image)
{
    const auto& m = matrix.m;
    filterrows::forEachPixel(image, [&](float* p) {
        // Inputs become 0 to 1, so white yields exactly the row sums.
        const float r = p[0] * filterrows::kInv255;
        const float g = p[1] * filterrows::kInv255;
        const float b = p[2] * filterrows::kInv255;
        float out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * r + m[i][1] * g + m[i][2] * b;
        storeSwapped(p, out);
    });
}

// Each product of a matrix entry and a level, as the float arithmetic forms it.
void swapPixels(const SwapMatrix& matrix, ByteImage& image)
{
    // Indexed by output channel, input channel and level. Filled once per image, it replaces the
    // nine multiplications of each pixel with lookups.
    float products[3][3][256];
    for (int v = 0; v < 256; ++v) {
        const float in = static_cast<float>(v) * filterrows::kInv255;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                products[i][j][v] = matrix.m[i][j] * in;
    }
    filterrows::forEachPixel(image, [&](uint8_t* p) {
        // All three sums must be finished before storing, because they read the pixel that
        // storeSwapped overwrites.
        float out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = products[i][0][p[0]] + products[i][1][p[1]] + products[i][2][p[2]];
        storeSwapped(p, out);
    });
}

template <typename Image>
void rgbSwap(const ImageMod& filter, Image& image)
{
    const ImageModVariableDataColor* columns[3] = {filter.valueAt<ImageModVariableDataColor>(0),
                                                   filter.valueAt<ImageModVariableDataColor>(1),
                                                   filter.valueAt<ImageModVariableDataColor>(2)};
    if (!columns[0] || !columns[1] || !columns[2] || !image.buffer || image.channels < 3)
        return;
    // The matrix would be the identity here, so returning saves the work and any rounding.
    if (isColor(*columns[0], 255, 0, 0) && isColor(*columns[1], 0, 255, 0) && isColor(*columns[2], 0, 0, 255))
        return;
    swapPixels(SwapMatrix(columns), image);
}

} // namespace

ImageModRGBSwap::ImageModRGBSwap(const ColorRGBA& red, const ColorRGBA& green, const ColorRGBA& blue)
    : ImageMod(GrowString("RGB Swap"), GrowString(""))
{
    colour::addColor(*this, "Red", red);
    colour::addColor(*this, "Green", green);
    colour::addColor(*this, "Blue", blue);
    setDescription(GrowString("Separately replace red, green, and blue with the selected colors."));
}

ImageMod* ImageModRGBSwap::clone() const
{
    // The clone starts from the pure primaries, which leave a picture unchanged; the chosen
    // colours are not taken over.
    return new ImageModRGBSwap(ColorRGBA(255.0f, 0.0f, 0.0f, 255.0f), ColorRGBA(0.0f, 255.0f, 0.0f, 255.0f),
                               ColorRGBA(0.0f, 0.0f, 255.0f, 255.0f));
}

void ImageModRGBSwap::processFloat(FloatImage& image, const FilterRenderContext*)
{
    rgbSwap(*this, image);
}

void ImageModRGBSwap::processByte(ByteImage& image, const FilterRenderContext*)
{
    rgbSwap(*this, image);
}
