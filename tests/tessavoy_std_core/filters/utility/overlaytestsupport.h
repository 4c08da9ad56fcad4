#pragma once

// Pictures on disk and comparisons for the tests of the filters that lay something on
// the image.

#include "media/intimagefile.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

namespace overlaytest {

// An 8-bit RGBA picture of one colour.
inline IntImage solidPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    IntImage picture(width, height, IntImage::RGBA, IntImage::Depth8);
    for (std::size_t i = 0; i < picture.sampleCount(); i += 4) {
        picture.data8()[i] = r;
        picture.data8()[i + 1] = g;
        picture.data8()[i + 2] = b;
        picture.data8()[i + 3] = a;
    }
    return picture;
}

// An opaque 8-bit picture whose colours change from pixel to pixel.
inline IntImage patternPicture(int width, int height)
{
    IntImage picture(width, height, IntImage::RGBA, IntImage::Depth8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.data8() + (static_cast<std::size_t>(y) * width + x) * 4;
            p[0] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
            p[1] = static_cast<uint8_t>((x * 3) % 256);
            p[2] = static_cast<uint8_t>((y * 5) % 256);
            p[3] = 255;
        }
    return picture;
}

// Saves the picture into the folder (".tli" is the fast raw format) and gives its path.
inline std::string savePicture(const testsupport::TempFolder& folder, const std::string& name, const IntImage& picture)
{
    const std::string path = folder.file(name);
    EXPECT_TRUE(saveIntImageFile(path, picture, 90.0f, nullptr)) << path;
    return path;
}

template <typename Image>
Image flatImage(int width, int height, int channels, float value)
{
    Image image(width, height, channels);
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<std::remove_pointer_t<decltype(image.buffer)>>(value);
    return image;
}

// The smallest rectangle holding every pixel in which the two images differ; right and
// bottom are exclusive, and all four are 0 when nothing differs.
struct Box
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

template <typename Image>
Box changedBox(const Image& a, const Image& b)
{
    Box box{a.width, a.height, 0, 0};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto* p = a.row(y) + static_cast<std::size_t>(x) * a.channels;
            const auto* q = b.row(y) + static_cast<std::size_t>(x) * b.channels;
            if (std::equal(p, p + a.channels, q))
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box.right == 0 ? Box{} : box;
}

// The part of the image at (x, y) of the given size.
template <typename Image>
Image crop(const Image& image, int x, int y, int width, int height)
{
    Image part(width, height, image.channels);
    for (int r = 0; r < height; ++r)
        std::copy(image.row(y + r) + static_cast<std::size_t>(x) * image.channels,
                  image.row(y + r) + static_cast<std::size_t>(x + width) * image.channels, part.row(r));
    return part;
}

} // namespace overlaytest
