/*
 * Storage and format conversion for an image whose layout and depth are chosen at run time. init
 * sets the fields and allocates one packed buffer without freeing the old one, so the paths that
 * change the format run release first. Pixels of any format meet in one common form, four 16-bit
 * samples in RGBA order, and the region copy and the two row functions use it to work across mixed
 * depths and layouts. A null data pointer marks an image without pixels, and most loops test it
 * before touching a pixel.
 */
#include "utilities/intimage.h"

#include "platform/parallel.h"
#include "utilities/imagebuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

IntImage::IntImage(int w, int h, int l, int d)
{
    init(w, h, l, d);
}

IntImage::IntImage(const IntImage& source)
{
    // If this allocation fails, data stays null and the size is 0 x 0, so the copy below is
    // skipped and the new image is empty.
    init(source.width, source.height, source.layout, source.depth);
    if (data && source.data)
        std::memcpy(data, source.data, byteCount());
}

IntImage::~IntImage()
{
    release();
}

// Channels, layout and depth survive, which lets a later resize(w, h) reuse them. Nulling the
// pointer keeps a second call from freeing the buffer twice.
void IntImage::release()
{
    ::operator delete(data);
    data = nullptr;
    width = 0;
    height = 0;
}

bool IntImage::init(int w, int h, int l, int d)
{
    width = w;
    height = h;
    layout = l;
    if (l == RGBA) {
        channels = 4;
        colorChannels = 3;
    } else if (l == Grey) {
        channels = 1;
        colorChannels = 1;
    } else {
        channels = 3;
        colorChannels = 3;
    }
    depth = d;
    data = nullptr;
    // An empty size or an unknown depth counts as success, with data null and the requested width
    // and height kept. Code that needs pixels therefore has to test data, not the result.
    if (w <= 0 || h <= 0 || (d != Depth8 && d != Depth16))
        return true;
    // A 10 x 4 RGB image at 16 bits has 120 samples and takes 240 bytes. A count of 0 here skips
    // the allocation and ends in the failure branch below.
    const std::size_t bytes = imageSampleCount(w, h, channels, d == Depth16 ? 2 : 1) * (d == Depth16 ? 2 : 1);
    if (bytes > 0)
        data = ::operator new(bytes, std::nothrow);
    if (!data) {
        width = 0;
        height = 0;
        return false;
    }
    return true;
}

std::size_t IntImage::sampleCount() const
{
    return data ? imageSampleCount(width, height, channels, depth == Depth16 ? 2 : 1) : 0;
}

std::size_t IntImage::byteCount() const
{
    return sampleCount() * (depth == Depth16 ? 2 : 1);
}

IntImage& IntImage::operator=(const IntImage& source)
{
    if (&source == this)
        return *this;
    // Equal size, depth and layout reuse the present buffer; any difference frees it first,
    // because init overwrites the pointer.
    if (width != source.width || height != source.height || depth != source.depth || layout != source.layout) {
        release();
        init(source.width, source.height, source.layout, source.depth);
    }
    if (data && source.data)
        std::memcpy(data, source.data, byteCount());
    return *this;
}

// False comes only from a failed allocation. A source without pixels still gives true, with its
// size and format taken over and nothing copied.
bool IntImage::copyFrom(const IntImage& source)
{
    if (&source == this)
        return true;
    if (width != source.width || height != source.height || depth != source.depth || layout != source.layout) {
        release();
        if (!init(source.width, source.height, source.layout, source.depth))
            return false;
    }
    if (!data || !source.data)
        return true;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels) *
                                 (depth == Depth16 ? 2 : 1);
    uint8_t* out = data8();
    const uint8_t* in = source.data8();
    // Each row has its own byte range in both buffers, so the threads never write the same memory.
    parallelFor(0, height, [&](int y) {
        const std::size_t offset = static_cast<std::size_t>(y) * rowBytes;
        std::memcpy(out + offset, in + offset, rowBytes);
    });
    return true;
}

// The format fields have to travel with the pointer, since they decide how the buffer is indexed
// and how many bytes belong to it.
void IntImage::swap(IntImage& other) noexcept
{
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(channels, other.channels);
    std::swap(colorChannels, other.colorChannels);
    std::swap(data, other.data);
    std::swap(depth, other.depth);
    std::swap(layout, other.layout);
}

bool IntImage::resize(int w, int h)
{
    return resize(w, h, layout, depth);
}

bool IntImage::resize(int w, int h, int l)
{
    return resize(w, h, l, depth);
}

bool IntImage::resize(int w, int h, int l, int d)
{
    // A matching request leaves the pixels as they are, so callers that need a blank image must
    // clear it themselves.
    if (w == width && h == height && l == layout && d == depth)
        return true;
    release();
    return init(w, h, l, d);
}

// Coordinates are not checked: x and y must lie inside the image and data must be set. Grey is
// repeated into the three colours, and layouts without alpha read as opaque.
void IntImage::pixel16(int x, int y, uint16_t out[4]) const
{
    const std::size_t i = sampleIndex(x, y);
    if (depth == Depth16) {
        const uint16_t* p = data16() + i;
        if (channels == 1) {
            out[0] = out[1] = out[2] = p[0];
            out[3] = 65535;
        } else {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out[3] = channels == 4 ? p[3] : 65535;
        }
    } else {
        const uint8_t* p = data8() + i;
        if (channels == 1) {
            // 257 spreads the byte range over the whole word range: 255 becomes 65535 and 128
            // becomes 32896.
            out[0] = out[1] = out[2] = static_cast<uint16_t>(p[0] * 257);
            out[3] = 65535;
        } else {
            out[0] = static_cast<uint16_t>(p[0] * 257);
            out[1] = static_cast<uint16_t>(p[1] * 257);
            out[2] = static_cast<uint16_t>(p[2] * 257);
            out[3] = channels == 4 ? static_cast<uint16_t>(p[3] * 257) : 65535;
        }
    }
}

// Grey stores value[0] alone and RGB drops the alpha. Keeping the high byte undoes the factor 257
// exactly (32896 >> 8 is 128), so reading and writing back an 8-bit pixel does not change it.
void IntImage::setPixel16(int x, int y, const uint16_t value[4])
{
    const std::size_t i = sampleIndex(x, y);
    const int n = channels;
    if (depth == Depth16) {
        uint16_t* p = data16() + i;
        for (int k = 0; k < n; ++k)
            p[k] = value[k];
    } else {
        uint8_t* p = data8() + i;
        for (int k = 0; k < n; ++k)
            p[k] = static_cast<uint8_t>(value[k] >> 8);
    }
}

void IntImage::pixelNormalized(int x, int y, double out[4]) const
{
    // These defaults stay for samples the layout lacks. A grey pixel therefore fills out[0] only,
    // unlike pixel16, which repeats grey into all three colours.
    out[0] = 0.0;
    out[1] = 0.0;
    out[2] = 0.0;
    out[3] = 1.0;
    const std::size_t i = sampleIndex(x, y);
    const int n = std::min(channels, 4);
    for (int k = 0; k < n; ++k) {
        if (depth == Depth16)
            out[k] = data16()[i + k] * 1.5259021896696422e-05;
        else
            out[k] = data8()[i + k] * 0.00392156862745098;
    }
}

bool IntImage::hasTransparency() const
{
    if (channels != 4 || !data)
        return false;
    const std::size_t count = sampleCount();
    if (depth == Depth16) {
        const uint16_t* p = data16();
        // Index 3 is the first pixel's alpha and a step of 4 stays on alphas; the scan ends at the
        // first one below the maximum.
        for (std::size_t i = 3; i < count; i += 4)
            if (p[i] < 65535)
                return true;
    } else {
        const uint8_t* p = data8();
        for (std::size_t i = 3; i < count; i += 4)
            if (p[i] < 255)
                return true;
    }
    return false;
}

void IntImage::copyRegion16(IntImage& destination, int x, int y) const
{
    if (!data || !destination.data)
        return;
    // Only pixels inside both images are copied, whatever the offset.
    const int firstRow = std::max(0, -y);
    // With x = -3 the first three destination columns have no source pixel, so copying starts at
    // destination column 3, which reads source column 0.
    const int firstColumn = std::max(0, -x);
    const int rows = std::min(height - y, destination.height);
    const int columns = std::min(width - x, destination.width);
    uint16_t pixel[4];
    for (int i = firstRow; i < rows; ++i) {
        for (int j = firstColumn; j < columns; ++j) {
            pixel16(x + j, y + i, pixel);
            destination.setPixel16(j, i, pixel);
        }
    }
}

void premultiplyRowBody(IntImage& image, int row)
{
    if (!image.data || row < 0 || row >= image.height)
        return;
    uint16_t pixel[4];
    for (int x = 0; x < image.width; ++x) {
        image.pixel16(x, row, pixel);
        // An alpha of 32768 gives a factor just above 0.5, so a sample of 40000 becomes 20000
        // after truncation. Alpha itself is written back as read, so a second call on the row
        // would darken the colours again.
        const float f = static_cast<float>(pixel[3]) * (1.0f / 65535.0f);
        for (int k = 0; k < 3; ++k)
            pixel[k] = static_cast<uint16_t>(static_cast<float>(pixel[k]) * f);
        image.setPixel16(x, row, pixel);
    }
}

void pasteRegionRowBody(IntImage& target, const IntImage& source, int dx, int dy, int row)
{
    const int targetRow = dy + row;
    if (!target.data || !source.data || row < 0 || row >= source.height || targetRow < 0 ||
        targetRow >= target.height)
        return;
    // The range is in source columns: dx = -2 starts at column 2, and a target 10 wide with dx = 7
    // stops before column 3. Pixels replace the target's; nothing is blended.
    const int first = std::max(0, -dx);
    const int end = std::min(source.width, target.width - dx);
    uint16_t pixel[4];
    for (int i = first; i < end; ++i) {
        source.pixel16(i, row, pixel);
        target.setPixel16(dx + i, targetRow, pixel);
    }
}
