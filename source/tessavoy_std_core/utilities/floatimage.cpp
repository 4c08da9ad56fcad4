#include "utilities/floatimage.h"

#include "utilities/byteimage.h"
#include "utilities/intimage.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cstring>

FloatImage::FloatImage(int w, int h, int c) : ImageBuffer<float>(w, h, c) {}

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
    if (buffer)
        std::memset(buffer, 0, sampleCount() * sizeof(float));
}

void FloatImage::clamp(float lo, float hi)
{
    const std::size_t count = sampleCount();
    for (std::size_t i = 0; i < count; ++i) {
        const float v = buffer[i];
        if (v > hi || v != v)
            buffer[i] = hi;
        else if (v < lo)
            buffer[i] = lo;
    }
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
    const int firstColumn = std::max(0, -x);
    const int rows = std::min(height - y, destination.height);
    const int columns = std::min(width - x, destination.width);
    const int n = std::min(channels, destination.channels);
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

bool FloatImage::toIntImage(IntImage& target) const
{
    const int layout = channels == 4 ? IntImage::RGBA : channels == 1 ? IntImage::Grey : IntImage::RGB;
    if (!target.resize(width, height, layout))
        return false;
    if (!buffer || !target.data)
        return true;
    const int n = std::min(channels, 4);
    const std::size_t sc = static_cast<std::size_t>(channels);
    const std::size_t tc = static_cast<std::size_t>(target.channels);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool sixteen = target.depth == IntImage::Depth16;
    for (std::size_t p = 0; p < pixels; ++p) {
        const float* in = buffer + p * sc;
        float value[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int k = 0; k < n; ++k)
            value[k] = in[k] * (1.0f / 255.0f);
        if (sixteen) {
            uint16_t* out = target.data16() + p * tc;
            for (std::size_t k = 0; k < tc; ++k)
                out[k] = saturateToWord(static_cast<double>(value[k]) * 65535.0);
        } else {
            uint8_t* out = target.data8() + p * tc;
            for (std::size_t k = 0; k < tc; ++k)
                out[k] = saturateToByte(static_cast<double>(value[k]) * 255.0);
        }
    }
    return true;
}

bool FloatImage::fromIntImage(const IntImage& source)
{
    const int c = source.layout == IntImage::RGBA ? 4 : source.layout == IntImage::Grey ? 1 : 3;
    if (!resize(source.width, source.height, c))
        return false;
    if (!buffer || !source.data)
        return true;
    const std::size_t sc = static_cast<std::size_t>(source.channels);
    const std::size_t tc = static_cast<std::size_t>(channels);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool sixteen = source.depth == IntImage::Depth16;
    const double factor = sixteen ? 1.5259021896696422e-05 : 0.00392156862745098;
    for (std::size_t p = 0; p < pixels; ++p) {
        double value[4] = {0.0, 0.0, 0.0, 1.0};
        for (std::size_t k = 0; k < sc && k < 4; ++k)
            value[k] = (sixteen ? source.data16()[p * sc + k] : source.data8()[p * sc + k]) * factor;
        float* out = buffer + p * tc;
        for (std::size_t k = 0; k < tc; ++k)
            out[k] = static_cast<float>(value[k] * 255.0);
    }
    return true;
}

void deleteImage(FloatImage* image)
{
    delete image;
}
