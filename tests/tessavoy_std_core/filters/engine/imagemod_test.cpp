/*
 * Pins down what filters inherit from ImageMod: titles, typed reads of settings, remixing,
 * equality, copying and animation. Settings are addressed by their position in the variable list,
 * so the order in which the local filters add them in their constructors decides the expected
 * values. A full copy takes two steps: clone() gives a filter with constructor values, then
 * copySettingsFrom() brings the settings over. Random draws come from one generator per thread, so
 * the remix test seeds it before it predicts a value.
 */
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodvaranimator.h"
#include "platform/random.h"
#include "testfilters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::string text(const GrowString& s)
{
    return s.c_str();
}

// Built like a film look: an Amount and an unclamped "Variation" shown as "Remix".
class LookLikeFilter : public ImageMod
{
public:
    LookLikeFilter()
        : ImageMod("Look", "Look Title")
    {
        addVariable(ImageModVariable("Amount").setFloat(1.0f, 0.0f, 1.0f, true, true));
        // The range is 0 to 100, yet a remix stores values near 5000 here, which works only
        // because this variable is not clamped. The label goes on the pointer that addVariable()
        // returns, which is the stored variable.
        addVariable(ImageModVariable("Variation").setFloat(50.0f, 0.0f, 100.0f, false, false))->setLabel("Remix");
    }
    ImageMod* clone() const override { return new LookLikeFilter(); }
};

// Lists the variables of a member filter among its own, as the crop filter does.
class HostFilter : public ImageMod
{
public:
    OffsetFilter member;

    HostFilter()
        : ImageMod("Host", "")
    {
        addVariable(ImageModVariable("Own").setFloat(1.0f, 0.0f, 2.0f, true, true));
        // The list holds the member's own pointer, not a copy. C++ destroys members before the
        // base class, so the variable is already gone when ~ImageMod runs, and the base must
        // neither delete nor read a borrowed entry.
        borrowVariable(member.variableAt(0));
    }
    ImageMod* clone() const override { return new HostFilter(); }
};

TEST(FilterBase, TitleFollowsTheIdNameWhenEmpty)
{
    OffsetFilter f(1.0f, "Exposure");
    EXPECT_EQ(text(f.title()), "Exposure");
    f.setName("Gamma");
    EXPECT_EQ(text(f.name), "Gamma");
    EXPECT_EQ(text(f.title()), "Gamma");
    // A null name is stored as an empty string, so name can be read without a null test
    // afterwards.
    f.setName(nullptr);
    EXPECT_EQ(text(f.name), "");

    LookLikeFilter look;
    EXPECT_EQ(text(look.title()), "Look Title");
    EXPECT_TRUE(look.enabled);
    EXPECT_FALSE(look.pinned);
    EXPECT_EQ(look.version, 1);
    EXPECT_EQ(look.frameDuration(), 0.05f);
    EXPECT_EQ(look.kind(), kKindPlain);
    EXPECT_EQ(look.stage(), kStageAdjustments);
}

TEST(FilterBase, SettingsReadByPositionNeverFail)
{
    LookLikeFilter f;
    // The constructor fills positions 0 and 1, so the Choice lands at 2 and the colour at 3. Index
    // 4 is the first one past the end.
    ImageModVariable* choice = f.addVariable(ImageModVariable("Method"));
    choice->setChoice(GrowArray<GrowString> { GrowString("A"), GrowString("B") }, 1);
    f.addVariable(ImageModVariable("Tint"))->setColorValue(1, 2, 3, 4);

    EXPECT_EQ(f.floatAt(0), 1.0f);
    EXPECT_EQ(f.floatAt(2), 0.0f); // a Choice
    EXPECT_EQ(f.floatAt(-1), 0.0f); // no such variable
    EXPECT_EQ(f.floatAt(9), 0.0f);
    EXPECT_EQ(f.choiceAt(2), 1);
    EXPECT_EQ(f.choiceAt(0), 0);
    EXPECT_EQ(f.curveAt(0), nullptr);
    EXPECT_EQ(f.curveAt(7), nullptr);
    EXPECT_EQ(f.colorAt(3).b, 3.0f);
    // A colour read from a variable of another kind falls back to an opaque one: red 0 with alpha
    // 255.
    EXPECT_EQ(f.colorAt(0).a, 255.0f);
    EXPECT_EQ(f.colorAt(0).r, 0.0f);
    EXPECT_EQ(f.valueAt<ImageModVariableDataChoice>(2)->selectedIndex, 1);
    // The typed read checks the kind and gives null on a mismatch, so a caller has to test the
    // pointer before using it.
    EXPECT_EQ(f.valueAt<ImageModVariableDataFloat>(2), nullptr);
    EXPECT_EQ(f.variableAt(4), nullptr);
    EXPECT_EQ(f.firstVariable(), f.variableAt(0));

    EXPECT_EQ(f.variableNamed("Variation"), f.variableAt(1));
    EXPECT_EQ(f.variableNamed("Remix"), nullptr); // labels are not names
    EXPECT_EQ(f.amountVariable(), f.variableAt(0));
    // The amount is looked up by name at the time of the call, so a rename makes it disappear even
    // though the variable keeps its position and value.
    f.variableAt(0)->name = "Strength";
    EXPECT_EQ(f.amountVariable(), nullptr);
}

TEST(FilterBase, RemixDrawsFromTheThreadsGenerator)
{
    // Two draws are taken in advance to know what remix() will get; seeding again with 1 rewinds
    // the generator to the same sequence.
    seedRandom(1);
    const int r1 = nextRandom();
    const int r2 = nextRandom();
    seedRandom(1);
    LookLikeFilter f;
    f.remix();
    // The product and difference are worked out in double and narrowed once at the end. The
    // comparison is exact, so doing the steps in float could miss it by a rounding.
    EXPECT_EQ(f.floatAt(1), static_cast<float>(5000.0 - r1 * 0.01));
    EXPECT_EQ(f.floatAt(1), 4999.59f); // the first value after seed 1 is 41
    EXPECT_EQ(f.floatAt(0), 1.0f); // only "Variation" is remixed
    f.remix();
    EXPECT_EQ(f.floatAt(1), static_cast<float>(5000.0 - r2 * 0.01));

    // Whatever is drawn lands between 5000 - 32767 * 0.01 and 5000.
    for (unsigned seed : { 2u, 77u, 4242u, 99999u }) {
        // Several seeds with fifty draws each probe the range of results rather than one known
        // sequence.
        seedRandom(seed);
        for (int i = 0; i < 50; ++i) {
            f.remix();
            EXPECT_GE(f.floatAt(1), 4672.33f);
            EXPECT_LE(f.floatAt(1), 5000.0f);
        }
    }

    // A "Variation" of another kind becomes a Float; a filter without one is left as is.
    f.variableAt(1)->setChoice(GrowArray<GrowString> { GrowString("x") }, 0);
    // Seeded again so that the draw is the first one once more, and the expected value is the same
    // 4999.59 as above.
    seedRandom(1);
    f.remix();
    EXPECT_EQ(f.variableAt(1)->typeId(), kVariableFloat);
    EXPECT_EQ(f.floatAt(1), 4999.59f);

    OffsetFilter plain(3.0f);
    seedRandom(1);
    plain.remix();
    EXPECT_EQ(plain.floatAt(0), 3.0f);
    // The seed was set just before plain.remix(), so getting r1 now proves that the generator was
    // not advanced. A needless draw would shift the values of filters remixed later on the same
    // thread.
    EXPECT_EQ(nextRandom(), r1); // nothing was drawn
}

TEST(FilterBase, EqualsComparesIdentityAndSettingsNotLooks)
{
    struct Case
    {
        const char* what;
        std::function<void(ImageMod&)> change;
        bool equal;
    };
    // In the last column, true means that the change leaves the filters equal. Presentation and
    // selection fall in that group; pinned, version, enabled, the id name, the values and the
    // number of variables do not.
    const Case cases[] = {
        { "title", [](ImageMod& f) { f.displayTitle = "Other"; }, true },
        { "description", [](ImageMod& f) { f.setDescription("Other"); }, true },
        { "tags", [](ImageMod& f) { f.tags.append(kTagBorder); }, true },
        { "attributes", [](ImageMod& f) { f.attributeNames.append(GrowString("x")); }, true },
        { "variable style", [](ImageMod& f) { f.variableAt(0)->controlStyle = 3; }, true },
        { "selected", [](ImageMod& f) { f.selected = true; }, true },
        { "pinned", [](ImageMod& f) { f.pinned = true; }, false },
        { "version", [](ImageMod& f) { f.setVersion(2); }, false },
        { "enabled", [](ImageMod& f) { f.enabled = false; }, false },
        { "id name", [](ImageMod& f) { f.setNames("Other", "Look Title"); }, false },
        { "a value", [](ImageMod& f) { f.variableAt(1)->floatData()->value = 7.0f; }, false },
        { "one variable more", [](ImageMod& f) { f.addVariable(ImageModVariable("Extra")); }, false },
    };
    for (const Case& c : cases) {
        // Both filters are built anew for each case, so one change cannot hide or cause the result
        // of the next. The check before the change shows that any difference comes from it alone.
        LookLikeFilter original, changed;
        ASSERT_TRUE(changed.equals(original));
        c.change(changed);
        EXPECT_EQ(changed.equals(original), c.equal) << c.what;
        // Equality has to hold the same both ways round. The case with one variable more depends
        // on this: a comparison that walked only its own list would miss the surplus on the other
        // side.
        EXPECT_EQ(original.equals(changed), c.equal) << c.what << " (reversed)";
    }
}

TEST(FilterBase, CopySettingsMatchesVariablesByPosition)
{
    OffsetFilter source(42.0f, "Source");
    source.variableAt(0)->setLabel("Shift");
    source.displayTitle = "Shown";
    source.setDescription("desc");
    source.enabled = false;
    source.pinned = true;
    source.version = 3;
    source.selected = true;
    source.fromCatalogue = true;
    source.secondsPerFrame = 0.4f;
    source.tags.append(kTagCrop);
    source.attributeNames.append(GrowString("key"));
    source.attributeValues.append(GrowString("value"));

    LookLikeFilter target;
    // The target has three variables and the source one, so only position 0 has a counterpart.
    target.addVariable(ImageModVariable("Third"))->setButton(5);
    target.copySettingsFrom(source);

    // The first variable takes the source's whole setting, the others stay.
    EXPECT_EQ(text(target.variableAt(0)->name), "Offset");
    EXPECT_EQ(text(target.variableAt(0)->shownLabel()), "Shift");
    EXPECT_EQ(target.floatAt(0), 42.0f);
    // The value object is duplicated, not shared. With a shared one, a later edit of either filter
    // would show in the other.
    EXPECT_NE(target.variableAt(0)->value, source.variableAt(0)->value);
    EXPECT_EQ(text(target.variableAt(1)->name), "Variation");
    EXPECT_EQ(target.floatAt(1), 50.0f);
    EXPECT_EQ(target.variableAt(2)->buttonData()->id, 5);

    EXPECT_EQ(text(target.name), "Source");
    EXPECT_EQ(text(target.displayTitle), "Shown");
    EXPECT_EQ(text(target.description), "desc");
    EXPECT_FALSE(target.enabled);
    EXPECT_TRUE(target.pinned);
    EXPECT_EQ(target.version, 3);
    EXPECT_TRUE(target.selected);
    ASSERT_EQ(target.attributeValues.count, 1);
    EXPECT_EQ(text(target.attributeValues[0]), "value");
    // Never copied: they come from the filter's own constructor.
    EXPECT_FALSE(target.fromCatalogue);
    EXPECT_EQ(target.secondsPerFrame, 0.05f);
    EXPECT_EQ(target.tags.count, 0);

    // The other way round, the source's extra variables are left out.
    LookLikeFilter look;
    // Two variables are copied onto one: "Amount" takes the place of "Offset", and "Variation" has
    // nowhere to go, so the list does not grow.
    OffsetFilter small(1.0f);
    small.copySettingsFrom(look);
    EXPECT_EQ(small.variables.count, 1);
    EXPECT_EQ(text(small.variableAt(0)->name), "Amount");

    look.copySettingsFrom(look); // a copy onto itself changes nothing
    EXPECT_EQ(look.floatAt(1), 50.0f);
}

TEST(FilterBase, CloneAndCopyGiveAnEqualFilter)
{
    LookLikeFilter f;
    f.variableAt(1)->floatData()->value = 12.5f;
    f.pinned = true;
    std::unique_ptr<ImageMod> copy(f.clone());
    // The clone starts with the constructor's 50 and is not pinned, while f has 12.5 and is. Code
    // that needs a true duplicate must call copySettingsFrom() as well.
    EXPECT_FALSE(copy->equals(f));
    copy->copySettingsFrom(f);
    EXPECT_TRUE(copy->equals(f));
}

TEST(FilterBase, AnimateToFrameRunsAnimatorsThenReportsEveryVariable)
{
    OffsetFilter f(0.0f);
    f.addVariable(ImageModVariable("Second"));
    f.addVariable(ImageModVariable("Third"));
    // Without any animator the filter still reports its variables, in list order, including the
    // two that were never given a value.
    f.animateToFrame(5);
    EXPECT_EQ(f.changedIndexes, (std::vector<int> { 0, 1, 2 }));
    EXPECT_FALSE(f.hasAnimators());

    f.changedIndexes.clear();
    f.addFloatAnimator(f.variableAt(0), "0 10", 1.0f); // 20 frames
    EXPECT_TRUE(f.hasAnimators());
    // A cycle of 20 frames runs from 0 to 19, so frame 19 is the last and gives exactly the end
    // keyframe, 10. The animator adds no second report for the variable it changed.
    f.animateToFrame(19);
    EXPECT_EQ(f.floatAt(0), 10.0f);
    EXPECT_EQ(f.changedIndexes, (std::vector<int> { 0, 1, 2 }));
}

TEST(FilterBase, AnimatorBuildersCountFramesInSinglePrecision)
{
    struct Case
    {
        float secondsPerFrame;
        float seconds;
        int frames;
    };
    // 3 / .05 is 59.99999... in double precision but rounds to 60 in single.
    const Case cases[] = { { 0.05f, 3.0f, 60 }, { 0.05f, 12.0f, 240 }, { 0.4f, 2.0f, 5 }, { 1.0f, 0.5f, 0 } };
    // The quotient is cut down to a whole number: 2 / 0.4 gives 5, and half a second at one second
    // per frame gives 0 frames.
    for (const Case& c : cases) {
        OffsetFilter f;
        f.secondsPerFrame = c.secondsPerFrame;
        auto* a = static_cast<ImageModVarAnimatorFloat*>(f.addFloatAnimator(f.variableAt(0), "1 2", c.seconds));
        EXPECT_EQ(a->cycleFrames, c.frames) << c.seconds;
        auto* color
            = static_cast<ImageModVarAnimatorColorHSVA*>(f.addColorAnimator(f.variableAt(0), "0 0 0 1", c.seconds));
        EXPECT_EQ(color->cycleFrames, c.frames) << c.seconds;
    }

    OffsetFilter f;
    // The strings are no numbers; for such a list the keyframes are the positions of the entries,
    // so "d" becomes 3.
    auto* values = static_cast<ImageModVarAnimatorFloat*>(f.addFloatAnimatorValues(f.variableAt(0),
        GrowArray<GrowString> { GrowString("a"), GrowString("b"), GrowString("c"), GrowString("d") }, 12.0f));
    EXPECT_EQ(values->cycleFrames, 240);
    ASSERT_EQ(values->keyframes.count, 4); // a Float variable: no repeated last keyframe
    EXPECT_EQ(values->keyframes[3], 3.0f);

    // Each curve point has its own duration, and thus its own cycle: 3 s makes 60 frames and 1.5 s
    // makes 30.
    auto* curve = static_cast<ImageModVarAnimatorCurve*>(f.addCurveAnimator(f.variableAt(0),
        GrowArray<GrowString> { GrowString("0 0 0 1"), GrowString(".5 .5 1 1") }, GrowArray<float> { 3.0f, 1.5f }));
    ASSERT_EQ(curve->pointCycleFrames.count, 2);
    EXPECT_EQ(curve->pointCycleFrames[0], 60);
    EXPECT_EQ(curve->pointCycleFrames[1], 30);
    // Both animators were added for the same variable, so adding one does not replace an earlier
    // one.
    EXPECT_EQ(f.animators.count, 2);
}

// The count the filters that build their own Float animators pass: the same seconds in
// double precision fall short of the builders' single-precision quotient at whole
// multiples of the frame duration (3 s: 59 here, 60 there; 3.2 s: 63 and 64).
TEST(FilterBase, ConstructorFrameCountsDivideInDoublePrecision)
{
    struct Case
    {
        float secondsPerFrame;
        double seconds;
        int frames;
    };
    // The float 0.05f is slightly larger than 0.05 once widened to double, so 100 s gives just
    // under 2000 and is cut to 1999. Between whole multiples nothing shifts: 4.431 s is about 88.6
    // frames, hence 88. Negative times give 0, and 1.0e12 s, which is far beyond an int, stops at
    // 2147483647 instead of overflowing.
    const Case cases[] = { { 0.05f, 3.0, 59 }, { 0.05f, 3.2, 63 }, { 0.05f, 4.431, 88 }, { 0.05f, 100.0, 1999 },
        { 0.4f, 2.348, 5 }, { 0.05f, 0.0, 0 }, { 0.05f, -2.0, 0 }, { 0.05f, 1.0e12, 2147483647 } };
    for (const Case& c : cases) {
        OffsetFilter f;
        f.secondsPerFrame = c.secondsPerFrame;
        EXPECT_EQ(f.framesInSeconds(c.seconds), c.frames) << c.seconds << " s at " << c.secondsPerFrame;
    }
    OffsetFilter f;
    auto* built = static_cast<ImageModVarAnimatorFloat*>(f.addFloatAnimator(f.variableAt(0), "1 2", 3.2f));
    EXPECT_EQ(built->cycleFrames, 64);
}

TEST(FilterBase, BorrowedVariablesStayWithTheirOwner)
{
    auto* host = new HostFilter();
    ASSERT_EQ(host->variables.count, 2);
    EXPECT_EQ(host->variableAt(1), host->member.variableAt(0));
    host->variableAt(1)->floatData()->value = 5.0f;
    EXPECT_EQ(host->member.floatAt(0), 5.0f);

    // Copying settings writes through to the member; deleting frees each variable once
    // (the sanitizer build catches a second delete).
    HostFilter other;
    other.variableAt(1)->floatData()->value = 8.0f;
    // The copy has to change the variable that the entry points to. If it put a new pointer in the
    // list, the member would keep its 5 and the host would show a setting that its member does not
    // use.
    host->copySettingsFrom(other);
    EXPECT_EQ(host->member.floatAt(0), 8.0f);
    delete host;
}

} // namespace
