// A filter document holding the grain, discolour and light filters reads back as the
// filters written (the lens flare at version 1 with its handle in pixels), and the
// filters read render the same pixels.

#include "filters/effects/imagemodbokeh.h"
#include "filters/effects/imagemoddiscolor.h"
#include "filters/effects/imagemodlensflare.h"
#include "filters/effects/imagemodlightleak.h"
#include "filters/effects/imagemodnoise.h"
#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/filterregistry.h"

#include "effectstestsupport.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace effectstest;

namespace {

// Renders on a copy, so the same input can serve several filters and still be compared with the
// result afterwards. A filter that asks for an analysis picture gets it first, because what it
// learns there may steer the render; the bytes or floats of the input are sampled down into the
// same kind of float picture.
template <typename Image>
Image renderedAfterAnalysis(ImageMod& filter, const Image& image)
{
    if (filter.needsAnalysisImage()) {
        FloatImage analysis(32, 20, 3);
        if constexpr (std::is_same_v<Image, FloatImage>)
            analysis.sampleNearest(image);
        else
            analysis.sampleNearestFromBytes(image);
        // The callers pass 64 x 40 pictures, so 32 x 20 is half the size each way and the scale is
        // 64 / 32 = 40 / 20 = 2. Another picture size would need this number changed with it.
        analysis.scale = 2.0f;
        filter.processAnalysisFloat(analysis, nullptr);
    }
    Image copy = image;
    process(filter, copy, nullptr);
    return copy;
}

} // namespace

TEST(LightsDocument, ReadsBackEqualAndRendersTheSame)
{
    std::vector<std::unique_ptr<ImageMod>> written;
    written.push_back(std::make_unique<ImageModNoise>(70, 30, 5));
    // The second noise filter differs in version as well as settings, so the document has to keep
    // the version of each filter and not one per type.
    auto* oldNoise = new ImageModNoise(40, 10, 0);
    oldNoise->setVersion(1);
    written.emplace_back(oldNoise);
    written.push_back(std::make_unique<ImageModDiscolor>(0.7f, 12, ColorRGBA(30, 200, 250, 255), 1.2f, 0.4f));
    auto* leak = new ImageModLightleak();
    leak->variableAt(1)->floatData()->value = -1234.5f;
    written.emplace_back(leak);
    auto* flare = new ImageModLensFlare();
    flare->setVersion(1);
    flare->variableAt(0)->floatData()->value = 0.9f;
    flare->variableAt(1)->floatData()->value = 2.5f;
    flare->variableAt(2)->pixelData()->points[0] = CurvePoint{12, 9};
    flare->variableAt(3)->setColor(250, 120, 0, 255);
    written.emplace_back(flare);
    auto* bokeh = new ImageModBokeh();
    bokeh->variableAt(1)->floatData()->value = 0.8f;
    bokeh->variableAt(3)->choiceData()->selectedIndex = ImageModBokeh::kHighlights;
    bokeh->variableAt(4)->floatData()->value = 41.6f;
    written.emplace_back(bokeh);

    // The list only borrows the pointers; the filters stay owned by written, which must outlive
    // the write and the comparisons below.
    GrowArray<ImageMod*> list;
    for (const auto& f : written)
        list.append(f.get());
    testsupport::TempFolder folder;
    const GrowString path(folder.file("lights.tlf").c_str());
    ASSERT_TRUE(writeFilterDocument(list, path));

    FilterRegistry registry;
    fillFilterRegistry(registry);
    int status = -1;
    GrowArray<ImageMod*> read = readFilterDocument(path, registry.prototypes(), &status);
    // The reader hands over filters that the caller must delete. They are wrapped before the first
    // ASSERT, which returns from the test on failure and would otherwise leak them.
    std::vector<std::unique_ptr<ImageMod>> owned;
    for (ImageMod* filter : read)
        owned.emplace_back(filter);
    EXPECT_EQ(status, kDocumentRead);
    ASSERT_EQ(owned.size(), written.size());
    // Index 4 is the lens flare, counting the pushes above from 0, so inserting a filter before it
    // means moving this index.
    EXPECT_EQ(owned[4]->variableAt(2)->controlStyle, 14);

    const FloatImage floats = picture<FloatImage>(3, 64, 40);
    const ByteImage bytes = picture<ByteImage>(4, 64, 40);
    for (std::size_t i = 0; i < owned.size(); ++i) {
        ImageMod& source = *written[i];
        ImageMod& copy = *owned[i];
        EXPECT_TRUE(copy.equals(source)) << i;
        EXPECT_EQ(copy.version, source.version) << i;
        const FloatImage expected = renderedAfterAnalysis(source, floats);
        // Guards the comparison below: a filter that left the picture alone would match its copy
        // whatever settings had been lost.
        EXPECT_FALSE(identical(expected, floats)) << i;
        EXPECT_TRUE(identical(renderedAfterAnalysis(copy, floats), expected)) << i;
        EXPECT_TRUE(identical(renderedAfterAnalysis(copy, bytes), renderedAfterAnalysis(source, bytes))) << i;
    }
}
