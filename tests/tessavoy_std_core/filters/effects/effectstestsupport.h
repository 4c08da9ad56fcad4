#pragma once

// Pictures, masks and contexts shared by the effect filter tests, beside the filters' own.

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/renderregion.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace effectstest {

using filtertest::filled;
using filtertest::identical;
using filtertest::LeftHalfMask;
using filtertest::picture;
using filtertest::sampleAt;
using filtertest::setSample;

// For the tests run on float and 8-bit pictures alike.
using ImageTypes = testing::Types<FloatImage, ByteImage>;

// The float or 8-bit kernel, by the image's type.
template <typename Image>
void process(ImageMod& filter, Image& image, const FilterRenderContext* ctx)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        filter.processFloat(image, ctx);
    else
        filter.processByte(image, ctx);
}


inline FilterRenderContext contextWith(RenderRegion* region, ImageModSelector* mask = nullptr, int pass = -1,
                                       int frame = 0)
{
    FilterRenderContext ctx;
    ctx.region = region;
    ctx.mask = mask;
    ctx.pass = pass;
    ctx.frame = frame;
    return ctx;
}

// A part of a larger picture at full resolution.
inline RenderRegion partOf(int fullWidth, int fullHeight, int offsetX = 0, int offsetY = 0, float scale = 1.0f)
{
    RenderRegion region;
    region.fullWidth = fullWidth;
    region.fullHeight = fullHeight;
    region.offsetX = offsetX;
    region.offsetY = offsetY;
    region.scale = scale;
    return region;
}

} // namespace effectstest
