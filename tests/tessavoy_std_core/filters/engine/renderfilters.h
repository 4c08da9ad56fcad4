/*
 * Stack creates a FilterProbe for each counting filter it adds and hands the filter a raw pointer
 * to it. Whatever a render then runs, the filter or a clone, reports to that probe, and runs()
 * reads the counts back. direct() gives the pixels to compare with, using clones cut off from
 * their probes so that the comparison itself isn't counted. ConstantMask does the same for
 * selectors through a counter the test owns.
 */
#pragma once

// Small filters for the stack render tests: they count their runs and change the image
// in an order-dependent way, so a wrong cache or a skipped filter shows in the pixels.

#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodselector.h"
#include "utilities/byteimage.h"
#include "utilities/floatimage.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// What a filter and all its clones report to the test.
struct FilterProbe
{
    // Atomic because the filter may run on a render thread while the test holds the probe on
    // another.
    std::atomic<int> runs{0};
    std::function<void(const FilterRenderContext*)> onRun; // called on the render thread
};

// v = v * 0.5 + Amount on every sample.
class CountingFilter : public ImageMod
{
public:
    CountingFilter(FilterProbe* p, float amount, const char* id = "Counting")
        : ImageMod(GrowString(id), GrowString("")), probe(p)
    {
        addVariable(ImageModVariable(GrowString("Amount")).setFloat(amount, -1000, 1000, false, false));
    }
    // The clone starts with Amount 0, so whoever clones must call copySettingsFrom afterwards. It
    // shares the probe, so its runs count as those of the original.
    ImageMod* clone() const override { return new CountingFilter(probe, 0, name.c_str()); }
    void processFloat(FloatImage& image, const FilterRenderContext* ctx) override
    {
        report(ctx);
        const float a = floatAt(0);
        // Halving before adding makes the order matter: 10 through amounts 10 and 20 gives 15,
        // then 27.5, but through 20 and 10 it gives 25, then 22.5.
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            image.buffer[i] = image.buffer[i] * 0.5f + a;
    }
    void processByte(ByteImage& image, const FilterRenderContext* ctx) override
    {
        report(ctx);
        const float a = floatAt(0);
        // The cast cuts off the fraction, so 41 with Amount 3 gives 23 and not 23.5. Converting a
        // float outside the range of a byte is undefined in C++, so byte tests need amounts that
        // keep results within 0 to 255.
        for (std::size_t i = 0; i < image.sampleCount(); ++i)
            image.buffer[i] = static_cast<uint8_t>(image.buffer[i] * 0.5f + a);
    }
    void setAmount(float a) { variableAt(0)->ensureFloat()->value = a; }

    FilterProbe* probe;

private:
    void report(const FilterRenderContext* ctx)
    {
        if (!probe)
            return;
        // Counted before the callback, so a run during which the callback cancels the render still
        // shows up.
        ++probe->runs;
        if (probe->onRun)
            probe->onRun(ctx);
    }
};

// Halves and adds like its base class, but reports itself as a border of the output stage. The
// clone override is needed, as the inherited one would return a plain CountingFilter.
class CountingBorder : public CountingFilter
{
public:
    CountingBorder(FilterProbe* p, float amount) : CountingFilter(p, amount, "Test Border") {}
    ImageMod* clone() const override { return new CountingBorder(probe, 0); }
    int kind() const override { return kKindBorder; }
    int stage() const override { return kStageOutput; }
};

// A mask of one weight everywhere; counts how often it is prepared.
class ConstantMask : public ImageModSelector
{
public:
    explicit ConstantMask(float w, std::atomic<int>* prepared = nullptr)
        : ImageModSelector(GrowString("Constant Mask"), GrowString("")), prepares(prepared)
    {
        addVariable(ImageModVariable(GrowString("Weight")).setFloat(w, 0, 1, true, true));
    }
    ImageMod* clone() const override { return new ConstantMask(0, prepares); }
    float maskWeightFloat(const FloatImage&, int, int, const RenderRegion*) const override { return floatAt(0); }
    float maskWeightByte(const ByteImage&, int, int, const RenderRegion*) const override { return floatAt(0); }
    // The counter is optional and shared by clones, so it must outlive them all.
    void prepareMask(const FloatImage&, const FilterRenderContext&) override
    {
        if (prepares)
            ++*prepares;
    }
    std::atomic<int>* prepares;
};

inline FloatImage picture(int w, int h, int ch = 3)
{
    FloatImage image(w, h, ch);
    // 251 is a prime, so the values repeat only after 251 samples, and neighbouring samples
    // differ. Whole numbers up to 250 are exact in a float.
    for (std::size_t i = 0; i < image.sampleCount(); ++i)
        image.buffer[i] = static_cast<float>((i * 29) % 251);
    return image;
}

template <typename Image>
inline bool identical(const Image& a, const Image& b)
{
    // The sizes are compared first, so that memcmp never reads past the shorter buffer. It
    // compares bits and not values: 0.0 and -0.0 count as different. Scale and margins are left
    // out.
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           std::memcmp(a.buffer, b.buffer, a.sampleCount() * sizeof(*a.buffer)) == 0;
}

// A tray of counting filters (and whatever else a test adds), owned here.
struct Stack
{
    // Held by pointer so that a probe stays where it is when the vector grows. Declared before the
    // filters, the probes are also destroyed after them.
    std::vector<std::unique_ptr<FilterProbe>> probes;
    std::vector<std::unique_ptr<ImageMod>> owned;
    GrowArray<ImageMod*> list;

    CountingFilter* add(float amount)
    {
        probes.push_back(std::make_unique<FilterProbe>());
        auto* f = new CountingFilter(probes.back().get(), amount);
        own(f);
        return f;
    }
    CountingBorder* addBorder(float amount)
    {
        probes.push_back(std::make_unique<FilterProbe>());
        auto* f = new CountingBorder(probes.back().get(), amount);
        own(f);
        return f;
    }
    // Takes over the filter, which must come from new and be passed in only once.
    void own(ImageMod* f)
    {
        owned.emplace_back(f);
        list.append(f);
    }
    std::vector<int> runs() const
    {
        std::vector<int> r;
        // One entry per add or addBorder call, in the order of those calls. Filters passed
        // straight to own() don't appear.
        for (const auto& p : probes)
            r.push_back(p->runs.load());
        return r;
    }
    // The stack applied directly, without the render state, on uncounted copies.
    template <typename Image>
    Image direct(const Image& source) const
    {
        Image image = source;
        for (ImageMod* f : list) {
            if (!f->enabled)
                continue;
            // Works on a clone because the probe is set to null below, and doing that to the
            // original would end its counting.
            std::unique_ptr<ImageMod> copy(f->clone());
            copy->copySettingsFrom(*f);
            if (auto* counting = dynamic_cast<CountingFilter*>(copy.get()))
                counting->probe = nullptr;
            // Without a context no mask reaches the filter, so selectors in the list don't weaken
            // the filters after them here.
            if constexpr (std::is_same_v<Image, FloatImage>)
                copy->processFloat(image, nullptr);
            else
                copy->processByte(image, nullptr);
        }
        return image;
    }
};
