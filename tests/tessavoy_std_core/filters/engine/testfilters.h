#pragma once

// Small filters for the engine tests: they do just enough to show what the engine
// hands them (context, mask, pass) and what it does with their results.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodselector.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"
#include "utilities/sampleconvert.h"

#include "utilities/growarray.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

// A filter list that owns its filters, as a tray would.
struct OwnedFilterList
{
    std::vector<std::unique_ptr<ImageMod>> owned;
    GrowArray<ImageMod*> list;

    template <typename T> T* add(T* filter)
    {
        owned.emplace_back(filter);
        list.append(filter);
        return filter;
    }
};

// Adds "Offset" x mask weight to every colour sample and records each call.
class OffsetFilter : public ImageMod
{
public:
    struct Call
    {
        ImageModSelector* mask;
        int frame;
        int pass;
    };
    std::vector<Call> calls;
    std::vector<int> changedIndexes;
    int margin = 0;
    bool analysis = false;

    explicit OffsetFilter(float offset = 10.0f, const char* id = "Offset")
        : ImageMod(id, "")
    {
        addVariable(ImageModVariable("Offset").setFloat(offset, -255.0f, 255.0f, false, false));
    }
    ImageMod* clone() const override { return new OffsetFilter(0.0f, name.c_str()); }
    int pixelMargin(int, int, float) const override { return margin; }
    bool needsAnalysisImage() const override { return analysis; }
    void variableChanged(int index) override { changedIndexes.push_back(index); }

    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override { apply(image, ctx); }
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override { apply(image, ctx); }

private:
    template <typename Image> void apply(Image& image, const FilterRenderContext* ctx)
    {
        calls.push_back({ contextMask(ctx), ctx ? ctx->frame : 0, ctx ? ctx->pass : 0 });
        const float offset = floatAt(0);
        ImageModSelector* mask = contextMask(ctx);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                float w = 1.0f;
                if (mask) {
                    if constexpr (std::is_same_v<Image, FloatImage>)
                        w = mask->maskWeightFloat(image, x, y, contextRegion(ctx));
                    else
                        w = mask->maskWeightByte(image, x, y, contextRegion(ctx));
                }
                auto* p = image.row(y) + static_cast<std::size_t>(x) * image.channels;
                for (int c = 0; c < image.colorChannels; ++c) {
                    if constexpr (std::is_same_v<Image, FloatImage>)
                        p[c] = p[c] + offset * w;
                    else
                        p[c] = saturateToByte(p[c] + offset * w);
                }
            }
    }
};

// A mask of one constant weight that remembers how it was prepared and asked.
class ConstantSelector : public ImageModSelector
{
public:
    float weight;
    // Asked from parallel rows, so kept atomic; starts as a pointer no caller passes.
    mutable std::atomic<const RenderRegion*> lastRegion{reinterpret_cast<const RenderRegion*>(&lastRegion)};
    int prepared = 0;

    explicit ConstantSelector(float weight, bool withPreview = false)
        : ImageModSelector("Constant Selector", "")
        , weight(weight)
    {
        if (withPreview)
            addPreviewColorVariable();
    }
    ImageMod* clone() const override { return new ConstantSelector(weight, previewColorVariable != nullptr); }
    float maskWeightFloat(const FloatImage&, int, int, const RenderRegion* region) const override
    {
        lastRegion = region;
        return weight;
    }
    float maskWeightByte(const ByteImage&, int, int, const RenderRegion* region) const override
    {
        lastRegion = region;
        return weight;
    }
    void prepareMask(const FloatImage&, const FilterRenderContext&) override { ++prepared; }
    void prepareMaskByte(const ByteImage&, const FilterRenderContext&) override { ++prepared; }
};

// A weight that depends on the pixel, so that a baked mask shows it read every pixel.
class ColumnSelector : public ImageModSelector
{
public:
    ColumnSelector()
        : ImageModSelector("Column Selector", "")
    { }
    ImageMod* clone() const override { return new ColumnSelector(); }
    float maskWeightFloat(const FloatImage&, int x, int, const RenderRegion*) const override { return x * 0.25f; }
    float maskWeightByte(const ByteImage&, int x, int, const RenderRegion*) const override { return x * 0.25f; }
};

inline void fillFloat(FloatImage& image, float value)
{
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = value;
}

inline void fillBytes(ByteImage& image, int value)
{
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<uint8_t>(value);
}
