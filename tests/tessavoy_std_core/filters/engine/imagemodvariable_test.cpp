/*
 * Tests the settings of a filter: a named variable that owns one value object of some kind, such
 * as a number, a choice, a colour or a curve. Getters look at the kind first and give a neutral
 * answer for another one, the ensure functions replace a wrong kind with a default, and setters
 * build or update their own. Copies are deep, so a variable and its copy do not share a value.
 * Equality has two layers: the value objects compare what the user picked, and the variable adds
 * its texts and hints.
 */
#include "filters/engine/imagemodvariable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

GrowArray<GrowString> names(std::initializer_list<const char*> list)
{
    GrowArray<GrowString> out;
    for (const char* n : list)
        out.append(GrowString(n));
    return out;
}

ImageModVariable floatVariable(const char* name, float value, float lo, float hi)
{
    ImageModVariable v(name);
    v.setFloat(value, lo, hi, true, true);
    return v;
}

std::string text(const GrowString& s)
{
    return s.c_str();
}

TEST(VariableValues, KindsCompareOnlyWhatTheUserSet)
{
    struct Case
    {
        const char* what;
        // The factories return a new object on each call, and the loop takes ownership of it. They
        // return the base type, since the two sides of a case may be of different kinds.
        std::function<ImageModVariableData*()> a;
        std::function<ImageModVariableData*()> b;
        bool equal;
    };
    const Case cases[] = {
        { "floats with equal value, other ranges",
            [] {
                // Limits, clamping and tick divisions describe the control and do not count; the
                // value alone decides.
                auto* f = new ImageModVariableDataFloat(0.5f, 0.0f, 1.0f, true, true);
                f->tickDivisions = 4;
                return f;
            },
            [] { return new ImageModVariableDataFloat(0.5f, -10.0f, 10.0f, false, false); }, true },
        { "floats with other values", [] { return new ImageModVariableDataFloat(0.5f); },
            [] { return new ImageModVariableDataFloat(0.25f); }, false },
        { "buttons with the same id, other texts",
            [] {
                auto* b = new ImageModVariableDataButton(7);
                b->storedText = "first";
                return b;
            },
            [] {
                auto* b = new ImageModVariableDataButton(7);
                b->storedText = "second";
                return b;
            },
            true },
        { "buttons with other ids", [] { return new ImageModVariableDataButton(1); },
            [] { return new ImageModVariableDataButton(2); }, false },
        { "colours differing in alpha only", [] { return new ImageModVariableDataColor(1, 2, 3, 255); },
            [] { return new ImageModVariableDataColor(1, 2, 3, 254); }, false },
        { "choices with the same index, other names",
            [] {
                // The index is compared, not the name under it: here "b" and "y" count as equal.
                return new ImageModVariableDataChoice(names({ "a", "b" }), 1);
            },
            [] {
                return new ImageModVariableDataChoice(names({ "x", "y", "z" }), 1, 2);
            },
            true },
        { "choices with other indexes",
            [] {
                return new ImageModVariableDataChoice(names({ "a", "b" }), 0);
            },
            [] {
                return new ImageModVariableDataChoice(names({ "a", "b" }), 1);
            },
            false },
        { "multi choices with the selection in another order",
            [] {
                // The selection is compared entry by entry, so { 1, 2 } and { 2, 1 } differ
                // although they pick the same names.
                auto* m = new ImageModVariableDataMultiChoice();
                m->selectedIndices = GrowArray<int> { 1, 2 };
                return m;
            },
            [] {
                auto* m = new ImageModVariableDataMultiChoice();
                m->selectedIndices = GrowArray<int> { 2, 1 };
                return m;
            },
            false },
        { "multi choices with a longer selection",
            [] {
                // The first entry matches, so the counts have to be compared too, or the longer
                // selection would pass as equal.
                auto* m = new ImageModVariableDataMultiChoice();
                m->selectedIndices = GrowArray<int> { 1 };
                return m;
            },
            [] {
                auto* m = new ImageModVariableDataMultiChoice();
                m->selectedIndices = GrowArray<int> { 1, 2 };
                return m;
            },
            false },
        { "files with the same path, other types",
            [] {
                auto* f = new ImageModVariableDataFile();
                f->path = "/a.cube";
                f->fileTypes.append(GrowString("cube"));
                return f;
            },
            [] {
                auto* f = new ImageModVariableDataFile();
                f->path = "/a.cube";
                return f;
            },
            true },
        { "pixels with one point moved",
            [] {
                // Just the last coordinate differs, so a comparison that stops at the first point
                // or looks at x alone would miss it.
                auto* p = new ImageModVariableDataPixel();
                p->points = GrowArray<CurvePoint> { { 0.1f, 0.2f }, { 0.3f, 0.4f } };
                return p;
            },
            [] {
                auto* p = new ImageModVariableDataPixel();
                p->points = GrowArray<CurvePoint> { { 0.1f, 0.2f }, { 0.3f, 0.5f } };
                return p;
            },
            false },
        { "pixels with the same points, other flags",
            [] {
                auto* p = new ImageModVariableDataPixel();
                p->points = GrowArray<CurvePoint> { { 0.1f, 0.2f } };
                p->draggable = true;
                return p;
            },
            [] {
                auto* p = new ImageModVariableDataPixel();
                p->points = GrowArray<CurvePoint> { { 0.1f, 0.2f } };
                return p;
            },
            true },
        { "tags with other texts", [] { return new ImageModVariableDataTag("one"); },
            [] { return new ImageModVariableDataTag("two"); }, false },
        { "boundaries differing in the last value", [] { return new ImageModVariableDataBoundary(1, 2, 3, 4); },
            [] { return new ImageModVariableDataBoundary(1, 2, 3, 5); }, false },
        { "curves differing in hue offset only", [] { return new ImageModVariableDataCurve(); },
            [] {
                // The points stay the same, so the offset has to be compared by itself; 90 differs
                // from the value a new curve starts with.
                auto* c = new ImageModVariableDataCurve();
                c->curve.hueOffset = 90.0f;
                return c;
            },
            false },
        { "curves with other reference lines",
            [] { return new ImageModVariableDataCurve(Curve(GrowString("0 0 .5 .7 1 1"))); },
            [] {
                // The reference line is not part of the edited curve and is left out of the
                // comparison.
                auto* c = new ImageModVariableDataCurve(Curve(GrowString("0 0 .5 .7 1 1")));
                c->hasReferenceLine = true;
                c->referenceLine.append(CurvePoint { 0.5f, 0.5f });
                return c;
            },
            true },
        { "a float 0 and a tag", [] { return new ImageModVariableDataFloat(0.0f); },
            [] { return new ImageModVariableDataTag(""); }, false },
        { "a button 1 and a choice at index 1", [] { return new ImageModVariableDataButton(1); },
            [] {
                // Both sides hold the number 1, so the kind has to be checked before the contents.
                return new ImageModVariableDataChoice(names({ "a", "b" }), 1);
            },
            false },
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImageModVariableData> a(c.a()), b(c.b());
        EXPECT_EQ(a->equals(*b), c.equal) << c.what;
        // Equality of value objects must not depend on which side asks, unlike that of variables,
        // where a missing value is accepted from one side only.
        EXPECT_EQ(b->equals(*a), c.equal) << c.what << " (reversed)";
        std::unique_ptr<ImageModVariableData> copy(a->clone());
        EXPECT_EQ(copy->typeId(), a->typeId()) << c.what;
        // equals skips ranges and texts, so this cannot show whether they were cloned; the next
        // test looks at such fields one by one.
        EXPECT_TRUE(copy->equals(*a)) << c.what;
    }
}

TEST(VariableValues, CloneCopiesEveryFieldButTheSecondIndex)
{
    ImageModVariableDataChoice choice(names({ "Gaussian", "Box", "Circle" }), 2, 1);
    // A second list checks that every name list is copied, not just the one that is shown.
    choice.nameLists.append(names({ "gauss", "box", "circle" }));
    // Any value other than -1 will do, so that the reset in the clone shows.
    choice.secondIndex = 3;
    std::unique_ptr<ImageModVariableData> copy(choice.clone());
    auto* c = static_cast<ImageModVariableDataChoice*>(copy.get());
    EXPECT_EQ(c->secondIndex, -1);
    EXPECT_EQ(c->selectedIndex, 2);
    EXPECT_EQ(c->separatorIndex, 1);
    ASSERT_EQ(c->nameLists.count, 2);
    EXPECT_EQ(text(c->nameLists[1][2]), "circle");

    ImageModVariableDataFloat f(3.0f, -1.0f, 5.0f, false, true);
    // The constructor sets the slider and display ranges from the limits. One end of each is
    // changed here, so the clone must carry both the changed ends, 0.5 and 100, and the untouched
    // ones, 5 and -1.
    f.sliderMinimum = 0.5f;
    f.displayMaximum = 100.0f;
    f.useDisplayRange = true;
    f.tickDivisions = 4;
    std::unique_ptr<ImageModVariableData> fc(f.clone());
    auto* g = static_cast<ImageModVariableDataFloat*>(fc.get());
    EXPECT_EQ(g->value, 3.0f);
    EXPECT_EQ(g->minimum, -1.0f);
    EXPECT_EQ(g->maximum, 5.0f);
    EXPECT_FALSE(g->clampMinimum);
    EXPECT_TRUE(g->clampMaximum);
    EXPECT_EQ(g->sliderMinimum, 0.5f);
    EXPECT_EQ(g->sliderMaximum, 5.0f);
    EXPECT_EQ(g->displayMinimum, -1.0f);
    EXPECT_EQ(g->displayMaximum, 100.0f);
    EXPECT_TRUE(g->useDisplayRange);
    EXPECT_EQ(g->tickDivisions, 4);

    ImageModVariableDataButton b(4);
    b.storedText = "note";
    std::unique_ptr<ImageModVariableData> bc(b.clone());
    EXPECT_EQ(text(static_cast<ImageModVariableDataButton*>(bc.get())->storedText), "note");
}

TEST(Variable, NewVariableHasNoValueAndReadsAsNothing)
{
    ImageModVariable v("Amount");
    EXPECT_EQ(v.value, nullptr);
    // 16 is the style before a setter runs; setFloat, for one, turns it into 0.
    EXPECT_EQ(v.controlStyle, 16);
    EXPECT_TRUE(v.shownInPanel);
    EXPECT_EQ(v.floatValue(), 0.0f);
    EXPECT_EQ(v.curve(), nullptr);
    EXPECT_EQ(text(v.choiceText()), "");
    EXPECT_EQ(v.typeId(), 0);

    // Without a value it equals a variable of the same name whatever that one holds;
    // the other way round the missing value differs.
    const ImageModVariable withValue = floatVariable("Amount", 1.0f, 0.0f, 2.0f);
    EXPECT_TRUE(v.equals(withValue));
    EXPECT_FALSE(withValue.equals(v));
}

TEST(Variable, GettersOfTheWrongKindAnswerNothing)
{
    ImageModVariable choice("Method");
    choice.setChoice(names({ "Gaussian", "Box" }), 1);
    EXPECT_EQ(choice.floatValue(), 0.0f);
    EXPECT_EQ(choice.curve(), nullptr);
    EXPECT_EQ(choice.boundaryData(), nullptr);
    EXPECT_EQ(choice.buttonData(), nullptr);
    EXPECT_EQ(choice.multiChoiceSelection().count, 0);
    EXPECT_EQ(text(choice.filePath()), "");
    // The fallback colour is opaque black, with alpha 255 rather than 0.
    const ColorRGBA black = choice.colorValue();
    EXPECT_EQ(black.r, 0.0f);
    EXPECT_EQ(black.a, 255.0f);
    EXPECT_EQ(text(choice.choiceText()), "Box");
    EXPECT_EQ(text(choice.secondaryChoiceText()), "");

    const ImageModVariable f = floatVariable("Amount", 1.5f, 0.0f, 2.0f);
    // 0 is also a valid index, so this getter cannot tell a wrong kind from the first entry;
    // choiceData gives null instead.
    EXPECT_EQ(f.choiceIndex(), 0);
    EXPECT_EQ(text(f.choiceText()), "");
    EXPECT_EQ(f.choiceData(), nullptr);
    EXPECT_EQ(f.floatValue(), 1.5f);
}

TEST(Variable, ChoiceTextsOutsideTheListAreEmpty)
{
    struct Case
    {
        int selected;
        int second;
        const char* shown;
        const char* secondShown;
    };
    // The list has three names, so index 3 is the first one past its end. Indexes are not clamped
    // to the nearest name, and each of the two texts checks its own index: in the first case both
    // are valid and give "Red" and "Blue".
    const Case cases[] = {
        { 0, 2, "Red", "Blue" },
        { 3, -1, "", "" },
        { -1, 7, "", "" },
        { 2, 0, "Blue", "Red" },
    };
    for (const Case& c : cases) {
        ImageModVariable v("Colour");
        v.setChoice(names({ "Red", "Green", "Blue" }), c.selected);
        v.choiceData()->secondIndex = c.second;
        EXPECT_EQ(text(v.choiceText()), c.shown) << c.selected;
        EXPECT_EQ(text(v.secondaryChoiceText()), c.secondShown) << c.second;
    }
}

TEST(Variable, EnsureKeepsTheRightKindAndReplacesAnyOther)
{
    ImageModVariable v("Amount");
    v.setFloat(1.5f, 0.0f, 2.0f, true, false);
    // Set after setFloat, because setFloat writes the control style itself.
    v.controlStyle = 3;
    ImageModVariableDataFloat* f = v.ensureFloat();
    EXPECT_EQ(f->value, 1.5f);
    EXPECT_EQ(f->maximum, 2.0f);
    EXPECT_FALSE(f->clampMaximum);

    v.setChoice(names({ "a", "b" }), 1);
    // setChoice has replaced the value object, so f must be fetched again. The old range of 0 to 2
    // is gone, and the new Float starts at 0 with limits 0 and 1.
    f = v.ensureFloat();
    EXPECT_EQ(v.typeId(), kVariableFloat);
    EXPECT_EQ(f->value, 0.0f);
    EXPECT_EQ(f->minimum, 0.0f);
    EXPECT_EQ(f->maximum, 1.0f);
    EXPECT_TRUE(f->clampMinimum);
    EXPECT_TRUE(f->clampMaximum);
    EXPECT_EQ(f->sliderMaximum, 1.0f);
    EXPECT_EQ(f->displayMaximum, 1.0f);
    EXPECT_FALSE(f->useDisplayRange);
    EXPECT_EQ(f->tickDivisions, 10);
    EXPECT_EQ(v.controlStyle, 3); // left alone

    ImageModVariableDataChoice* c = v.ensureChoice();
    EXPECT_EQ(text(v.choiceText()), "Default");
    EXPECT_EQ(c->separatorIndex, -1);
    c->selectedIndex = 0;
    EXPECT_EQ(v.ensureChoice(), c);

    ImageModVariableDataMultiChoice* m = v.ensureMultiChoice();
    ASSERT_EQ(m->names.count, 1);
    EXPECT_EQ(text(m->names[0]), "Default");
    ASSERT_EQ(v.multiChoiceSelection().count, 1);
    EXPECT_EQ(v.multiChoiceSelection()[0], 0);

    ImageModVariableDataCurve* curve = v.ensureCurve();
    ASSERT_EQ(curve->curve.points.count, 2);
    EXPECT_EQ(curve->curve.points[1].x, 1.0f);
    EXPECT_EQ(curve->curve.hueOffset, 180.0f);
    // The table has its full size at once, so it can be indexed without calling smooth first.
    EXPECT_EQ(curve->curve.table.count, kCurveTableSize);
}

TEST(Variable, SettersBuildTheirKind)
{
    ImageModVariable v("Setting");
    v.setFloat(25.0f, 0.0f, 100.0f, true, true);
    EXPECT_EQ(v.controlStyle, 0);
    EXPECT_EQ(v.floatData()->sliderMaximum, 100.0f);
    // The display range changes how the number is shown; the stored value stays at 25 and is not
    // rescaled to 12.5.
    v.setDisplayRange(0.0f, 50.0f);
    EXPECT_TRUE(v.floatData()->useDisplayRange);
    EXPECT_EQ(v.floatData()->displayMaximum, 50.0f);
    EXPECT_EQ(v.floatValue(), 25.0f);

    // setColor keeps an existing colour object, setColorValue replaces it.
    v.setColor(10, 20, 30, 40);
    ImageModVariableDataColor* color = v.colorData();
    ASSERT_NE(color, nullptr);
    v.setColor(1, 2, 3, 4);
    EXPECT_EQ(v.colorData(), color);
    EXPECT_EQ(color->blue, 3.0f);
    v.setColorValue(5, 6, 7, 8);
    EXPECT_EQ(v.colorValue().a, 8.0f);

    v.setButton(12);
    EXPECT_EQ(v.buttonData()->id, 12);
    EXPECT_EQ(text(v.buttonData()->storedText), "");

    v.setFile("/photos/a.png");
    ImageModVariableDataFile* file = v.fileData();
    // The file type is added by hand and survives the next setFile, because an existing File
    // object is kept and just its path changes.
    file->fileTypes.append(GrowString("png"));
    v.setFile("/photos/b.png");
    EXPECT_EQ(v.fileData(), file);
    EXPECT_EQ(file->fileTypes.count, 1);
    EXPECT_EQ(text(v.filePath()), "/photos/b.png");

    v.setBoundary(0.05f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(v.boundaryData()->rect[3], 0.3f);

    v.setPixel(-1, 7, true, false);
    ASSERT_EQ(v.pixelData()->points.count, 1);
    EXPECT_EQ(v.pixelData()->points[0].y, 7.0f);
    EXPECT_TRUE(v.pixelData()->draggable);
    EXPECT_FALSE(v.pixelData()->allowOutside);

    // New names keep the selection as it was.
    v.setChoice(names({ "a", "b", "c" }), 2, 1);
    v.setChoiceNames(names({ "x", "y", "z" }));
    EXPECT_EQ(text(v.choiceText()), "z");
    EXPECT_EQ(v.choiceData()->separatorIndex, 1);
    EXPECT_EQ(v.choiceData()->nameLists.count, 1);
}

TEST(Variable, SetCurveKeepsTheVariablesOwnWrapRule)
{
    Curve cyclic(GrowString("0 .2 .5 .9 1 .6"));
    cyclic.cyclic = true;
    // The table is built with wrapping here, so that copying it unchanged into the variable would
    // show.
    cyclic.smooth();
    cyclic.hueOffset = 90.0f;

    ImageModVariable v("Curve");
    // Points and hue offset are taken over, the wrap rule is not, and the table is built again to
    // match the variable's own rule.
    v.setCurve(cyclic);
    Curve* own = v.curve();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->cyclic);
    EXPECT_EQ(own->hueOffset, 90.0f);
    ASSERT_EQ(own->points.count, 3);
    // The table is the one of the same points built without wrapping, not the copied one.
    Curve expected;
    expected.points = own->points;
    expected.smooth();
    ASSERT_EQ(own->table.count, kCurveTableSize);
    for (int i : { 0, 512, 1024, 2047 })
        EXPECT_EQ(own->table[i], expected.table[i]) << i;

    // A variable whose curve wraps takes a plain curve's points and wraps them.
    ImageModVariable hue("Hue");
    // The flag has to be set before setCurve, since that is when the table is built from it.
    hue.ensureCurve()->curve.cyclic = true;
    hue.setCurve(Curve(GrowString("0 .3 1 .7")));
    EXPECT_TRUE(hue.curve()->cyclic);
    EXPECT_FLOAT_EQ(hue.curve()->table[1000], 0.5f);
}

TEST(Variable, CopiesAreDeepAndMatchTheLabel)
{
    ImageModVariable source("Variation");
    source.setFloat(3.0f, 0.0f, 100.0f, false, false);
    source.setLabel("Remix");
    source.helpText = "help";
    source.hoverPreview = false;
    source.controlStyle = 1;
    source.shownInPanel = false;
    source.displayHints.append(GrowString("drawpointswithline"));

    ImageModVariable copy(source);
    // Label and value are owned pointers, so copying the addresses alone would make two variables
    // share, and later free, the same object.
    ASSERT_NE(copy.value, source.value);
    ASSERT_NE(copy.label, source.label);
    EXPECT_EQ(text(*copy.label), "Remix");
    EXPECT_EQ(copy.floatValue(), 3.0f);
    EXPECT_EQ(copy.controlStyle, 1);
    EXPECT_FALSE(copy.shownInPanel);
    EXPECT_TRUE(copy.equals(source));
    // The source moves on to 4, which also gives the later assignment a value different from the 3
    // held by the copy.
    source.floatData()->value = 4.0f;
    EXPECT_EQ(copy.floatValue(), 3.0f);

    // Assigning from a variable without label or value removes both.
    ImageModVariable bare("Bare");
    copy = bare;
    EXPECT_EQ(copy.label, nullptr);
    EXPECT_EQ(copy.value, nullptr);
    EXPECT_EQ(copy.displayHints.count, 0);

    // Assigning a variable to itself must not lose the value it holds.
    copy = source;
    const ImageModVariable& same = copy;
    // An assignment that frees its old value before cloning the other one would clone freed memory
    // here, because the reference names the same object as copy.
    copy = same;
    EXPECT_EQ(copy.floatValue(), 4.0f);
    EXPECT_EQ(text(*copy.label), "Remix");
}

TEST(Variable, EqualityLooksAtTextsHintsAndValueButNotStyle)
{
    // A label equal to the other's name passes the label test.
    ImageModVariable labelled("Remix");
    labelled.setLabel("Remix");
    const ImageModVariable named("Remix");
    // One side has a label and the other has none; the name stands in for the missing one in both
    // directions.
    EXPECT_TRUE(labelled.equals(named));
    EXPECT_TRUE(named.equals(labelled));

    struct Case
    {
        const char* what;
        // Each change runs on a fresh copy of the same variable, so the cases do not affect one
        // another.
        std::function<void(ImageModVariable&)> change;
        bool equal;
    };
    const Case cases[] = {
        { "control style", [](ImageModVariable& v) { v.controlStyle = 4; }, true },
        { "shown in panel", [](ImageModVariable& v) { v.shownInPanel = false; }, true },
        { "slider range", [](ImageModVariable& v) { v.floatData()->sliderMaximum = 9.0f; }, true },
        { "name", [](ImageModVariable& v) { v.name = "Other"; }, false },
        { "help text", [](ImageModVariable& v) { v.helpText = "?"; }, false },
        { "label", [](ImageModVariable& v) { v.setLabel("Shown"); }, false },
        { "hover preview", [](ImageModVariable& v) { v.hoverPreview = false; }, false },
        { "hint", [](ImageModVariable& v) { v.displayHints.append(GrowString("drawpointswithline")); }, false },
        { "value", [](ImageModVariable& v) { v.floatData()->value = 0.75f; }, false },
        { "kind", [](ImageModVariable& v) { v.setChoice(names({ "a" }), 0); }, false },
    };
    for (const Case& c : cases) {
        const ImageModVariable original = floatVariable("Amount", 0.5f, 0.0f, 1.0f);
        ImageModVariable changed = original;
        c.change(changed);
        // The changed variable asks, and it has a value in every case. The direction matters,
        // because a variable without a value would accept whatever the other one holds.
        EXPECT_EQ(changed.equals(original), c.equal) << c.what;
    }
}

} // namespace
