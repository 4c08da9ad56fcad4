// .cube files come from anywhere a user found them. Whatever the bytes, the reader must
// not crash, hang or allocate by an unchecked size; a table it accepts must have the
// shape its sizes declare and hold only finite numbers, and the filter must look any
// input up in it, NaN and values far outside 0..255 included, without leaving it.

#include "filters/utility/cubelut.h"
#include "filters/utility/imagemodlut3d.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

void checkShape(const CubeLutImages& images)
{
    if (images.empty())
        __builtin_trap();
    const std::size_t count = images.size();
    for (const auto& image : images) {
        const bool curves = count == 1 && image->height == 1 && image->width >= kCubeLut1DMinSize &&
                            image->width <= kCubeLut1DMaxSize;
        const bool slice = count >= kCubeLut3DMinSize && count <= kCubeLut3DMaxSize &&
                           image->width == static_cast<int>(count) && image->height == static_cast<int>(count);
        if (!(curves || slice) || image->channels != 3 || !image->buffer)
            __builtin_trap();
        for (std::size_t i = 0; i < image->sampleCount(); ++i)
            if (!std::isfinite(image->buffer[i]))
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    CubeLutImages images;
    if (!parseCubeLut(in, images)) {
        if (!images.empty())
            __builtin_trap();
        return 0;
    }
    checkShape(images);

    ImageModLUT3D lut{GrowString("")};
    lut.setLutImages(std::move(images));
    FloatImage floats(4, 2, 4);
    const float inputs[] = {0.0f, 255.0f, -1.0f, 256.0f, 1e30f, -1e30f, NAN, INFINITY};
    for (std::size_t i = 0; i < floats.sampleCount(); ++i)
        floats.buffer[i] = inputs[(i * 5) % 8];
    lut.processFloat(floats, nullptr);
    ByteImage grey(3, 1, 1);
    ByteImage colour(3, 1, 3);
    for (int i = 0; i < 3; ++i)
        grey.buffer[i] = static_cast<uint8_t>(i * 127);
    for (int i = 0; i < 9; ++i)
        colour.buffer[i] = static_cast<uint8_t>(i * 31);
    lut.processByte(grey, nullptr);
    lut.processByte(colour, nullptr);
    return 0;
}
