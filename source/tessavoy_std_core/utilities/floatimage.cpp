/*
 * Does the float image's pixel work: copying, cutting and pasting rectangles, and converting to
 * and from integer images of 8 or 16 bits. Whole-image copies, resampling and fills go to the
 * ImageBuffer base, while the integer conversions run through two templates that work row by row
 * in parallel, chosen by the integer image's depth. Float samples stay on the nominal scale 0..255
 * whatever that depth is, so each conversion rescales. Region copies and integer conversions
 * return early when either side has no buffer.
 */
#include "utilities/floatimage.h"

#include "platform/parallel.h"
#include "utilities/byteimage.h"
#include "utilities/intimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

FloatImage::FloatImage(int w, int h, int c) : ImageBuffer<float>(w, h, c) {}

// The base starts empty and assign fills it. The result of assign is dropped here, so a caller
// that must know about a failed allocation calls assign itself.
FloatImage::FloatImage(const FloatImage& source) : ImageBuffer<float>()
{
    assign(source);
}

FloatImage& FloatImage::operator=(const FloatImage& source)
{
    assign(source);
    return *this;
}

bool FloatImage::assign(const FloatImage& source)
{
    return assignSamples(source);
}

bool FloatImage::assignFromBytes(const ByteImage& source)
{
    return assignSamples(source);
}

void FloatImage::clear()
{
    // All-zero bytes read as 0.0f, so one memset covers the buffer.
    if (buffer)
        std::memset(buffer, 0, sampleCount() * sizeof(float));
}

void FloatImage::clamp(float lo, float hi)
{
    clampSamples(buffer, sampleCount(), lo, hi);
}

void FloatImage::clearOpaque()
{
    fillRed(0.0f);
}

void FloatImage::copyRegion(FloatImage& destination, int x, int y) const
{
    if (!buffer || !destination.buffer)
        return;
    // Only pixels inside both images are copied, whatever the offset.
    const int firstRow = std::max(0, -y);
    // A negative offset starts further into the destination: x = -3 gives firstColumn 3, which
    // reads source column -3 + 3 = 0.
    const int firstColumn = std::max(0, -x);
    // Whichever image ends first sets the limit: width 10, x = 8 and a destination 5 wide leave
    // min(2, 5) = 2 columns. With no overlap the limit is not above the first index and nothing is
    // copied.
    const int rows = std::min(height - y, destination.height);
    const int columns = std::min(width - x, destination.width);
    const int n = std::min(channels, destination.channels);
    // A source with fewer than 4 channels has no alpha to give, so the copied pixels become
    // opaque; pixels outside the overlap keep theirs.
    const bool setAlpha = channels < 4 && destination.channels == 4;
    const std::size_t sc = static_cast<std::size_t>(channels);
    const std::size_t dc = static_cast<std::size_t>(destination.channels);
    for (int i = firstRow; i < rows; ++i) {
        const float* in = row(y + i) + static_cast<std::size_t>(x + firstColumn) * sc;
        float* out = destination.row(i) + static_cast<std::size_t>(firstColumn) * dc;
        for (int j = firstColumn; j < columns; ++j, in += sc, out += dc) {
            for (int k = 0; k < n; ++k)
                out[k] = in[k];
            if (setAlpha)
                out[3] = 255.0f;
        }
    }
    // These carry over even when no pixel overlapped, and the margins are not shifted by x and y.
    destination.scale = scale;
    destination.marginLeft = marginLeft;
    destination.marginRight = marginRight;
    destination.marginTop = marginTop;
    destination.marginBottom = marginBottom;
}

void FloatImage::sampleNearest(const FloatImage& source)
{
    sampleNearestSamples(source);
}

void FloatImage::sampleNearestFromBytes(const ByteImage& source)
{
    sampleNearestSamples(source);
}

namespace {

// The float sample of every 8- or 16-bit level: value = level x (1 / 255) or x (1 / 65535)
// in double precision, times 255, stored as single precision.
template <typename Level>
const float* levelToFloatTable()
{
    // Built on first use, once per level type; C++ runs the initialisation of a local static once
    // even when several threads arrive together.
    static const std::vector<float> table = [] {
        const double factor = sizeof(Level) == 2 ? 1.5259021896696422e-05 : 0.00392156862745098;
        std::vector<float> t(std::size_t(1) << (8 * sizeof(Level)));
        // Working in double rounds to float only at the end. The 16-bit level 257 gives 257 /
        // 65535 x 255, about 1, the same as 8-bit level 1.
        for (std::size_t v = 0; v < t.size(); ++v)
            t[v] = static_cast<float>(static_cast<double>(v) * factor * 255.0);
        return t;
    }();
    return table.data();
}

// Looks each level up in the table. Rows are read as packed, row y starting at sample y x width x
// channels, so both images must have the same size, which fromIntImage arranges beforehand.
template <typename Level>
void levelsToFloats(const IntImage& source, FloatImage& image)
{
    const Level* data = static_cast<const Level*>(source.data);
    // Fetched before the parallel loop, so the workers share a finished table.
    const float* table = levelToFloatTable<Level>();
    const std::size_t sc = static_cast<std::size_t>(source.channels);
    const std::size_t tc = static_cast<std::size_t>(image.channels);
    const std::size_t copied = std::min<std::size_t>(std::min<std::size_t>(sc, tc), 4);
    const std::size_t width = static_cast<std::size_t>(image.width);
    parallelFor(0, image.height, [&](int y) {
        const Level* in = data + static_cast<std::size_t>(y) * width * sc;
        float* out = image.row(y);
        // With equal channel counts the row is one run of samples and needs no test per channel.
        if (sc == tc) {
            for (std::size_t i = 0; i < width * sc; ++i)
                out[i] = table[in[i]];
            return;
        }
        // Samples the source lacks are those of (0, 0, 0, 1).
        for (std::size_t x = 0; x < width; ++x, in += sc, out += tc)
            for (std::size_t k = 0; k < tc; ++k)
                out[k] = k < copied ? table[in[k]] : k == 3 ? 255.0f : 0.0f;
    });
}

// Goes from 0..255 through 0..1 to the target's range: 51 becomes about 0.2, then about 13107 for
// 16 bits or 51 for 8 bits. The target may have at most 4 channels, the size of the value array.
template <typename Level>
void floatsToLevels(const FloatImage& image, IntImage& target)
{
    Level* data = static_cast<Level*>(target.data);
    const double top = sizeof(Level) == 2 ? 65535.0 : 255.0;
    const int n = std::min(image.channels, 4);
    const std::size_t sc = static_cast<std::size_t>(image.channels);
    const std::size_t tc = static_cast<std::size_t>(target.channels);
    const std::size_t width = static_cast<std::size_t>(image.width);
    parallelFor(0, image.height, [&](int y) {
        const float* in = image.row(y);
        Level* out = data + static_cast<std::size_t>(y) * width * tc;
        // Each pixel starts as opaque black, so colours the image lacks come out as 0 and a
        // missing alpha as the top level.
        for (std::size_t x = 0; x < width; ++x, in += sc, out += tc) {
            float value[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            for (int k = 0; k < n; ++k)
                value[k] = in[k] * (1.0f / 255.0f);
            for (std::size_t k = 0; k < tc; ++k) {
                const double v = static_cast<double>(value[k]) * top;
                if constexpr (sizeof(Level) == 2)
                    out[k] = saturateToWord(v);
                else
                    out[k] = saturateToByte(v);
            }
        }
    });
}

} // namespace

// A 2-channel image also becomes RGB, its third sample written as 0.
bool FloatImage::toIntImage(IntImage& target) const
{
    const int layout = channels == 4 ? IntImage::RGBA : channels == 1 ? IntImage::Grey : IntImage::RGB;
    if (!target.resize(width, height, layout))
        return false;
    // Having nothing to convert counts as success; false is kept for a failed resize.
    if (!buffer || !target.data)
        return true;
    if (target.depth == IntImage::Depth16)
        floatsToLevels<uint16_t>(*this, target);
    else
        floatsToLevels<uint8_t>(*this, target);
    return true;
}

// The layout sets the channel count, anything but RGBA and grey being taken as 3, and the depth
// then picks the level type.
bool FloatImage::fromIntImage(const IntImage& source)
{
    const int c = source.layout == IntImage::RGBA ? 4 : source.layout == IntImage::Grey ? 1 : 3;
    if (!resize(source.width, source.height, c))
        return false;
    if (!buffer || !source.data)
        return true;
    if (source.depth == IntImage::Depth16)
        levelsToFloats<uint16_t>(source, *this);
    else
        levelsToFloats<uint8_t>(source, *this);
    return true;
}

void FloatImage::swapPixels(FloatImage& other) noexcept
{
    // The ownership flag must travel with the buffer, or an image could free memory it does not
    // own.
    std::swap(buffer, other.buffer);
    std::swap(ownsBuffer, other.ownsBuffer);
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(channels, other.channels);
    std::swap(colorChannels, other.colorChannels);
    std::swap(marginLeft, other.marginLeft);
    std::swap(marginRight, other.marginRight);
    std::swap(marginTop, other.marginTop);
    std::swap(marginBottom, other.marginBottom);
    std::swap(scale, other.scale);
}

void deleteImage(FloatImage* image)
{
    delete image;
}

// Writes only target row dy + row, so calls for different rows do not collide. Unlike copyRegion,
// it leaves target channels the source lacks as they were, alpha included.
void pasteRegionRowBody(FloatImage& target, const FloatImage& source, int dx, int dy, int row)
{
    const int targetRow = dy + row;
    if (!target.buffer || !source.buffer || row < 0 || row >= source.height || targetRow < 0 ||
        targetRow >= target.height)
        return;
    // With dx = -2, source column 2 lands on target column 0. With dx = 7, a target 10 wide and a
    // source 5 wide, end is min(5, 3) = 3.
    const int first = std::max(0, -dx);
    const int end = std::min(source.width, target.width - dx);
    const int n = std::min(source.channels, target.channels);
    const std::size_t sc = static_cast<std::size_t>(source.channels);
    const std::size_t tc = static_cast<std::size_t>(target.channels);
    const float* in = source.row(row);
    float* out = target.row(targetRow);
    for (int i = first; i < end; ++i)
        for (int k = 0; k < n; ++k)
            out[static_cast<std::size_t>(dx + i) * tc + k] = in[static_cast<std::size_t>(i) * sc + k];
}
