/*
 * Decodes a file through whichever of Qt's image readers recognises its contents. The work takes
 * two passes over the same bytes: readHeader settles the frame size, then copyPixels decodes again
 * and delivers rows of four 16-bit samples. openQtImageDecoder joins the steps and hands out a
 * decoder only after the header pass succeeded.
 */
#include "platform/codecbackends.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <climits>
#include <cstring>

namespace {

// Every other still format Qt's image readers know (BMP, GIF, WebP, ...): pixels
// only, no metadata and no profile.
class QtImageDecoder : public ImageDecoder
{
public:
    explicit QtImageDecoder(std::vector<std::uint8_t> bytes) : ImageDecoder(std::move(bytes), false) {}

    bool readHeader(std::string& error)
    {
        // Set in advance so that every early return carries it; success clears it.
        error = "no decoder for this kind of file";
        // fromRawData does not copy, so file must stay unchanged while the reader works. The cast
        // to int relies on the size check in openQtImageDecoder.
        QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device);
        if (!reader.canRead())
            return false;
        const QSize size = reader.size();
        if (size.isValid() && !setFrame(size.width(), size.height(), CodecPixelFormat::Other))
            return false;
        // A format that states no size up front is read whole here to learn it.
        if (!size.isValid()) {
            const QImage image = reader.read();
            if (image.isNull() || !setFrame(image.width(), image.height(), CodecPixelFormat::Other))
                return false;
        }
        error.clear();
        return true;
    }

    bool copyPixels(std::uint16_t* buffer, std::size_t stride) override
    {
        QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device);
        reader.setAutoTransform(false);
        // Converting a null image gives a null image, so the test below also catches a failed
        // read. It also keeps the copy loop within the picture.
        const QImage image = reader.read().convertToFormat(QImage::Format_RGBA64);
        if (image.isNull() || image.width() != frameWidth || image.height() != frameHeight)
            return false;
        for (int y = 0; y < frameHeight; ++y)
            std::memcpy(reinterpret_cast<std::uint8_t*>(buffer) + stride * y, image.constScanLine(y),
                        static_cast<std::size_t>(frameWidth) * 8);
        return true;
    }
};

} // namespace

std::unique_ptr<ImageDecoder> openQtImageDecoder(std::vector<std::uint8_t>& file, std::string& error)
{
    if (file.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "no decoder for this kind of file";
        return nullptr;
    }
    auto decoder = std::make_unique<QtImageDecoder>(std::move(file));
    if (!decoder->readHeader(error))
        return nullptr;
    return decoder;
}
