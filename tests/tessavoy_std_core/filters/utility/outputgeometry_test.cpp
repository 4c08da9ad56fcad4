/*
 * Checks the arithmetic that turns a source size, a filter list and optional maxima into an output
 * size, a resample flag and a scale, then the drawing step that must arrive at the same numbers.
 * Small builders make crop and exact-size filters, and a list object takes them over for the
 * length of a test. The first two tests call computeOutputGeometry through that list; the others
 * run applyGeometryFilters and read back the destination and the RenderRegion. Only sizes,
 * margins, crops and scales are compared, so the pixels of the sources do not matter.
 */
#include "filters/utility/outputgeometry.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/engine/renderregion.h"
#include "filters/looks/imagemodborder.h"
#include "filters/utility/imagemodaspectratio.h"
#include "filters/utility/imagemodconstrainsize.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodexactsize.h"
#include "tessavoy_std_core/filters/engine/testfilters.h"
#include "utilities/floatimage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Starts with values no valid result has for sizes and scale, so an output that
// computeOutputGeometry leaves unwritten fails the comparison.
struct Geometry
{
    int width = -1;
    int height = -1;
    bool resample = false;
    float scale = -1.0f;
};

// Owns the filters of a list for one test.
struct FilterList : OwnedFilterList
{
    // Maxima of 0 set no limit: 4000 x 3000 with the defaults stays 4000 x 3000.
    Geometry compute(int w, int h, int maxW = 0, int maxH = 0) const
    {
        Geometry g;
        computeOutputGeometry(&g.width, &g.height, &g.resample, &g.scale, w, h, list, maxW, maxH);
        return g;
    }
};

// Returns a filter the caller must hand on, either to a FilterList or to a compound. The edges are
// fractions of the source, so left 0.25 on a width of 400 removes 100 pixels.
ImageModCrop* makeCrop(const char* aspect, float left = 0, float right = 0, float top = 0, float bottom = 0,
                       float straighten = 0)
{
    auto* crop = new ImageModCrop();
    crop->aspectVariable->ensureChoice()->selectedIndex = crop->aspect.presetNames.indexOf(GrowString(aspect));
    // Follows the order of the filter's variables, where straighten comes first, although it is
    // the last parameter here.
    const float values[5] = {straighten, left, right, top, bottom};
    for (int i = 0; i < 5; ++i)
        crop->variableAt(i)->ensureFloat()->value = values[i];
    return crop;
}

ImageModExactSize* makeExact(float w, float h)
{
    auto* size = new ImageModExactSize();
    size->variableAt(0)->ensureFloat()->value = w;
    size->variableAt(1)->ensureFloat()->value = h;
    return size;
}

// A border that frames the picture with 10 pixels on every side.
class FrameBorder : public ImageModBorder
{
public:
    FrameBorder()
        : ImageModBorder(GrowString("Frame Border"), GrowString(""))
    { }
    ImageMod* clone() const override { return new FrameBorder(); }
    void outputSize(float sw, float sh, const float* crop, float degrees, float& w, float& h) const override
    {
        // The base class sets w and h first; the frame is added to its result. The 20 is 10 for
        // each of two opposite sides and must stay in step with the margins set in fitImageFloat.
        ImageModBorder::outputSize(sw, sh, crop, degrees, w, h);
        w += 20.0f;
        h += 20.0f;
    }
    FloatImage* fitImageFloat(const FloatImage& source, FloatImage* destination, float w, float h, const float* crop,
                              float degrees, bool stretch) override
    {
        FloatImage* d = ImageModBorder::fitImageFloat(source, destination, w, h, crop, degrees, stretch);
        // The margins travel on the image: applyGeometryFilters is expected to report them as the
        // frame widths of the region.
        d->marginLeft = d->marginRight = d->marginTop = d->marginBottom = 10;
        return d;
    }
};

TEST(ComputeOutputGeometryTest, WorkedGeometries)
{
    struct Case {
        const char* what;
        // Builds the filters only when its row runs, so each row gets a fresh list that owns them.
        std::function<void(FilterList&)> build;
        int w, h, maxW, maxH;
        Geometry expected;
    };
    // The expected scale is source pixels per output pixel. 4000 x 3000 held to 1200 gives 4000 /
    // 1200 = 3.33 and a height of 3000 / 3.33 = 900. Maxima only shrink, while
    // ImageModConstrainSize also enlarges, giving a scale below 1. Straightening needs resampling
    // even at an unchanged size. For 16:9 the ratio turns with a portrait source: 4000 * 9 / 16 =
    // 2250.
    const Case cases[] = {
        {"nothing", [](FilterList&) {}, 4000, 3000, 0, 0, {4000, 3000, false, 1.0f}},
        {"disabled crop", [](FilterList& f) { f.add(makeCrop("Square", 0.2f, 0.2f, 0, 0, 5))->enabled = false; },
         4000, 3000, 0, 0, {4000, 3000, false, 1.0f}},
        {"straighten alone", [](FilterList& f) { f.add(makeCrop("None", 0, 0, 0, 0, 2)); }, 4000, 3000, 0, 0,
         {4000, 3000, true, 1.0f}},
        {"square crop", [](FilterList& f) { f.add(makeCrop("Square")); }, 4000, 3000, 0, 0, {3000, 3000, false, 1.0f}},
        {"16:9 on portrait", [](FilterList& f) { f.add(makeCrop("16:9")); }, 3000, 4000, 0, 0,
         {2250, 4000, false, 1.0f}},
        {"exact size from a crop", [](FilterList& f) {
             // The crop leaves 2000 x 1000, so the side ratios to 1000 x 1000 are 2 and 1; the
             // expected scale is the smaller one. The 99.9 x 10 row agrees: 500 / 99.9 against 50,
             // with the scale taken before the width is truncated to 99.
             f.add(makeCrop("None", 0.25f, 0.25f));
             f.add(makeExact(1000, 1000));
         },
         4000, 1000, 0, 0, {1000, 1000, true, 1.0f}},
        {"maxima, width first", [](FilterList&) {}, 400, 200, 100, 100, {100, 50, true, 4.0f}},
        {"height limit", [](FilterList&) {}, 200, 400, 100, 100, {50, 100, true, 4.0f}},
        {"limits never enlarge", [](FilterList&) {}, 40, 20, 100, 100, {40, 20, false, 1.0f}},
        {"fractions truncate", [](FilterList& f) { f.add(makeExact(99.9f, 10.0f)); }, 500, 500, 0, 0,
         {99, 10, true, 500.0f / 99.9f}},
        {"maximum size landscape", [](FilterList& f) { f.add(new ImageModConstrainSize(2)); }, 4000, 3000, 0, 0,
         {1200, 900, true, 4000.0f / 1200.0f}},
        {"maximum size enlarges", [](FilterList& f) { f.add(new ImageModConstrainSize(2)); }, 500, 400, 0, 0,
         {1200, 960, true, 500.0f / 1200.0f}},
        {"border frame", [](FilterList& f) { f.add(new FrameBorder()); }, 300, 200, 0, 0, {320, 220, false, 1.0f}},
        {"crop inside a compound", [](FilterList& f) {
             auto* group = f.add(new ImageModCompound("Group"));
             group->insertSubFilter(makeCrop("Square"), -1);
         },
         4000, 3000, 0, 0, {3000, 3000, false, 1.0f}},
    };
    for (const Case& c : cases) {
        FilterList filters;
        c.build(filters);
        const Geometry g = filters.compute(c.w, c.h, c.maxW, c.maxH);
        EXPECT_EQ(g.width, c.expected.width) << c.what;
        EXPECT_EQ(g.height, c.expected.height) << c.what;
        EXPECT_EQ(g.resample, c.expected.resample) << c.what;
        EXPECT_FLOAT_EQ(g.scale, c.expected.scale) << c.what;
    }
}

TEST(ComputeOutputGeometryTest, SizesStayPositive)
{
    FilterList filters;
    // Left and right together remove 1.3 of the width, and top and bottom twice the height, so the
    // plain arithmetic would go below zero.
    filters.add(makeCrop("None", 0.7f, 0.6f, 1.0f, 1.0f));
    Geometry g = filters.compute(100, 50);
    EXPECT_GE(g.width, 1);
    EXPECT_GE(g.height, 1);
    FilterList none;
    g = none.compute(0, 0);
    EXPECT_EQ(g.width, 1);
    EXPECT_EQ(g.height, 1);
    computeOutputGeometry(nullptr, nullptr, nullptr, nullptr, 10, 10, none.list, 5, 5); // every output optional
}

TEST(ApplyGeometryFiltersTest, DrawsAtTheComputedSizeAndFillsTheRegion)
{
    FloatImage source(400, 200, 3);
    source.clear();
    FilterList filters;
    filters.add(makeCrop("None", 0.25f));

    FloatImage destination;
    RenderRegion region;
    // A leftover value that the call must overwrite: the check below expects 0.
    region.offsetY = 7;
    applyGeometryFilters(source, destination, filters.list, 100, 100, false, &region);
    EXPECT_EQ(destination.width, 100);
    // The crop leaves 300 x 200. Fitting 300 into 100 gives scale 3, and 200 / 3 = 66.67 truncates
    // to 66.
    EXPECT_EQ(destination.height, 66);
    EXPECT_FLOAT_EQ(destination.scale, 3.0f);
    EXPECT_EQ(region.cropLeft, 33) << "400 / 3 * 0.25, truncated";
    EXPECT_EQ(region.cropRight, 0);
    EXPECT_EQ(region.fullWidth, 100);
    EXPECT_EQ(region.fullHeight, 66);
    EXPECT_EQ(region.offsetX, 0);
    EXPECT_EQ(region.offsetY, 0);
    EXPECT_FLOAT_EQ(region.scale, 3.0f);

    FloatImage exact;
    applyGeometryFilters(source, exact, filters.list, 100, 100, true, nullptr);
    EXPECT_EQ(exact.width, 100);
    // With exact set, both maxima become the size itself and the aspect ratio of 300 x 200 is
    // given up.
    EXPECT_EQ(exact.height, 100);
    FloatImage oneMaximum;
    applyGeometryFilters(source, oneMaximum, filters.list, 0, 100, true, nullptr);
    // A height of 100 alone gives scale 200 / 100 = 2, hence a width of 300 / 2 = 150.
    EXPECT_EQ(oneMaximum.width, 150) << "exact needs both maxima";
    EXPECT_EQ(oneMaximum.height, 100);
}

TEST(ApplyGeometryFiltersTest, WithoutABorderTheOutputHasNoFrame)
{
    // Neither the frame of a reused destination nor margins carried by the source may
    // reach the filters that follow as frame widths.
    FloatImage framedSource(300, 200, 3);
    framedSource.clear();
    framedSource.marginLeft = framedSource.marginTop = 4;
    FloatImage plainSource(300, 200, 3);
    plainSource.clear();
    struct Case {
        const char* what;
        const FloatImage* source;
        float cropLeft;
    };
    // The 0.25 crop narrows the output to 225, while the zero crops keep 300 x 200, so both a
    // changed and an unchanged size are covered.
    for (const Case c : {Case{"reused destination, resampled", &plainSource, 0.25f},
                         Case{"reused destination, same size", &plainSource, 0.0f},
                         Case{"source with margins, same size", &framedSource, 0.0f}}) {
        FilterList filters;
        filters.add(makeCrop("None", c.cropLeft));
        FloatImage destination(10, 10, 3);
        // Stale margins of 10 differ from the framed source's 4, so a failure shows which image
        // the frame came from.
        destination.marginLeft = destination.marginRight = destination.marginTop = destination.marginBottom = 10;
        RenderRegion region;
        applyGeometryFilters(*c.source, destination, filters.list, 0, 0, false, &region);
        EXPECT_EQ(destination.marginLeft, 0) << c.what;
        EXPECT_EQ(destination.marginRight, 0) << c.what;
        EXPECT_EQ(destination.marginTop, 0) << c.what;
        EXPECT_EQ(destination.marginBottom, 0) << c.what;
        EXPECT_EQ(region.frameLeft, 0) << c.what;
        EXPECT_EQ(region.frameTop, 0) << c.what;
        EXPECT_EQ(region.frameBottom, 0) << c.what;
    }
}

TEST(ApplyGeometryFiltersTest, BorderDrawsAndItsFrameReachesTheRegion)
{
    FloatImage source(300, 200, 3);
    source.clear();
    // Differs from 1 so that a source scale dropped on the way would show in both checks at the
    // end.
    source.scale = 2.0f;
    FilterList filters;
    filters.add(new FrameBorder());
    FloatImage destination;
    RenderRegion region;
    applyGeometryFilters(source, destination, filters.list, 0, 0, false, &region);
    EXPECT_EQ(destination.width, 320);
    EXPECT_EQ(destination.height, 220);
    EXPECT_EQ(region.frameLeft, 10);
    EXPECT_EQ(region.frameBottom, 10);
    EXPECT_FLOAT_EQ(region.scale, 2.0f) << "output scale 1 times the source's";
    EXPECT_FLOAT_EQ(destination.scale, 2.0f);
}

} // namespace
