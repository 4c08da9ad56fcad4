// Render threads of several views run the light filters at once: the aperture pictures
// load once under their locks, the element passes nest inside each other's workers, and
// every result equals a render on one thread (8-bit exactly, float up to the order of
// the additions).

#include "filters/effects/imagemodbokeh.h"
#include "filters/effects/imagemodlensflare.h"

#include "effectstestsupport.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace effectstest;

namespace {

struct Renders
{
    std::vector<FloatImage> floats;
    std::vector<ByteImage> bytes;
};

// The flares at variations 0 (pictures) and 2 (discs), the lights at 0 and 3.
std::vector<std::unique_ptr<ImageMod>> lightFilters()
{
    std::vector<std::unique_ptr<ImageMod>> filters;
    for (const float variation : {0.0f, 2.0f}) {
        auto flare = std::make_unique<ImageModLensFlare>();
        flare->variableAt(0)->floatData()->value = 1.0f;
        flare->variableAt(1)->floatData()->value = variation;
        flare->variableAt(2)->pixelData()->points[0] = CurvePoint{0.1f, 0.2f};
        filters.push_back(std::move(flare));
    }
    for (const float variation : {0.0f, 3.0f}) {
        auto bokeh = std::make_unique<ImageModBokeh>();
        bokeh->variableAt(4)->floatData()->value = variation;
        bokeh->variableAt(3)->choiceData()->selectedIndex = ImageModBokeh::kWholeImage;
        filters.push_back(std::move(bokeh));
    }
    return filters;
}

// Each filter as the renderer runs it: a clone with the settings, the analysis pass on a
// small copy where it asks for one, then the picture.
Renders renderAll(const FloatImage& floats, const ByteImage& bytes)
{
    Renders out;
    for (const auto& prototype : lightFilters()) {
        std::unique_ptr<ImageMod> filter(prototype->clone());
        filter->copySettingsFrom(*prototype);
        if (filter->needsAnalysisImage()) {
            FloatImage analysis(60, 40, 3);
            analysis.sampleNearest(floats);
            analysis.scale = 4.0f;
            filter->processAnalysisFloat(analysis, nullptr);
        }
        out.floats.push_back(floats);
        filter->processFloat(out.floats.back(), nullptr);
        out.bytes.push_back(bytes);
        filter->processByte(out.bytes.back(), nullptr);
    }
    return out;
}

} // namespace

TEST(LightsThreads, EightRendersAtOnceEqualOneOnOneThread)
{
    const FloatImage floats = picture<FloatImage>(3, 240, 160);
    ByteImage bytes;
    bytes.assignFromFloat(floats);

    std::vector<Renders> results(8);
    std::vector<std::thread> threads;
    for (Renders& r : results)
        threads.emplace_back([&] { r = renderAll(floats, bytes); });
    for (std::thread& t : threads)
        t.join();

    Renders serial;
    tbb::task_arena(1).execute([&] { serial = renderAll(floats, bytes); });
    for (std::size_t f = 0; f < serial.floats.size(); ++f)
        EXPECT_FALSE(identical(serial.bytes[f], bytes)) << f;
    for (const Renders& r : results) {
        ASSERT_EQ(r.floats.size(), serial.floats.size());
        for (std::size_t f = 0; f < serial.floats.size(); ++f) {
            EXPECT_TRUE(identical(r.bytes[f], serial.bytes[f])) << f;
            const FloatImage& a = r.floats[f];
            const FloatImage& b = serial.floats[f];
            ASSERT_EQ(a.sampleCount(), b.sampleCount());
            float worst = 0.0f;
            for (std::size_t i = 0; i < a.sampleCount(); ++i)
                worst = std::max(worst, std::fabs(a.buffer[i] - b.buffer[i]));
            EXPECT_LE(worst, 0.001f) << f;
        }
    }
}
