/*
 * Moves pixels between the float and integer image buffers and QImage. Float rows are clipped to
 * their overlap with the target, clamped to bytes in a scratch RGB row, put through the colour
 * transform in place when there is one, and then packed with their alpha. Integer images go row by
 * row in both directions through templates fixed on sample type and layout, so the inner loops
 * hold no layout tests. The parallel paths hand out whole rows, so no two threads write the same
 * pixels.
 */
#include "utilities/qtimageconverters.h"

#include "utilities/colortransformset.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/sampleconvert.h"

#include "platform/parallel.h"

#include <QImage>

#include <vector>

namespace {

// One row of float samples as packed RGB bytes, through the colour transform when given.
void rowToRgb(const float* in, std::size_t channels, int width, uint8_t* rgb, cmsHTRANSFORM transform)
{
    // Steps by the channel count, so a fourth channel is skipped here; the caller reads alpha from
    // the same input row afterwards.
    for (int k = 0; k < width; ++k) {
        rgb[3 * k] = saturateToByte(in[k * channels]);
        rgb[3 * k + 1] = saturateToByte(in[k * channels + 1]);
        rgb[3 * k + 2] = saturateToByte(in[k * channels + 2]);
    }
    // Input and output are one buffer, which works only while both sides of the transform use
    // three bytes per pixel.
    if (transform)
        cmsDoTransform(transform, rgb, rgb, static_cast<cmsUInt32Number>(width));
}

} // namespace

void copyFloatImageToQImage(const FloatImage& image, QImage* target, int columnOffset, int rowOffset,
                            const ColorTransformSet* colour)
{
    // Fewer than three channels cannot be shown as colour; writing nothing beats
    // reading past the pixels.
    if (!target || target->isNull() || !image.buffer || image.channels < 3)
        return;
    // A null transform makes rowToRgb leave the clamped bytes as they are.
    const cmsHTRANSFORM transform = colour && colour->convertsPixels() ? colour->forward8 : nullptr;
    const QImage::Format format = target->format();
    // ARGB32_Premultiplied is not written directly, since the pixels built here are not
    // premultiplied; setPixel does that on the slower path.
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    // RGB32 expects 0xFF in its top byte, so this mask overrides whatever a fourth channel held;
    // for ARGB32 it is zero and the alpha stays.
    const uint32_t opaque = format == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    // These bounds are in image coordinates. With an image 100 wide, a target 60 wide and
    // columnOffset -20, firstColumn is 20 and endColumn is min(100, 80) = 80, so image columns 20
    // to 79 land in target columns 0 to 59.
    const int firstColumn = std::max(0, -columnOffset);
    const int endColumn = std::min(image.width, target->width() - columnOffset);
    const int firstRow = std::max(0, -rowOffset);
    const int endRow = std::min(image.height, target->height() - rowOffset);
    // An image wholly outside the target gives an empty or reversed range; leaving here keeps n
    // positive for the buffer sizes below.
    if (firstRow >= endRow || firstColumn >= endColumn)
        return;
    const std::size_t c = static_cast<std::size_t>(image.channels);

    // Only the columns that land in the target are converted.
    const int n = endColumn - firstColumn;
    // This path stays in the calling thread, because setPixel works on the shared QImage itself
    // rather than on a separate row.
    if (!direct) {
        std::vector<uint8_t> rgb(static_cast<std::size_t>(n) * 3);
        for (int i = firstRow; i < endRow; ++i) {
            const float* in = image.row(i) + static_cast<std::size_t>(firstColumn) * c;
            rowToRgb(in, c, n, rgb.data(), transform);
            for (int k = 0; k < n; ++k) {
                // Only exactly four channels carry alpha; with five or more the pixel is opaque.
                // Alpha is clamped but never goes through the colour transform.
                const int alpha = c == 4 ? saturateToByte(in[k * c + 3]) : 0xFF;
                target->setPixel(columnOffset + firstColumn + k, rowOffset + i,
                                 qRgba(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], alpha));
            }
        }
        return;
    }

    // bits() detaches the picture once here; the rows below are then written from
    // several threads (the colour transform may run on different buffers at once).
    uchar* bits = target->bits();
    // Rows are found by the stride in bytes, not by width times four, because a QImage row may be
    // longer than its pixels.
    const qsizetype stride = target->bytesPerLine();
    parallelForBlocks(firstRow, endRow, [&](int first, int end) {
        // Each block has its own scratch row; one shared between blocks would be overwritten by
        // other threads between conversion and packing.
        std::vector<uint8_t> rgb(static_cast<std::size_t>(n) * 3);
        for (int i = first; i < end; ++i) {
            const float* in = image.row(i) + static_cast<std::size_t>(firstColumn) * c;
            rowToRgb(in, c, n, rgb.data(), transform);
            QRgb* line = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(rowOffset + i) * stride) +
                         (columnOffset + firstColumn);
            for (int k = 0; k < n; ++k) {
                const int alpha = c == 4 ? saturateToByte(in[k * c + 3]) : 0xFF;
                line[k] = qRgba(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], alpha) | opaque;
            }
        }
    });
}

void floatImageToQImage(const FloatImage& image, QImage& target)
{
    copyFloatImageToQImage(image, &target, 0, 0, nullptr);
}

QImage* floatImageToNewQImage(const FloatImage& image)
{
    // The sizes match and the offsets are zero, so nothing is clipped, and ARGB32 takes the
    // direct, parallel path.
    auto* picture = new QImage(image.width, image.height, QImage::Format_ARGB32);
    floatImageToQImage(image, *picture);
    return picture;
}

namespace {

// One row of blue, green, red, alpha bytes into C samples of the image's depth.
template <typename Sample, int C>
void readBgraRow(const uint8_t* in, Sample* out, int width)
{
    // Output channel k reads byte order[k], so a one-channel image takes byte 2, the red one.
    constexpr int order[4] = {2, 1, 0, 3}; // red, green, blue, alpha in the picture's bytes
    for (int x = 0; x < width; ++x, in += 4, out += C)
        for (int k = 0; k < C; ++k) {
            // Multiplying by 257 repeats the byte in both halves of the word: 128 gives 32896
            // (0x8080) and 255 gives 65535. The products are small enough to be exact in float,
            // and the high byte writeArgbRow takes later is the original value.
            if constexpr (sizeof(Sample) == 2)
                out[k] = static_cast<Sample>(static_cast<float>(in[order[k]]) * 257.0f);
            else
                out[k] = in[order[k]];
        }
}

template <typename Sample>
void readBgraRows(const QImage& source, IntImage& image, Sample* samples)
{
    // Image rows are packed without padding, while the picture's rows are fetched one at a time
    // through constScanLine because they may be padded.
    const std::size_t rowSamples = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
    // Runs over the picture's height, so the image must already have been resized to match, as
    // setFromQImage does.
    for (int y = 0; y < source.height(); ++y) {
        Sample* out = samples + static_cast<std::size_t>(y) * rowSamples;
        const uint8_t* in = source.constScanLine(y);
        // Any layout other than RGBA and RGB is read as one channel.
        if (image.layout == IntImage::RGBA)
            readBgraRow<Sample, 4>(in, out, image.width);
        else if (image.layout == IntImage::RGB)
            readBgraRow<Sample, 3>(in, out, image.width);
        else
            readBgraRow<Sample, 1>(in, out, image.width);
    }
}

// One row of the image as alpha, red, green, blue words; 16-bit samples give their high byte.
template <typename Sample, int Layout>
void writeArgbRow(const Sample* in, QRgb* out, int width)
{
    // A 16-bit sample 0xABCD gives 0xAB; an 8-bit sample is not shifted.
    constexpr int shift = sizeof(Sample) == 2 ? 8 : 0;
    constexpr int c = Layout == IntImage::RGBA ? 4 : Layout == IntImage::RGB ? 3 : 1;
    for (int x = 0; x < width; ++x, in += c) {
        const uint32_t r = uint32_t(in[0] >> shift);
        if constexpr (Layout == IntImage::Grey) {
            out[x] = 0xFF000000u | r << 16 | r << 8 | r;
        } else {
            const uint32_t a = Layout == IntImage::RGBA ? uint32_t(in[c - 1] >> shift) : 0xFFu;
            // Alpha 255 with red 1, green 2 and blue 3 packs to 0xFF010203.
            out[x] = a << 24 | r << 16 | uint32_t(in[1] >> shift) << 8 | uint32_t(in[2] >> shift);
        }
    }
}

template <typename Sample>
void writeArgbRow(QImage& picture, const IntImage& image, const Sample* samples, int y)
{
    const Sample* in = samples + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) *
                                     static_cast<std::size_t>(image.channels);
    QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
    if (image.layout == IntImage::RGBA)
        writeArgbRow<Sample, IntImage::RGBA>(in, out, image.width);
    else if (image.layout == IntImage::RGB)
        writeArgbRow<Sample, IntImage::RGB>(in, out, image.width);
    else
        writeArgbRow<Sample, IntImage::Grey>(in, out, image.width);
}

} // namespace

void setFromQImage(IntImage& image, const QImage& picture)
{
    const bool bgra = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    // For the two accepted formats this copy shares the picture's pixels, and being const it is
    // read without detaching them.
    const QImage source = bgra ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    if (!image.resize(source.width(), source.height()) || !image.data)
        return;
    // The pointer type picks the Sample of the templates, so it has to agree with the image's
    // depth.
    if (image.depth == IntImage::Depth16)
        readBgraRows(source, image, image.data16());
    else
        readBgraRows(source, image, image.data8());
}

void copyIntImageToQImage(QImage& picture, const IntImage& image)
{
    // Only a 32-bit picture has room for the 32-bit pixels written below.
    const QImage::Format format = picture.format();
    const bool wide = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
    if (picture.isNull() || !wide)
        picture = QImage(image.width, image.height, QImage::Format_ARGB32);
    else if (picture.width() != image.width || picture.height() != image.height)
        picture = QImage(image.width, image.height, format);
    // QImage gives a null picture for an empty size or a failed allocation, so this test has to
    // follow the replacement above.
    if (picture.isNull() || !image.data)
        return;
    if (image.depth == IntImage::Depth8 && image.layout != IntImage::Grey) {
        // Row by row in the calling thread: the preview strip calls this from its worker.
        for (int y = 0; y < image.height; ++y)
            writeArgbRow(picture, image, image.data8(), y);
        return;
    }
    // Reached by 16-bit images of any layout and by 8-bit grey ones; each call writes row y alone.
    parallelFor(0, image.height, [&](int y) {
        if (image.depth == IntImage::Depth16)
            writeArgbRow(picture, image, image.data16(), y);
        else
            writeArgbRow(picture, image, image.data8(), y);
    });
}
