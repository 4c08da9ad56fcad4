/*
 * Manages the sample storage of float and 8-bit images and copies or shrinks one image into
 * another. New buffers come from allocate, which frees the old one first, has imageSampleCount
 * check the size and reports failure through its result; resize and takeShapeOf build on it.
 * assignSamples takes the source's shape and then copies or converts its rows in parallel, while
 * sampleNearestSamples keeps the target's own size and picks one source pixel for each target
 * pixel. The templates are defined here and instantiated at the end for the sample types in use.
 */
#include "utilities/imagebuffer.h"

#include "platform/parallel.h"
#include "utilities/areasample.h"
#include "utilities/fleximagemetadata.h"
#include "utilities/sampleconvert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

std::size_t imageSampleCount(int width, int height, int channels, std::size_t sampleSize)
{
    if (width <= 0 || height <= 0 || channels <= 0 || sampleSize == 0)
        return 0;
    // new[] throws rather than returning null past PTRDIFF_MAX bytes.
    const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sampleSize;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t c = static_cast<std::size_t>(channels);
    // The second test runs only once w * h is known to fit, so neither product can wrap around.
    // 4000 x 3000 with 4 channels passes both and gives 48,000,000 samples.
    if (w > limit / h || w * h > limit / c)
        return 0;
    return w * h * c;
}

template <typename Sample>
ImageBuffer<Sample>::ImageBuffer(int w, int h, int c)
{
    // The result is dropped here, so a caller recognises a failed allocation by the null buffer.
    allocate(w, h, c);
}

template <typename Sample>
ImageBuffer<Sample>::~ImageBuffer()
{
    releaseBuffer();
    // Deleting needs the complete type, which the header only forward declares; hence the include
    // of its header above.
    delete metadata;
    metadata = nullptr;
    width = 0;
    height = 0;
    ownsBuffer = true;
}

template <typename Sample>
void ImageBuffer<Sample>::releaseBuffer()
{
    // A borrowed buffer is only forgotten. Ownership is then set back to true, so that whatever
    // allocate stores next is freed.
    if (ownsBuffer)
        delete[] buffer;
    buffer = nullptr;
    ownsBuffer = true;
}

template <typename Sample>
bool ImageBuffer<Sample>::allocate(int w, int h, int c)
{
    releaseBuffer();
    width = w;
    height = h;
    channels = c;
    colorChannels = std::min(c, 3);
    // A size with nothing in it counts as success: the dimensions stay as given and the buffer
    // stays null.
    if (w <= 0 || h <= 0 || c <= 0)
        return true;
    const std::size_t count = imageSampleCount(w, h, c, sizeof(Sample));
    if (count > 0)
        buffer = new (std::nothrow) Sample[count];
    // Zeroing the size also lets a later resize to the same dimensions try again, because the
    // shape no longer matches.
    if (buffer == nullptr) {
        // Too large to address or to allocate: leave a clean empty image.
        width = 0;
        height = 0;
        return false;
    }
    return true;
}

template <typename Sample>
std::size_t ImageBuffer<Sample>::sampleCount() const
{
    return buffer ? imageSampleCount(width, height, channels, sizeof(Sample)) : 0;
}

template <typename Sample>
bool ImageBuffer<Sample>::resize(int w, int h, int c)
{
    if (channels > 0) {
        colorChannels = std::min(channels, 3);
    } else {
        channels = 3;
        colorChannels = 3;
    }
    if (c == -1)
        c = channels;
    // An unchanged shape keeps the buffer and its contents, alpha included.
    if (w == width && h == height && c == channels)
        return true;
    if (!allocate(w, h, c))
        return false;
    // Alpha sits at indices 3, 7, 11 and so on. The buffer is null here when the requested size
    // was not positive.
    if (channels == 4 && buffer) {
        const std::size_t count = sampleCount();
        for (std::size_t i = 3; i < count; i += 4)
            buffer[i] = Sample(255);
    }
    return true;
}

template <typename Sample>
void ImageBuffer<Sample>::attachMetadata(FlexImageMetadata* record)
{
    // Attaching the record already held must do nothing, or the delete below would free it while
    // it stays in use. Passing null drops the current record.
    if (record == metadata)
        return;
    delete metadata;
    metadata = record;
}

template <typename Sample>
template <typename Source>
bool ImageBuffer<Sample>::takeShapeOf(const ImageBuffer<Source>& source)
{
    const int sourceChannels = source.channels <= 0 ? 3 : source.channels;
    bool ok = true;
    // A buffer of the right shape is reused with its old samples. The margins and the scale are
    // taken over even if the allocation fails.
    if (!(buffer && width == source.width && height == source.height && channels == sourceChannels))
        ok = allocate(source.width, source.height, sourceChannels);
    marginLeft = source.marginLeft;
    marginRight = source.marginRight;
    marginTop = source.marginTop;
    marginBottom = source.marginBottom;
    scale = source.scale;
    return ok;
}

template <typename Sample>
bool ImageBuffer<Sample>::takeShape(const ImageBuffer& source)
{
    return &source == this || takeShapeOf(source);
}

template <typename Sample>
template <typename Source>
bool ImageBuffer<Sample>::assignSamples(const ImageBuffer<Source>& source)
{
    // The two images may have different sample types, so their addresses are compared as untyped
    // pointers.
    if (static_cast<const void*>(&source) == static_cast<const void*>(this))
        return true;
    const bool ok = takeShapeOf(source);
    if (!ok || !buffer || !source.buffer)
        return ok;

    // Bands of rows in parallel: a fresh buffer is first touched by many cores, not one.
    const std::size_t width = static_cast<std::size_t>(this->width);
    const std::size_t sc = static_cast<std::size_t>(source.channels);
    const std::size_t tc = static_cast<std::size_t>(channels);
    // Equal sample types and channel counts allow whole blocks of rows to be copied at once, since
    // rows are packed without gaps.
    if constexpr (std::is_same_v<Sample, Source>) {
        if (sc == tc) {
            parallelForBlocks(0, height, [&](int first, int end) {
                std::memcpy(row(first), source.row(first), static_cast<std::size_t>(end - first) * rowLength() * sizeof(Sample));
            });
            return true;
        }
    }
    const int n = std::min(source.channels, channels);
    parallelFor(0, height, [&](int y) {
        const Source* in = source.row(y);
        Sample* out = row(y);
        for (std::size_t x = 0; x < width; ++x, in += sc, out += tc) {
            // Alpha is set before the copy, so a source with a fourth channel overwrites it and
            // any other source leaves the pixel opaque.
            if (tc == 4)
                out[3] = Sample(255);
            for (int k = 0; k < n; ++k)
                out[k] = convertSample<Sample>(in[k]);
        }
    });
    return true;
}

template <typename Sample>
template <typename Source>
void ImageBuffer<Sample>::sampleNearestSamples(const ImageBuffer<Source>& source)
{
    if (!buffer || !source.buffer || width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return;
    const float rx = static_cast<float>(source.width) / static_cast<float>(width);
    const float ry = static_cast<float>(source.height) / static_cast<float>(height);
    // Half a step moves the pick towards the middle of the source cell. From 100 columns to 25, rx
    // is 4 and halfX is 2, so target column 1 reads source column 2 + 4 = 6. At equal sizes halfX
    // is 0 and each column reads itself.
    const float halfX = std::trunc(rx * 0.5f);
    const float halfY = std::trunc(ry * 0.5f);

    // Source column of every target column; clamped so that a smaller source never
    // reads past its edge.
    std::vector<std::size_t> columnOffset(static_cast<std::size_t>(width));
    for (int j = 0; j < width; ++j) {
        const float column = halfX + std::trunc(static_cast<float>(j) * rx);
        columnOffset[static_cast<std::size_t>(j)] =
            static_cast<std::size_t>(clampToIndex(column, source.width)) * static_cast<std::size_t>(source.channels);
    }
    const int n = std::min(source.channels, channels);
    const std::size_t tc = static_cast<std::size_t>(channels);
    for (int i = 0; i < height; ++i) {
        const int sourceRow = clampToIndex(std::trunc(static_cast<float>(i) * ry + halfY), source.height);
        const Source* in = source.row(sourceRow);
        Sample* out = row(i);
        for (int j = 0; j < width; ++j) {
            const Source* p = in + columnOffset[static_cast<std::size_t>(j)];
            Sample* q = out + static_cast<std::size_t>(j) * tc;
            for (int k = 0; k < n; ++k)
                q[k] = convertSample<Sample>(p[k]);
        }
    }
    // Margins shrink with the picture and lose their fraction: a left margin of 20 at rx = 4
    // becomes 5.
    marginLeft = static_cast<int32_t>(static_cast<float>(source.marginLeft) * (1.0f / rx));
    marginRight = static_cast<int32_t>(static_cast<float>(source.marginRight) * (1.0f / rx));
    marginTop = static_cast<int32_t>(static_cast<float>(source.marginTop) * (1.0f / ry));
    marginBottom = static_cast<int32_t>(static_cast<float>(source.marginBottom) * (1.0f / ry));
}

template <typename Sample>
void ImageBuffer<Sample>::fillRed(Sample red)
{
    if (!buffer || channels < 3)
        return;
    const std::size_t c = static_cast<std::size_t>(channels);
    parallelFor(0, height, [&](int y) {
        Sample* p = row(y);
        for (int x = 0; x < width; ++x, p += c) {
            p[0] = red;
            p[1] = Sample(0);
            p[2] = Sample(0);
            if (c == 4)
                p[3] = Sample(255);
        }
    });
}

template <typename Sample>
bool ImageBuffer<Sample>::sampleArea(float x, float y, float c, Sample* out) const
{
    return areasample::sample(buffer, width, height, channels, x, y, c, out);
}

// Other source files can link only to what is instantiated here, so a new pairing of sample types
// needs its own line below.
template class ImageBuffer<float>;
template class ImageBuffer<uint8_t>;

template bool ImageBuffer<float>::assignSamples<float>(const ImageBuffer<float>&);
template bool ImageBuffer<float>::assignSamples<uint8_t>(const ImageBuffer<uint8_t>&);
template bool ImageBuffer<uint8_t>::assignSamples<uint8_t>(const ImageBuffer<uint8_t>&);
template bool ImageBuffer<uint8_t>::assignSamples<float>(const ImageBuffer<float>&);
template void ImageBuffer<float>::sampleNearestSamples<float>(const ImageBuffer<float>&);
template void ImageBuffer<float>::sampleNearestSamples<uint8_t>(const ImageBuffer<uint8_t>&);
template void ImageBuffer<uint8_t>::sampleNearestSamples<uint8_t>(const ImageBuffer<uint8_t>&);
