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

void setFromQImage(IntImage& image, const QImage& picture)
{
    const bool bgra = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    const QImage source = bgra ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    if (!image.resize(source.width(), source.height()) || !image.data)
        return;
    const std::size_t c = static_cast<std::size_t>(image.channels);
    for (int y = 0; y < source.height(); ++y) {
        const uint8_t* in = source.constScanLine(y);
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * c;
        for (int x = 0; x < source.width(); ++x, in += 4) {
            // Blue, green, red, alpha in memory; grey takes the red byte.
            const uint8_t rgba[4] = {in[2], in[1], in[0], in[3]};
            const std::size_t at = first + static_cast<std::size_t>(x) * c;
            for (std::size_t k = 0; k < c; ++k) {
                if (image.depth == IntImage::Depth16)
                    image.data16()[at + k] = static_cast<uint16_t>(static_cast<float>(rgba[k]) * 257.0f);
                else
                    image.data8()[at + k] = rgba[k];
            }
        }
    }
}

namespace {

template <typename Sample>
void copyRowToQImage(QImage& picture, const IntImage& image, const Sample* samples, int y)
{
    constexpr int shift = sizeof(Sample) == 2 ? 8 : 0;
    const std::size_t c = static_cast<std::size_t>(image.channels);
    const Sample* in = samples + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * c;
    QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < image.width; ++x, in += c) {
        const uint32_t r = in[0] >> shift;
        if (image.layout == IntImage::Grey) {
            out[x] = 0xFF000000u | r << 16 | r << 8 | r;
            continue;
        }
        const uint32_t a = image.layout == IntImage::RGBA ? uint32_t(in[3] >> shift) : 0xFFu;
        out[x] = a << 24 | r << 16 | uint32_t(in[1] >> shift) << 8 | uint32_t(in[2] >> shift);
    }
}

} // namespace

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
            copyRowToQImage(picture, image, image.data8(), y);
        return;
    }
    parallelFor(0, image.height, [&](int y) {
        if (image.depth == IntImage::Depth16)
            copyRowToQImage(picture, image, image.data16(), y);
        else
            copyRowToQImage(picture, image, image.data8(), y);
    });
}
