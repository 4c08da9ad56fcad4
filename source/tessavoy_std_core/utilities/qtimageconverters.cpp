#include "utilities/qtimageconverters.h"

#include "utilities/colortransformset.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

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
