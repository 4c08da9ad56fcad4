// A filter document holding the effect filters reads back as the filters written, and
// the filters read render the same pixels.

#include "filters/effects/imagemodblur.h"
#include "filters/effects/imagemodgrainfast.h"
#include "filters/effects/imagemodradialblur.h"
#include "filters/effects/imagemodsharpen.h"
#include "filters/effects/imagemodvignette.h"
#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "platform/random.h"

#include "effectstestsupport.h"
#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace effectstest;

// Filters are written to a temporary folder, read back by way of the catalogue's prototypes, and
// compared in settings, version and rendered pixels. The list mixes filters set back to version 1
// with others left at their own version, so a version lost on the way would show up.
TEST(EffectsDocument, ReadsBackEqualAndRendersTheSame)
{
    std::vector<std::unique_ptr<ImageMod>> written;
    auto* vignette = new ImageModVignette(-0.4f, 70, 1.3f);
    vignette->centerVariable->pixelData()->points[0] = CurvePoint{12.5f, 30};
    written.emplace_back(vignette);
    auto* grain = new ImageModGrainFast();
    grain->setVersion(1);
    grain->variableAt(0)->floatData()->value = 80;
    written.emplace_back(grain);
    auto* grainV3 = new ImageModGrainFast();
    grainV3->variableAt(1)->floatData()->value = 90;
    written.emplace_back(grainV3);
    auto* sharpen = new ImageModSharpen();
    sharpen->setVersion(1);
    sharpen->variableAt(0)->floatData()->value = 35;
    written.emplace_back(sharpen);
    auto* blur = new ImageModRadialBlur(0.8f, 0.9f, 1);
    blur->centerVariable->pixelData()->points[0] = CurvePoint{40, 20};
    written.emplace_back(blur);
    written.emplace_back(new ImageModBlur(45, 70, 2));

    // Holds borrowed pointers in the order of writing; the vector above remains the owner and has
    // to outlive the list.
    GrowArray<ImageMod*> list;
    for (const auto& f : written)
        list.append(f.get());
    testsupport::TempFolder folder;
    const GrowString path(folder.file("effects.tlf").c_str());
    ASSERT_TRUE(writeFilterDocument(list, path));

    GrowArray<ImageMod*> prototypes = buildPhotographicFilterList();
    int status = -1;
    GrowArray<ImageMod*> read = readFilterDocument(path, prototypes, &status);
    EXPECT_EQ(status, kDocumentRead);
    ASSERT_EQ(read.count, list.count);
    for (int i = 0; i < read.count; ++i) {
        // Each filter read back belongs to the caller, as do the prototypes deleted at the end.
        std::unique_ptr<ImageMod> filter(read[i]);
        EXPECT_TRUE(filter->equals(*list[i])) << i;
        EXPECT_EQ(filter->version, list[i]->version) << i;
        EXPECT_EQ(filter->passCount(), list[i]->passCount()) << i;
        FloatImage mine = picture<FloatImage>(3, 64, 48);
        FloatImage theirs = picture<FloatImage>(3, 64, 48);
        // Seeding again before the second render gives both filters the same random sequence;
        // otherwise a filter that draws random numbers would differ from its own copy.
        seedRandom(11);
        list[i]->processFloat(mine, nullptr);
        seedRandom(11);
        filter->processFloat(theirs, nullptr);
        EXPECT_TRUE(identical(mine, theirs)) << i;
        // Guards against an empty success: two filters that both did nothing would also render
        // alike.
        EXPECT_FALSE(identical(mine, picture<FloatImage>(3, 64, 48))) << i;
    }
    for (ImageMod* p : prototypes)
        delete p;
}
