#include "filters/utility/imagemodlut3d.h"

#include "filters/engine/filterrows.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace {

using filterrows::kInv255;

// One input's place along an axis of the table: the entries on either side and the
// fraction between them. The index is clamped before the truncation (NaN as 0); the
// fraction is not, so inputs beyond 0..255 extrapolate where the table allows it.
struct AxisStep
{
    int low;
    int high;
    float fraction;
};

inline AxisStep axisStep(float x, float scale, int highest, int last)
{
    const float p = x * scale;
    const int low = static_cast<int>(clampFloat(p, 0.0f, static_cast<float>(highest)));
    return {low, std::min(low + 1, last), p - static_cast<float>(low)};
}

// A 1D table of n entries: each channel by its own curve.
struct Curves
{
    const float* entries; // n pixels of 3 samples
    int n;
    float scale;

    AxisStep step(float x) const { return axisStep(x, scale, n - 1, n - 1); }
    float value(AxisStep s, int c) const
    {
        return (s.fraction * entries[s.high * 3 + c] + (1.0f - s.fraction) * entries[s.low * 3 + c]) * 255.0f;
    }
};

// A 3D table of g slices of g x g: trilinear in red, green and blue. Red and green
// keep a pair of columns inside the table, blue may sit on its last slice.
struct Lattice
{
    std::vector<const float*> slices;
    int g;
    float scale;

    AxisStep redOrGreen(float x) const { return axisStep(x, scale, g - 2, g - 1); }
    AxisStep blue(float x) const { return axisStep(x, scale, g - 1, g - 1); }
    void value(AxisStep r, AxisStep gr, AxisStep b, float out[3]) const
    {
        const std::size_t stride = static_cast<std::size_t>(g) * 3;
        const std::size_t r0 = static_cast<std::size_t>(r.low) * 3;
        const std::size_t r1 = static_cast<std::size_t>(r.high) * 3;
        const std::size_t g0 = static_cast<std::size_t>(gr.low) * stride;
        const std::size_t g1 = static_cast<std::size_t>(gr.high) * stride;
        const float* s0 = slices[static_cast<std::size_t>(b.low)];
        const float* s1 = slices[static_cast<std::size_t>(b.high)];
        const float fr = r.fraction;
        const float fg = gr.fraction;
        const float fb = b.fraction;
        for (int c = 0; c < 3; ++c) {
            const float q0 = (fr * s0[g0 + r1 + c] + (1.0f - fr) * s0[g0 + r0 + c]) * (1.0f - fg) +
                             (fr * s0[g1 + r1 + c] + (1.0f - fr) * s0[g1 + r0 + c]) * fg;
            const float q1 = (fr * s1[g0 + r1 + c] + (1.0f - fr) * s1[g0 + r0 + c]) * (1.0f - fg) +
                             (fr * s1[g1 + r1 + c] + (1.0f - fr) * s1[g1 + r0 + c]) * fg;
            out[c] = ((1.0f - fb) * q0 + fb * q1) * 255.0f;
        }
    }
};

// The table's value mixed into the sample by the weight: float as computed, bytes
// truncated and held to 0..255, the mix in double.
inline void mixInto(float& sample, float value, float w)
{
    sample = w == 1.0f ? value : value * w + (1.0f - w) * sample;
}

inline void mixInto(uint8_t& sample, float value, float w)
{
    const double mixed = w == 1.0f ? static_cast<double>(value)
                                   : static_cast<double>(value) * w + (1.0 - static_cast<double>(w)) * sample;
    sample = saturateToByte(mixed);
}

// body(pixel, out) writes the table's values of the pixel's colour channels; each row
// then mixes them in by amount x the mask's weight.
template <typename Image, typename Body>
void lutRows(Image& image, const FilterRenderContext* ctx, float amount, int colorChannels, const Body& body)
{
    const int width = image.width;
    const std::size_t channels = static_cast<std::size_t>(image.channels);
    filterrows::forEachRow(image, ctx, [&](int y, const float* weights) {
        auto* p = image.row(y);
        float out[3];
        for (int x = 0; x < width; ++x, p += channels) {
            const float w = weights ? weights[x] * amount : amount;
            body(p, out);
            for (int k = 0; k < colorChannels; ++k)
                mixInto(p[k], out[k], w);
        }
    });
}

template <typename Image>
void lutKernel(Image& image, const FilterRenderContext* ctx, float amount, const CubeLutTable& table)
{
    constexpr bool bytes = std::is_same_v<Image, ByteImage>;
    if (amount == 0.0f || table.empty() || !image.buffer)
        return;
    const int colorChannels = std::min(image.channels, 3);
    const CubeLutImages& images = table.images;
    if (table.isOneDimensional()) {
        const FloatImage& t = *images[0];
        const Curves curves{t.buffer, t.width, static_cast<float>(t.width - 1) * kInv255};
        if constexpr (bytes) {
            // Every level's value, as the float arithmetic gives it.
            float levels[3][256];
            for (int v = 0; v < 256; ++v)
                for (int c = 0; c < 3; ++c)
                    levels[c][v] = curves.value(curves.step(static_cast<float>(v)), c);
            lutRows(image, ctx, amount, colorChannels, [&](const uint8_t* p, float out[3]) {
                for (int c = 0; c < colorChannels; ++c)
                    out[c] = levels[c][p[c]];
            });
        } else {
            lutRows(image, ctx, amount, colorChannels, [&](const float* p, float out[3]) {
                for (int c = 0; c < colorChannels; ++c)
                    out[c] = curves.value(curves.step(p[c]), c);
            });
        }
        return;
    }
    // The 3D lookup needs red, green and blue.
    if (image.channels < 3)
        return;
    Lattice lattice{{}, static_cast<int>(images.size()), static_cast<float>(images.size() - 1) * kInv255};
    for (const auto& slice : images)
        lattice.slices.push_back(slice->buffer);
    if constexpr (bytes) {
        AxisStep redOrGreen[256];
        AxisStep blue[256];
        for (int v = 0; v < 256; ++v) {
            redOrGreen[v] = lattice.redOrGreen(static_cast<float>(v));
            blue[v] = lattice.blue(static_cast<float>(v));
        }
        lutRows(image, ctx, amount, 3, [&](const uint8_t* p, float out[3]) {
            lattice.value(redOrGreen[p[0]], redOrGreen[p[1]], blue[p[2]], out);
        });
    } else {
        lutRows(image, ctx, amount, 3, [&](const float* p, float out[3]) {
            lattice.value(lattice.redOrGreen(p[0]), lattice.redOrGreen(p[1]), lattice.blue(p[2]), out);
        });
    }
}

} // namespace

ImageModLUT3D::ImageModLUT3D(const GrowString& path)
    : ImageMod(GrowString("LUT"), GrowString("Cube LUT")), heldTable(std::make_shared<CubeLutTable>())
{
    addVariable(ImageModVariable(GrowString("Amount")).setFloat(100.0f, 0.0f, 100.0f, true, true));
    ImageModVariable* file = addVariable(ImageModVariable(GrowString("File")).setFile(path));
    file->fileData()->fileTypes.append(GrowString("cube"));
    setDescription(GrowString("Apply a .cube LUT (look-up table) from a file."));
    if (path.length() > 0)
        readCubeLut(path, *this);
}

std::shared_ptr<const CubeLutTable> ImageModLUT3D::table() const
{
    std::lock_guard<std::mutex> lock(tableLock);
    return heldTable;
}

void ImageModLUT3D::hold(std::shared_ptr<const CubeLutTable> table)
{
    std::lock_guard<std::mutex> lock(tableLock);
    heldTable.swap(table);
    // The old table goes when `table` does, outside the lock.
}

void ImageModLUT3D::setLutImages(CubeLutImages images)
{
    hold(std::make_shared<const CubeLutTable>(std::move(images)));
}

GrowString ImageModLUT3D::shownPath() const
{
    const ImageModVariable* file = variableAt(1);
    return file && file->shownInPanel ? file->filePath() : GrowString("");
}

void ImageModLUT3D::loadResources()
{
    const GrowString path = shownPath();
    if (path.length() > 0 && table()->empty())
        readCubeLut(path, *this);
}

void ImageModLUT3D::reloadResources()
{
    if (shownPath().length() > 0)
        hold(std::make_shared<const CubeLutTable>());
}

void ImageModLUT3D::copySettingsFrom(const ImageMod& source)
{
    ImageMod::copySettingsFrom(source);
    if (const auto* lut = dynamic_cast<const ImageModLUT3D*>(&source); lut && lut != this)
        hold(lut->table());
}

ImageMod* ImageModLUT3D::clone() const
{
    return new ImageModLUT3D(GrowString(""));
}

void ImageModLUT3D::processFloat(FloatImage& image, const FilterRenderContext* ctx)
{
    lutKernel(image, ctx, floatAt(0) * 0.01f, *table());
}

void ImageModLUT3D::processByte(ByteImage& image, const FilterRenderContext* ctx)
{
    lutKernel(image, ctx, floatAt(0) * 0.01f, *table());
}

void ImageModLUT3D::variableChanged(int index)
{
    if (index != 1)
        return;
    const ImageModVariable* file = variableAt(1);
    const GrowString path = file ? file->filePath() : GrowString("");
    if (path.length() > 0)
        readCubeLut(path, *this);
}
