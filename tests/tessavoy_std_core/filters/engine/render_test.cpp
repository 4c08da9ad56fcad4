/*
 * Drives ProcessedImageState::start over small filter stacks and judges each render twice: by the
 * run counts in the probes, which show which filters really ran, and by comparing the pixels with
 * Stack::direct, which uses no render state. Most cache tests need a fixed order of renders: the
 * first runs everything, the second finds the unchanged prefix and stores the image after it, and
 * the third starts from that image. Further tests cancel a render from outside or from inside a
 * filter, and check analysis copies, selector masks, compound flattening and stage sorting.
 */
#include "filters/engine/processedimagestate.h"

#include "filters/engine/filterstackrender.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/engine/imagemodluminanceselector.h"
#include "filters/tone/imagemodexposure.h"
#include "utilities/curve.h"
#include "renderfilters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// A filter that asks for the analysis copy and notes what it was given.
class AnalysisProbe : public ImageMod
{
public:
    // Lives outside the filter because the filter only holds a pointer to it, so clones made for a
    // render write to the same place the test reads.
    struct Seen
    {
        // Minus one is a size no image has, so it still standing after a render means the analysis
        // pass never reached this probe.
        int width = -1, height = -1;
        float scale = 0;
        const FloatImage* image = nullptr;
        int mainRuns = 0;
    };
    explicit AnalysisProbe(Seen* s) : ImageMod(GrowString("Analysis Probe"), GrowString("")), seen(s) {}
    ImageMod* clone() const override { return new AnalysisProbe(seen); }
    bool needsAnalysisImage() const override { return true; }
    // Notes what arrives without touching the pixels. The main pass is counted separately in
    // processFloat, so a test can see that both passes took place.
    void processAnalysisFloat(FloatImage& image, const FilterRenderContext*) override
    {
        seen->width = image.width;
        seen->height = image.height;
        seen->scale = image.scale;
        // Only the address is kept. The image may be gone after the render, so a test may compare
        // this pointer but should not read through it.
        seen->image = &image;
    }
    void processFloat(FloatImage&, const FilterRenderContext*) override { ++seen->mainRuns; }
    Seen* seen;
};

} // namespace

TEST(ProcessedImageState, NewStateIsIdle)
{
    // A tile size of 4 is raised to 16, while 540 further down is kept as given, so 16 acts as the
    // lower limit.
    ProcessedImageState state(true, 4);
    EXPECT_EQ(state.tileSize, 16);
    EXPECT_TRUE(state.cacheEnabled);
    EXPECT_EQ(state.cachedIndex, -1);
    EXPECT_EQ(state.cacheImage, nullptr);
    EXPECT_EQ(state.activeRegion, nullptr);
    EXPECT_EQ(state.regionCopy.scale, 1.0f);
    // An idle state counts as done but not as finished: done says that no request is pending,
    // finished that a render went through to its end.
    EXPECT_TRUE(state.done);
    EXPECT_FALSE(state.finished);
    EXPECT_FALSE(state.isBusy());
    ProcessedImageState video(false, 540);
    EXPECT_EQ(video.tileSize, 540);
}

TEST(ProcessedImageState, CacheReusesTheUnchangedPrefix)
{
    // Four counting filters with amounts 10, 20, 30 and 1. Only the last one changes between the
    // steps, so the longest unchanged prefix ends at index 2.
    Stack stack;
    for (int i = 0; i < 3; ++i)
        stack.add(10.0f * (i + 1));
    CountingFilter* last = stack.add(1.0f);
    // The untouched original is kept beside source2, which is what start receives, so that a write
    // to the source would show.
    const FloatImage source = picture(9, 7);
    FloatImage source2 = source;
    ProcessedImageState state(true, 256);

    struct Step
    {
        // The expected run counts are running totals since the start of the test, one per filter,
        // and not the runs of a single step.
        float lastAmount;
        std::vector<int> runs;
        int cachedIndex;
    };
    const Step steps[] = {
        {1.0f, {1, 1, 1, 1}, -1}, // first render: everything
        {2.0f, {2, 2, 2, 2}, 2},  // prefix found: everything runs, the image after filter 3 is kept
        {3.0f, {2, 2, 2, 3}, 2},  // from now on only the last filter runs
        {4.0f, {2, 2, 2, 4}, 2},
        {4.0f, {2, 2, 2, 5}, 2},  // nothing changed: the last filter's output is never cached
    };
    for (const Step& step : steps) {
        last->setAmount(step.lastAmount);
        // A fresh target for each step, so no pixel of an earlier render can make a wrong result
        // look right.
        FloatImage target;
        state.start(stack.list, &source2, &target, 0, nullptr);
        EXPECT_EQ(stack.runs(), step.runs) << step.lastAmount;
        EXPECT_EQ(state.cachedIndex, step.cachedIndex) << step.lastAmount;
        EXPECT_TRUE(state.finished);
        EXPECT_TRUE(state.done);
        EXPECT_TRUE(identical(target, stack.direct(source))) << step.lastAmount;
        EXPECT_TRUE(identical(source2, source)) << "a target render leaves the source alone";
    }

    // Changing the first filter: no prefix, no cache point, everything runs.
    static_cast<CountingFilter*>(stack.list[0])->setAmount(-5.0f);
    FloatImage target;
    state.start(stack.list, &source2, &target, 0, nullptr);
    // One more run for each filter compared with {2, 2, 2, 5}: the image after filter 3 depends on
    // filter 1, so it can't be used once that one changes.
    EXPECT_EQ(stack.runs(), (std::vector<int>{3, 3, 3, 6}));
    EXPECT_EQ(state.cachedIndex, -1);
    EXPECT_TRUE(identical(target, stack.direct(source)));

    // In place.
    FloatImage inPlace = source;
    // A null target makes the render write into the source itself, so the expected pixels are
    // computed from the const original.
    state.start(stack.list, &inPlace, nullptr, 0, nullptr);
    EXPECT_TRUE(identical(inPlace, stack.direct(source)));
}

TEST(ProcessedImageState, FinalBorderChangesDropTheCache)
{
    // Every variant must make all four plain filters run again, although in each one the filters
    // up to the cache point keep their settings.
    enum Change { AddBorder, RemoveBorder, ChangeBorder };
    for (Change change : {AddBorder, RemoveBorder, ChangeBorder}) {
        Stack stack;
        for (int i = 0; i < 3; ++i)
            stack.add(5.0f * (i + 1));
        CountingFilter* last = stack.add(1.0f);
        CountingBorder* border = nullptr;
        if (change != AddBorder)
            border = stack.addBorder(3.0f);
        const FloatImage source = picture(8, 5);
        ProcessedImageState state(true, 256);
        auto render = [&] {
            // The input is copied anew for each call, so every render of one variant starts from
            // the same pixels.
            FloatImage input = source, target;
            state.start(stack.list, &input, &target, 0, nullptr);
            EXPECT_TRUE(identical(target, stack.direct(source))) << change;
        };
        // Changing the border, two renders leave the cache right before it; changing the
        // filter before it, three leave it after the filter before that.
        for (int i = 0; i < (change == ChangeBorder ? 2 : 3); ++i) {
            if (change == ChangeBorder)
                border->setAmount(3.0f + i);
            else
                last->setAmount(1.0f + i);
            render();
        }
        // Guards the test itself: without a stored cache the runs below would go up by one anyway
        // and prove nothing.
        ASSERT_NE(state.cachedIndex, -1) << change;
        const std::vector<int> before = stack.runs();

        switch (change) {
        case AddBorder:
            last->setAmount(50.0f); // the prefix stays up to the cache point
            stack.addBorder(7.0f);
            break;
        case RemoveBorder:
            // This takes the border out of the list only. Stack still owns the filter and keeps
            // its probe, so runs() goes on returning five entries here.
            stack.list.removeAt(stack.list.count - 1); // the stack is now the cached prefix plus one
            break;
        case ChangeBorder:
            border->setAmount(99.0f);
            break;
        }
        render();
        const std::vector<int> after = stack.runs();
        // Only the four plain filters are compared. After AddBorder the second vector has five
        // entries and the first one four, so a loop over the longer one would read past the end.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(after[i], before[i] + 1) << "change " << change << " filter " << i;
    }
}

TEST(ProcessedImageState, NewSourceSizeDropsTheCache)
{
    Stack stack;
    stack.add(1);
    stack.add(2);
    CountingFilter* last = stack.add(3);
    ProcessedImageState state(true, 256);
    const FloatImage small = picture(6, 4), large = picture(10, 3);
    for (float a : {3.0f, 4.0f, 5.0f}) {
        last->setAmount(a);
        FloatImage in = small, out;
        state.start(stack.list, &in, &out, 0, nullptr);
    }
    // Three renders: the first two run all filters, the third only the last one, which gives 2, 2
    // and 3.
    EXPECT_EQ(stack.runs(), (std::vector<int>{2, 2, 3}));
    last->setAmount(6.0f);
    FloatImage in = large, out;
    state.start(stack.list, &in, &out, 0, nullptr);
    // Only the last amount changed, so the prefix still matches. Its two filters run again because
    // the stored image is 6 x 4 and the new source 10 x 3.
    EXPECT_EQ(stack.runs(), (std::vector<int>{3, 3, 4}));
    EXPECT_TRUE(identical(out, stack.direct(large)));
    ASSERT_NE(state.cacheImage, nullptr);
    // The cache image already has the new size after this render, so a later one can't mix rows of
    // two different widths.
    EXPECT_EQ(state.cacheImage->width, 10);
    EXPECT_EQ(state.cacheImage->height, 3);

    // A state without cache runs everything every time.
    ProcessedImageState uncached(false, 256);
    for (float a : {7.0f, 8.0f, 9.0f}) {
        last->setAmount(a);
        FloatImage input = small, target;
        uncached.start(stack.list, &input, &target, 0, nullptr);
    }
    EXPECT_EQ(stack.runs(), (std::vector<int>{6, 6, 7}));
    EXPECT_EQ(uncached.cacheImage, nullptr);

    // clearCache drops the image: the next render runs everything again.
    last->setAmount(10.0f);
    {
        FloatImage input = large, target;
        state.start(stack.list, &input, &target, 0, nullptr);
    }
    state.clearCache();
    EXPECT_EQ(state.cacheImage, nullptr);
    last->setAmount(11.0f);
    FloatImage input = large, target;
    state.start(stack.list, &input, &target, 0, nullptr);
    // Two renders since {6, 6, 7} and two more runs of each filter, so neither the render at 10
    // nor the one after clearCache started from a stored image.
    EXPECT_EQ(stack.runs(), (std::vector<int>{8, 8, 9}));
    EXPECT_TRUE(identical(target, stack.direct(large)));
}

TEST(ProcessedImageState, ByteRenderCachesAsFloats)
{
    // The amounts keep every result within a byte: the highest value after the second filter is
    // 127.5 + 40 = 167.5, so the conversion back to uint8_t never leaves its range.
    Stack stack;
    stack.add(3);
    stack.add(40);
    CountingFilter* last = stack.add(7);
    ByteImage source(7, 5, 4);
    for (std::size_t i = 0; i < source.sampleCount(); ++i)
        source.buffer[i] = static_cast<uint8_t>((i * 41) % 256);
    ProcessedImageState state(true, 256);
    for (float a : {7.0f, 8.0f, 9.0f, 10.0f}) {
        last->setAmount(a);
        ByteImage input = source, target;
        state.start(stack.list, &input, &target, 0, nullptr);
        // A byte render cuts off the fraction after each filter. The one that starts from the
        // float cache must give the same bytes, so the cache has to hold the values already cut.
        EXPECT_TRUE(identical(target, stack.direct(source))) << a;
        EXPECT_TRUE(state.finished);
    }
    // Four renders: two full ones, then two that run only the last filter.
    EXPECT_EQ(stack.runs(), (std::vector<int>{2, 2, 4}));
    EXPECT_EQ(state.cacheImage->channels, 4);
}

TEST(ProcessedImageState, AnalysisCopySizes)
{
    struct Case
    {
        int width, height;
        int analysisWidth, analysisHeight;
        float scale;
    };
    // The longer side is brought down to 200 and the other follows: 4000 / 200 gives scale 20, and
    // 3000 / 20 gives 150. A picture that is already small enough keeps its size and scale 1. For
    // 1000 x 2 the scale is 5, and 2 / 5 would leave no row, so the height is held at 1.
    const Case cases[] = {
        {4000, 3000, 200, 150, 20.0f},
        {3000, 4000, 150, 200, 20.0f},
        {120, 80, 120, 80, 1.0f},
        {1000, 2, 200, 1, 5.0f}, // never below one pixel
    };
    for (const Case& c : cases) {
        AnalysisProbe::Seen seen;
        AnalysisProbe probe(&seen);
        GrowArray<ImageMod*> list{&probe};
        FloatImage source(c.width, c.height, 1);
        std::memset(source.buffer, 0, source.sampleCount() * sizeof(float));
        ProcessedImageState state(false, 256);
        state.start(list, &source, nullptr, 0, nullptr);
        EXPECT_EQ(seen.width, c.analysisWidth) << c.width << "x" << c.height;
        EXPECT_EQ(seen.height, c.analysisHeight) << c.width << "x" << c.height;
        EXPECT_EQ(seen.scale, c.scale) << c.width << "x" << c.height;
        // The analysis pass comes on top of the normal one and doesn't replace it.
        EXPECT_EQ(seen.mainRuns, 1);
    }

    // A region's ready analysis copy is used as it is and not freed.
    AnalysisProbe::Seen seen;
    AnalysisProbe probe(&seen);
    GrowArray<ImageMod*> list{&probe};
    // The size 33 x 22 doesn't fit the 50 x 40 source on purpose: an analysis copy made from the
    // source could not be taken for this one.
    FloatImage ready(33, 22, 3);
    RenderRegion region;
    region.analysisImage = &ready;
    FloatImage source = picture(50, 40);
    ProcessedImageState state(true, 256);
    state.start(list, &source, nullptr, 0, &region);
    // Comparing addresses shows that the filter got this very image and not a copy. It is a local
    // variable here, so the state must not delete it.
    EXPECT_EQ(seen.image, &ready);
    EXPECT_EQ(ready.width, 33);
    // The state works on its own copy of the region and points to that, not to the caller's
    // object.
    EXPECT_EQ(state.activeRegion, &state.regionCopy);

    // No filter needs it: no analysis pass.
    Stack stack;
    stack.add(1);
    seen = AnalysisProbe::Seen();
    state.start(stack.list, &source, nullptr, 0, nullptr);
    EXPECT_EQ(seen.width, -1);
    // A render without a region sets the pointer back to null, so the region of the previous
    // render doesn't linger.
    EXPECT_EQ(state.activeRegion, nullptr);
}

TEST(ProcessedImageState, CancelDuringTheThirdOfFiveFilters)
{
    Stack stack;
    for (int i = 0; i < 5; ++i)
        stack.add(1.0f + i);
    ProcessedImageState state(true, 256);
    // Written on the render thread and read in the loop below, so it has to be atomic.
    std::atomic<bool> thirdStarted{false};
    // The third filter holds on until the owner's cancel has arrived.
    stack.probes[2]->onRun = [&](const FilterRenderContext*) {
        thirdStarted = true;
        for (;;) {
            {
                // The lock is taken anew on each turn and released before the sleep, otherwise the
                // owner could never set the request. This also needs start to run its filters
                // without holding stateLock, as the mutex can't be locked twice by one thread.
                std::lock_guard<std::mutex> lock(state.stateLock);
                if (state.cancelRequested)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    FloatImage source = picture(6, 6), target;
    std::thread renderer([&] { state.start(stack.list, &source, &target, 0, nullptr); });
    // Cancelling before the third filter has begun could stop the render earlier, and the run
    // counts below would then vary from one test run to the next.
    while (!thirdStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(state.isBusy());
    state.cancelAndWait();
    // The join has to come before the checks and before onRun is cleared, since the render thread
    // uses the stack, the images and that callback by reference.
    renderer.join();
    // The third filter is allowed to end and is counted. The request is noticed after it, so the
    // last two never start.
    EXPECT_EQ(stack.runs(), (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_FALSE(state.finished);
    EXPECT_TRUE(state.done);
    EXPECT_FALSE(state.cancelRequested);

    // The next render is not cancelled by the old request and goes through.
    stack.probes[2]->onRun = nullptr;
    // A new target, as the cancelled render may have left the first one half done.
    FloatImage again;
    state.start(stack.list, &source, &again, 0, nullptr);
    EXPECT_EQ(stack.runs(), (std::vector<int>{2, 2, 2, 1, 1}));
    EXPECT_TRUE(state.finished);
}

TEST(ProcessedImageState, CancelWhileStoringDropsTheCache)
{
    Stack stack;
    for (int i = 0; i < 4; ++i)
        stack.add(1.0f + i);
    // The filter that changes between renders. The four before it stay the same, which puts the
    // cache point of the second render at index 3.
    CountingFilter* last = stack.add(0);
    ProcessedImageState state(true, 256);
    const FloatImage source = picture(6, 6);
    FloatImage input = source, target;
    state.start(stack.list, &input, &target, 0, nullptr);
    last->setAmount(1);
    // The second render stores the cache after filter 4; cancel it during filter 4.
    stack.probes[3]->onRun = [&](const FilterRenderContext*) {
        std::lock_guard<std::mutex> lock(state.stateLock);
        state.finished = false;
        state.cancelRequested = true;
    };
    state.start(stack.list, &input, &target, 0, nullptr);
    EXPECT_FALSE(state.finished);
    // The image after filter 4 was due to be stored just as the request came in. It must not count
    // as a cache, or the next render would build on it.
    EXPECT_EQ(state.cachedIndex, -1);
    EXPECT_EQ(stack.runs(), (std::vector<int>{2, 2, 2, 2, 1}));
    stack.probes[3]->onRun = nullptr;
    last->setAmount(2);
    state.start(stack.list, &input, &target, 0, nullptr);
    // The prefix matches again here, so a cache wrongly kept from the cancelled render would show
    // in these pixels.
    EXPECT_TRUE(identical(target, stack.direct(source)));
}

TEST(ProcessedImageState, SourceWithoutPixelsStillEndsTheRequest)
{
    Stack stack;
    stack.add(1);
    ProcessedImageState state(true, 256);
    // Both 0 x 0 and 5 x 0 are tried, since a check of the width alone would let the second one
    // through.
    for (auto size : {std::array<int, 2>{0, 0}, std::array<int, 2>{5, 0}}) {
        FloatImage empty;
        empty.resize(size[0], size[1], 3);
        state.start(stack.list, &empty, nullptr, 0, nullptr);
        // This has to hold although no filter ran. If a request stayed open, isBusy would remain
        // true and a later cancelAndWait could wait forever.
        EXPECT_TRUE(state.done);
        EXPECT_FALSE(state.isBusy());
        ByteImage emptyBytes;
        state.start(stack.list, &emptyBytes, nullptr, 0, nullptr);
        EXPECT_TRUE(state.done);
    }
    EXPECT_EQ(stack.runs(), (std::vector<int>{0}));
    state.cancelAndWait(); // returns at once
    // The run token came back each time: a real render goes through.
    FloatImage source = picture(3, 3);
    state.start(stack.list, &source, nullptr, 0, nullptr);
    EXPECT_EQ(stack.runs(), (std::vector<int>{1}));
    EXPECT_TRUE(state.finished);
}

TEST(ProcessedImageState, SelectorsMaskTheFilterAfterTheirRun)
{
    std::atomic<int> prepared{0};
    Stack stack;
    // Consecutive selectors collect into one mask for the next filter that isn't a selector. After
    // that filter the collection starts over, so the 0.25 further down stands alone.
    stack.own(new ConstantMask(0.5f, &prepared));
    ConstantMask* disabled = new ConstantMask(0.1f, &prepared);
    disabled->enabled = false;
    stack.own(disabled);
    stack.own(new ConstantMask(0.8f, &prepared));
    CountingFilter* masked = stack.add(1);
    stack.own(new ConstantMask(0.25f, &prepared));
    CountingFilter* plain = stack.add(2);
    CountingFilter* unmasked = stack.add(3);
    stack.own(new ConstantMask(0.3f, &prepared)); // at the end: masks nothing

    // Minus two means that the callback never ran and minus one that the filter ran without a
    // mask, so the two failures can be told apart. The vector must keep its size, as the callbacks
    // hold pointers to its elements.
    std::vector<float> weights(3, -2.0f);
    auto record = [](float* slot) {
        return [slot](const FilterRenderContext* ctx) {
            // One pixel and a null region are enough, because ConstantMask looks at neither.
            FloatImage probe(1, 1, 3);
            *slot = ctx && ctx->mask ? ctx->mask->maskWeightFloat(probe, 0, 0, nullptr) : -1.0f;
        };
    };
    masked->probe->onRun = record(&weights[0]);
    plain->probe->onRun = record(&weights[1]);
    unmasked->probe->onRun = record(&weights[2]);

    FloatImage image = picture(4, 4);
    ProcessedImageState state(true, 256);
    state.start(stack.list, &image, nullptr, 7, nullptr);
    // Compared with a tolerance since the product of 0.5 and 0.8 may round, while the single
    // weights below must come through exactly.
    EXPECT_FLOAT_EQ(weights[0], 0.4f); // 0.5 x 0.8, the disabled one skipped
    EXPECT_EQ(weights[1], 0.25f);
    EXPECT_EQ(weights[2], -1.0f);
    EXPECT_EQ(prepared.load(), 5); // every selector, enabled or not
}

TEST(FlattenForRender, FullCompoundsOpenUp)
{
    struct Case
    {
        float amount;
        bool enabled;
        bool selectorBefore;
        bool flattened;
    };
    // Only a compound that is enabled, at Amount 1 and not behind a selector is opened. Behind a
    // selector it has to stay one entry: once opened, the mask would stand before its first sub
    // filter and miss the others.
    const Case cases[] = {
        {1.0f, true, false, true},
        {0.5f, true, false, false},
        {1.0f, false, false, false},
        {1.0f, true, true, false},
    };
    for (const Case& c : cases) {
        FilterProbe probe;
        CountingFilter before(&probe, 0), after(&probe, 0);
        ConstantMask mask(0.5f);
        auto* compound = new ImageModCompound("Compound Filter");
        auto* inner = new ImageModCompound("Inner");
        inner->insertSubFilter(new CountingFilter(&probe, 1), -1);
        // An index of -1 appends, so the compound holds a filter, the nested compound and a
        // selector in that order.
        compound->insertSubFilter(new CountingFilter(&probe, 2), -1);
        compound->insertSubFilter(inner, -1);
        compound->insertSubFilter(new ConstantMask(0.5f), -1);
        compound->variableAt(0)->floatData()->value = c.amount;
        compound->enabled = c.enabled;
        std::unique_ptr<ImageModCompound> owner(compound);
        GrowArray<ImageMod*> list;
        list.append(c.selectorBefore ? static_cast<ImageMod*>(&mask) : &before);
        list.append(compound);
        list.append(&after);
        GrowArray<ImageMod*> flat;
        flattenForRender(list, flat);
        if (c.flattened) {
            // The nested compound at full Amount opens up too; the trailing selector
            // now stands directly before the filter after the compound.
            ASSERT_EQ(flat.count, 5);
            // The flat list holds the sub filters themselves and not clones, so it can be used
            // only as long as the compound lives.
            EXPECT_EQ(flat[1], compound->subFilters[0]);
            EXPECT_EQ(flat[2], inner->subFilters[0]);
            EXPECT_EQ(selectorsBefore(flat, 4).count, 1);
        } else {
            ASSERT_EQ(flat.count, 3) << c.amount;
            EXPECT_EQ(flat[1], compound);
        }
    }
}

TEST(FilterStackLists, StageSortIsStableAndAnalysisNeedIsAnyFilter)
{
    FilterProbe probe;
    CountingFilter a(&probe, 1), b(&probe, 2);
    CountingBorder border(&probe, 3);
    // Its earlier stage is the only thing that sets it apart, so its place in the sorted list can
    // come from nothing else.
    class Crop : public CountingFilter
    {
    public:
        explicit Crop(FilterProbe* p) : CountingFilter(p, 0, "Crop") {}
        int stage() const override { return kStageCrop; }
    } crop(&probe);
    // Put out of order on purpose. The crop moves to the front and the border to the end, while a
    // and b share a stage and must keep their order.
    GrowArray<ImageMod*> list{&a, &border, &crop, &b};
    const GrowArray<ImageMod*> sorted = sortFiltersByStage(list);
    ASSERT_EQ(sorted.count, 4);
    EXPECT_EQ(sorted[0], &crop);
    EXPECT_EQ(sorted[1], &a);
    EXPECT_EQ(sorted[2], &b);
    EXPECT_EQ(sorted[3], &border);

    EXPECT_FALSE(anyNeedsAnalysisImage(list));
    AnalysisProbe::Seen seen;
    AnalysisProbe analysis(&seen);
    // A disabled filter still counts for the analysis need, so the answer doesn't change when a
    // filter is switched on or off.
    analysis.enabled = false;
    list.append(&analysis);
    EXPECT_TRUE(anyNeedsAnalysisImage(list));
}

// A target that the cache overwrites is not filled first; the selectors before the cache
// point still see the source's pixels, and the filter after it the cached state.
TEST(ProcessedImageState, SelectorsBeforeTheCachePointSeeTheSourceWhenTheTargetIsReused)
{
    class PixelNote : public ImageModSelector
    {
    public:
        explicit PixelNote(std::vector<float>* notes) : ImageModSelector(GrowString("Pixel Note"), GrowString("")), seen(notes) {}
        ImageMod* clone() const override { return new PixelNote(seen); }
        // Notes one fixed sample, which is enough to tell which state of the image the renderer
        // showed this selector.
        void prepareMask(const FloatImage& image, const FilterRenderContext&) override { seen->push_back(image.buffer[5]); }
        std::vector<float>* seen;
    };
    std::vector<float> seen;
    Stack stack;
    stack.add(10.0f);
    stack.own(new PixelNote(&seen));
    stack.add(20.0f);
    stack.add(30.0f);
    CountingFilter* last = stack.add(1.0f);
    const FloatImage source = picture(6, 5);
    FloatImage input = source;
    FloatImage target;
    ProcessedImageState state(true, 256);
    for (float amount : {1.0f, 2.0f, 3.0f, 4.0f}) {
        last->setAmount(amount);
        // The source holds values from 0 to 250, so -7 can only be a leftover. On the first turn
        // the target is still empty and the loop does nothing.
        for (std::size_t i = 0; i < target.sampleCount(); ++i)
            target.buffer[i] = -7.0f; // what an old render left behind
        state.start(stack.list, &input, &target, 0, nullptr);
        EXPECT_TRUE(identical(target, stack.direct(source))) << amount;
    }
    EXPECT_EQ(stack.runs(), (std::vector<int>{2, 2, 2, 4}));
    const float afterFirst = source.buffer[5] * 0.5f + 10.0f;
    // The first two renders run the first filter before the selector is prepared, so it sees
    // sample 5 halved plus 10. The last two skip that filter, and the selector is given the
    // source.
    EXPECT_EQ(seen, (std::vector<float>{afterFirst, afterFirst, source.buffer[5], source.buffer[5]}));
}

// The filter after a restored cache reads the cache and writes the target itself: the
// pixels, margins and scale are those of a render without a cache, also behind a mask
// that reads the pixels of the row it weighs, and for a filter that only has the copy.
TEST(ProcessedImageState, TheFilterAfterTheCacheReadsItAsARenderWithoutOneWould)
{
    struct Case
    {
        const char* name;
        bool masked;
        bool exposureLast;
        bool inPlace;
    };
    const Case cases[] = {
        {"exposure", false, true, false},
        {"exposure behind a luminance mask", true, true, false},
        {"exposure on the source itself", true, true, true},
        {"a filter with only the copy", true, false, false},
    };
    for (const Case& c : cases) {
        Stack stack;
        stack.own(new ImageModExposure(0.8f));
        stack.add(10.0f);
        if (c.masked)
            stack.own(new ImageModLuminanceSelector(Curve(GrowString(ImageModLuminanceSelector::kDefaultCurve))));
        // The counting filter gets no probe here, so runs() keeps a single entry, that of the
        // filter at amount 10, whichever case is running.
        ImageMod* last = c.exposureLast ? static_cast<ImageMod*>(new ImageModExposure(1.0f)) : new CountingFilter(nullptr, 1.0f);
        stack.own(last);
        FloatImage source = picture(9, 7, 4);
        // An unusual scale and margin, so that a result which took over only the pixels would be
        // noticed. identical doesn't compare these two.
        source.scale = 0.5f;
        source.marginLeft = 2;
        ProcessedImageState cached(true, 256), uncached(false, 256);
        FloatImage target(3, 2, 3); // another size, to be replaced
        for (float amount : {1.3f, 0.7f, 1.6f, 0.4f}) {
            last->variableAt(0)->ensureFloat()->value = amount;
            // Both copies are renewed for each amount, since a render in place overwrites its
            // input and the next one would start from changed pixels.
            FloatImage expected = source, input = source;
            uncached.start(stack.list, &expected, nullptr, 0, nullptr);
            FloatImage& result = c.inPlace ? input : target;
            cached.start(stack.list, &input, c.inPlace ? nullptr : &target, 0, nullptr);
            EXPECT_TRUE(identical(result, expected)) << c.name << " at " << amount;
            EXPECT_EQ(result.marginLeft, 2) << c.name;
            EXPECT_EQ(result.scale, 0.5f) << c.name;
        }
        // Four runs without the cache, two with it: the last two renders start from it.
        EXPECT_EQ(stack.runs(), std::vector<int>{6}) << c.name;
    }
}
