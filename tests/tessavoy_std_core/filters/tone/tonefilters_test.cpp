// What the tone filters of the catalogue share: their identities and animators, their
// documents, and kernels that hold up under any settings a document can carry.

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemodvaranimator.h"

#include "tessavoy_std_core/filters/engine/testfilters.h"
#include "tessavoy_std_core/testsupport.h"
#include "tonetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace tonetest;

namespace {

// One row of the expectations table. The id is the registry key, and the title is checked apart
// from it because the two can differ: "Exposure Curve" is titled "Gamma Curve".
struct Identity
{
    const char* id;
    const char* title;
    const char* variables; // names joined by commas
    std::vector<int> cycles; // every animator's frames, a curve animator's per point
};

// The order of names and frames matters, as both are compared as whole sequences. An empty cycle
// list demands that the filter has no float animator and no curve point cycles. Animators of other
// kinds leave no trace in the list.
const Identity kFilters[] = {
    {"Contrast", "Contrast", "Amount,Center", {59, 90}},
    {"Saturation", "Saturation", "Amount", {59}},
    {"Tone Curve", "Tone Curve", "Amount,Curve,Method", {60, 54, 49, 20, 240}},
    {"Exposure Curve", "Gamma Curve", "Amount,Curve", {20, 54, 49, 20}},
    {"Advanced Contrast", "Advanced Contrast", "Amount,Center,Method", {59, 90, 240}},
    {"Shadows/Highlights", "Shadows/Highlights", "Shadows,Midtones,Highlights,Method", {59, 49, 70, 197}},
    {"Brightness", "Brightness", "Amount", {59}},
    {"Matte Adjustment", "Matte", "Amount,Shadow Bias", {59, 90}},
    {"RGB Curves", "R,G,B Curves", "Red,Green,Blue,RGB,Amount", {42, 54, 49, 49, 49, 41, 55, 44, 34}},
    {"Component Curve", "Component Curve", "Amount,Curve,Components", {20, 60, 20, 279}},
    {"Luminance Contrast", "Luminance Contrast", "Amount,Center", {59, 90}},
    {"RGB Curve", "RGB Curve", "Amount,Curve", {}},
    {"Curves", "Luminance Curve", "Amount,Curve", {}},
    {"Contrast Saturation", "Contrast", "Amount,Center", {}},
    {"Multi Tool", "Multi Tool", "Exposure,Contrast,Saturation", {64, 88, 101}},
    {"Highlights", "Highlights", "Amount", {59}},
    {"Shadows", "Shadows", "Amount", {59}},
    {"Auto Exposure", "Auto Exposure", "Amount,Method", {59}},
    {"Dynamics", "Dynamics", "Amount,Radius,Method", {59, 50, 80}},
    {"Lab Curves", "L,a,b Curves", "L,a,b,Amount", {}},
};

// Joins the names in the filter's own order, so a reordered variable fails the comparison just as
// a renamed one does.
std::string variableNames(const ImageMod& filter)
{
    std::string names;
    for (const ImageModVariable* v : filter.variables) {
        // The comma goes before each name but the first, which leaves none at the end and gives an
        // empty string for a filter without variables.
        if (!names.empty())
            names += ',';
        names += v->name.c_str();
    }
    return names;
}

// Flattens the animators into one list: a float animator adds one number, a curve animator one for
// each of its points. The boundaries between animators are lost, so only the sequence of numbers
// is compared.
std::vector<int> animatorCycles(const ImageMod& filter)
{
    std::vector<int> cycles;
    for (ImageModVarAnimator* a : filter.animators) {
        if (const auto* f = dynamic_cast<const ImageModVarAnimatorFloat*>(a))
            cycles.push_back(f->cycleFrames);
        if (const auto* c = dynamic_cast<const ImageModVarAnimatorCurve*>(a))
            for (int frames : c->pointCycleFrames)
                cycles.push_back(frames);
    }
    return cycles;
}

// Gives each test its own filled registry. Tests work on copies from make(), so changed settings
// do not reach the prototypes.
class ToneFilters : public ::testing::Test
{
protected:
    void SetUp() override { fillFilterRegistry(registry); }

    // A fresh filter of the id, as the document reader makes one.
    std::unique_ptr<ImageMod> make(const char* id) const
    {
        // The check cannot be a fatal one, because those may stand only in functions returning
        // void. A missing id is therefore reported here and returned as null, and callers must
        // assert on the result before using it.
        const ImageMod* prototype = registry.find(GrowString(id));
        EXPECT_NE(prototype, nullptr) << id;
        return prototype ? copyOf(*prototype) : nullptr;
    }

    FilterRegistry registry;
};

// Every setting away from its default, in values a document writes exactly.
void changeSettings(ImageMod& filter)
{
    // Values are written straight into the variables' data, so the filter has to be told of each
    // one through variableChanged before it is compared or rendered.
    for (int i = 0; i < filter.variables.count; ++i) {
        ImageModVariable* v = filter.variables[i];
        // Three eighths of the range has a short binary form: a range of 0 to 2 gives 0.75, which
        // survives being written as decimal text.
        if (ImageModVariableDataFloat* f = v->floatData())
            f->value = f->minimum + 0.375f * (f->maximum - f->minimum);
        if (ImageModVariableDataCurve* c = v->curveData())
            c->curve.setFromString(GrowString("0 .1 .4 .6 1 .95"));
        if (ImageModVariableDataChoice* choice = v->choiceData())
            choice->selectedIndex = choice->entryCount() - 1;
        filter.variableChanged(i);
    }
    // The loop above reaches variables only. The version is set separately, so these three filters
    // go through the document with version 1.
    if (filter.name == GrowString("Contrast") || filter.name == GrowString("Exposure Curve") ||
        filter.name == GrowString("Saturation"))
        filter.setVersion(1);
}

} // namespace

TEST_F(ToneFilters, IdentitiesAndAnimatorCycles)
{
    for (const Identity& expected : kFilters) {
        const std::unique_ptr<ImageMod> filter = make(expected.id);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->title(), GrowString(expected.title)) << expected.id;
        EXPECT_EQ(variableNames(*filter), expected.variables) << expected.id;
        EXPECT_EQ(animatorCycles(*filter), expected.cycles) << expected.id;
        EXPECT_GT(filter->description.length(), 1) << expected.id;
    }
}

// Writes one changed filter of each kind into a single document, reads it back and compares the
// pairs by position: first their settings and titles, then their renders.
TEST_F(ToneFilters, DocumentsReadBackThroughTheRegistry)
{
    testsupport::TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    OwnedFilterList written;
    for (const Identity& identity : kFilters) {
        std::unique_ptr<ImageMod> filter = make(identity.id);
        ASSERT_NE(filter, nullptr);
        changeSettings(*filter);
        // The unique_ptr must let go of the filter here, since the list keeps the pointer past
        // this pass of the loop.
        written.add(filter.release());
    }
    const std::string path = folder.file("tone.tlf");
    ASSERT_TRUE(writeFilterDocument(written.list, GrowString(path.c_str())));
    int status = -1;
    OwnedFilterList read;
    for (ImageMod* filter : readFilterDocument(GrowString(path.c_str()), registry.prototypes(), &status))
        read.add(filter);
    EXPECT_EQ(status, kDocumentRead);
    // Fatal, because the loop below uses one index for both lists and would run past the end of a
    // shorter one.
    ASSERT_EQ(read.list.count, written.list.count);
    GridMask grid;
    // The context refers to the mask, so the mask has to outlive every render made with it.
    const FilterRenderContext ctx = masked(&grid);
    for (int i = 0; i < read.list.count; ++i) {
        ImageMod& before = *written.list[i];
        ImageMod& after = *read.list[i];
        EXPECT_TRUE(after.equals(before)) << before.name.c_str();
        EXPECT_EQ(after.title(), before.title()) << before.name.c_str();
        for (int channels : {1, 3, 4}) {
            const FloatImage floats = picture<FloatImage>(channels);
            const FloatImage changed = rendered(before, floats, &ctx);
            // A visible change is demanded for three channels only. With one or four channels an
            // unchanged picture passes, and just the agreement of the two filters counts.
            EXPECT_FALSE(identical(changed, floats) && channels == 3) << before.name.c_str();
            EXPECT_TRUE(identical(rendered(after, floats, &ctx), changed)) << before.name.c_str() << " " << channels;
            const ByteImage bytes = picture<ByteImage>(channels);
            EXPECT_TRUE(identical(rendered(after, bytes), rendered(before, bytes)))
                << before.name.c_str() << " " << channels;
        }
    }
}

// Documents carry settings unclamped: no number (or curve point) makes a kernel crash,
// read past a pixel or convert a float out of range (the sanitizer build checks).
TEST_F(ToneFilters, AnySettingsAreSafeToRender)
{
    // Besides the non-finite values there are huge and slightly excessive ones. 1e9 still fits a
    // 32-bit integer, but scaled by 255 it becomes 2.55e11 and does not.
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -1e9f, 1e9f, -0.5f, 2.5f};
    GridMask grid;
    const FilterRenderContext ctx = masked(&grid);
    for (const Identity& identity : kFilters) {
        // Each value gets a new filter, so nothing derived from the previous value carries over.
        for (float value : hostile) {
            const std::unique_ptr<ImageMod> filter = make(identity.id);
            ASSERT_NE(filter, nullptr);
            for (int i = 0; i < filter->variables.count; ++i) {
                ImageModVariable* v = filter->variables[i];
                if (ImageModVariableDataFloat* f = v->floatData())
                    f->value = value;
                if (ImageModVariableDataCurve* c = v->curveData()) {
                    // The points are set directly, without going through the text form. A value of
                    // 2.5 gives heights 2.5, -2.5 and 2, all outside 0 to 1. smooth() has to
                    // follow, so that it works from these points.
                    c->curve.points = {CurvePoint{0.0f, value}, CurvePoint{0.5f, -value}, CurvePoint{1.0f, 2.0f}};
                    c->curve.smooth();
                }
                filter->variableChanged(i);
            }
            // Each channel count is rendered without a context and with a mask. The cast gives
            // both pointers one type, which the braced list needs. Pictures are made anew each
            // time because render changes them in place. No result is compared: finishing the loop
            // is the test.
            for (int channels : {1, 3, 4})
                for (const FilterRenderContext* c : {static_cast<const FilterRenderContext*>(nullptr), &ctx}) {
                    FloatImage floats = picture<FloatImage>(channels);
                    render(*filter, floats, c);
                    ByteImage bytes = picture<ByteImage>(channels);
                    render(*filter, bytes, c);
                }
        }
    }
}
