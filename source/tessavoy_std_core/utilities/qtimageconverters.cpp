#include "utilities/qtimageconverters.h"

#include "utilities/colortransformset.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/sampleconvert.h"

#include "platform/parallel.h"

#include <QImage>

#include <vector>

void copyFloatImageToQImage(const FloatImage& image, QImage* target, int columnOffset, int rowOffset,
                            const ColorTransformSet* colour)
{
    // Fewer than three channels cannot be shown as colour; writing nothing beats
    // reading past the pixels.
    if (!target || target->isNull() || !image.buffer || image.channels < 3)
        return;
    const bool convert = colour && colour->convertsPixels() && colour->forward8;
    const bool direct = target->format() == QImage::Format_RGB32 || target->format() == QImage::Format_ARGB32;
    const int firstColumn = std::max(0, -columnOffset);
    const int endColumn = std::min(image.width, target->width() - columnOffset);
    const std::size_t c = static_cast<std::size_t>(image.channels);
    std::vector<uint8_t> rgb(static_cast<std::size_t>(image.width) * 3);

    for (int i = 0; i < image.height; ++i) {
        const int y = rowOffset + i;
        if (y < 0 || y >= target->height())
            continue;
        const float* in = image.row(i);
        for (int k = 0; k < image.width; ++k) {
            rgb[3 * k] = saturateToByte(in[k * c]);
            rgb[3 * k + 1] = saturateToByte(in[k * c + 1]);
            rgb[3 * k + 2] = saturateToByte(in[k * c + 2]);
        }
        if (convert)
            cmsDoTransform(colour->forward8, rgb.data(), rgb.data(), static_cast<cmsUInt32Number>(image.width));
        QRgb* line = direct ? reinterpret_cast<QRgb*>(target->scanLine(y)) : nullptr;
        for (int k = firstColumn; k < endColumn; ++k) {
            const int alpha = c == 4 ? saturateToByte(in[k * c + 3]) : 0xFF;
            const QRgb value = qRgba(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], alpha);
            if (line)
                line[columnOffset + k] = target->format() == QImage::Format_RGB32 ? (value | 0xFF000000u) : value;
            else
                target->setPixel(columnOffset + k, y, value);
        }
    }
}

namespace {

// One row of blue, green, red, alpha bytes into C samples of the image's depth.
template <typename Sample, int C>
void readBgraRow(const uint8_t* in, Sample* out, int width)
{
    constexpr int order[4] = {2, 1, 0, 3}; // red, green, blue, alpha in the picture's bytes
    for (int x = 0; x < width; ++x, in += 4, out += C)
        for (int k = 0; k < C; ++k) {
            if constexpr (sizeof(Sample) == 2)
                out[k] = static_cast<Sample>(static_cast<float>(in[order[k]]) * 257.0f);
            else
                out[k] = in[order[k]];
        }
}

template <typename Sample>
void readBgraRows(const QImage& source, IntImage& image, Sample* samples)
{
    const std::size_t rowSamples = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
    for (int y = 0; y < source.height(); ++y) {
        Sample* out = samples + static_cast<std::size_t>(y) * rowSamples;
        const uint8_t* in = source.constScanLine(y);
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
    constexpr int shift = sizeof(Sample) == 2 ? 8 : 0;
    constexpr int c = Layout == IntImage::RGBA ? 4 : Layout == IntImage::RGB ? 3 : 1;
    for (int x = 0; x < width; ++x, in += c) {
        const uint32_t r = uint32_t(in[0] >> shift);
        if constexpr (Layout == IntImage::Grey) {
            out[x] = 0xFF000000u | r << 16 | r << 8 | r;
        } else {
            const uint32_t a = Layout == IntImage::RGBA ? uint32_t(in[c - 1] >> shift) : 0xFFu;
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
    const QImage source = bgra ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    if (!image.resize(source.width(), source.height()) || !image.data)
        return;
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
    if (picture.isNull() || !image.data)
        return;
    if (image.depth == IntImage::Depth8 && image.layout != IntImage::Grey) {
        // Row by row in the calling thread: the preview strip calls this from its worker.
        for (int y = 0; y < image.height; ++y)
            writeArgbRow(picture, image, image.data8(), y);
        return;
    }
    parallelFor(0, image.height, [&](int y) {
        if (image.depth == IntImage::Depth16)
            writeArgbRow(picture, image, image.data16(), y);
        else
            writeArgbRow(picture, image, image.data8(), y);
    });
}
