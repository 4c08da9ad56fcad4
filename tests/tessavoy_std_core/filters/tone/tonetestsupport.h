#pragma once

// What the tone filter tests add to the filter tests' pictures and masks: renders of
// either image type, copies of a filter, and the checks of a kernel's mask handling.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include "tessavoy_std_core/filters/filtertestsupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace tonetest {

using namespace filtertest;

template <typename Image>
void render(ImageMod& filter, Image& image, const FilterRenderContext* ctx = nullptr)
{
    if constexpr (std::is_same_v<Image, FloatImage>)
        filter.processFloat(image, ctx);
    else
        filter.processByte(image, ctx);
}

// A fresh copy of the filter: clone, then its settings.
inline std::unique_ptr<ImageMod> copyOf(const ImageMod& filter)
{
    std::unique_ptr<ImageMod> copy(filter.clone());
    copy->copySettingsFrom(filter);
    return copy;
}

// Every pixel of a render under a varying mask equals that pixel rendered alone under
// its own weight: the kernel asks the right weight for each pixel of every row.
template <typename Image>
void expectWeightsPerPixel(ImageMod& filter, const Image& source)
{
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    const Image whole = rendered(filter, source, &ctx);
    const std::size_t ch = static_cast<std::size_t>(source.channels);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            FlatMask own(GridMask::at(x, y));
            const FilterRenderContext ownCtx = masked(&own);
            Image one(1, 1, source.channels);
            std::memcpy(one.buffer, source.row(y) + x * ch, ch * sizeof(*one.buffer));
            render(filter, one, &ownCtx);
            ASSERT_EQ(std::memcmp(one.buffer, whole.row(y) + x * ch, ch * sizeof(*one.buffer)), 0)
                << filter.name.c_str() << " at " << x << "," << y;
        }
}

// Weight 0 keeps the image bit for bit, weight 1 renders as without a mask.
template <typename Image>
void expectMaskEnds(ImageMod& filter, const Image& source)
{
    FlatMask none(0.0f), full(1.0f);
    const FilterRenderContext noneCtx = masked(&none), fullCtx = masked(&full);
    const Image unmasked = rendered(filter, source);
    EXPECT_FALSE(identical(unmasked, source)) << filter.name.c_str();
    EXPECT_TRUE(identical(rendered(filter, source, &noneCtx), source)) << filter.name.c_str();
    EXPECT_TRUE(identical(rendered(filter, source, &fullCtx), unmasked)) << filter.name.c_str();
}

} // namespace tonetest
