/*
 * Writes filters to documents, compares the exact text, reads it back, and feeds handmade
 * documents to the reader to pin down what it keeps, drops and reports. A Documents object
 * supplies the folder and the prototypes, a ReadFilters receives the filters and the status, and
 * describe() and shape() turn values and XML into short strings that tables of cases can list. The
 * check functions hold the assertions that must not depend on the decimal separator: they run once
 * as tests of their own or within the locale test, which repeats them with a decimal comma. The
 * later tests cover the rules for single settings, names defined inside a document, and the limits
 * on nesting, filter count, curve points and file size.
 */
#include "filters/engine/filterdocument.h"

#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemodcompound.h"
#include "platform/failurereason.h"
#include "platform/numbertext.h"
#include "utilities/xmlelement.h"

#include "tessavoy_std_core/testsupport.h"
#include "tessavoy_std_core/utilities/commalocale.h"
#include "everykindfilter.h"
#include "testfilters.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

// The filter of the documented example: an Amount and a three-point curve.
class ExposureCurveLike : public ImageMod
{
public:
    ExposureCurveLike()
        : ImageMod("Exposure Curve", "")
    {
        addVariable(ImageModVariable("Amount").setFloat(1.0f, 0.0f, 2.0f, true, true));
        ImageModVariable curve("Curve");
        curve.setCurve(Curve(GrowString("0 0.717105 0.367692 0.523026 1 0.5")));
        addVariable(curve);
    }
    // Returns the defaults, not this object's settings, so whatever a read filter holds beyond
    // them has come from the document.
    ImageMod* clone() const override { return new ExposureCurveLike(); }
};

// Filters read by a test, deleted with it.
struct ReadFilters
{
    GrowArray<ImageMod*> list;
    // No case expects -1, so a reader that forgot to set the status would be noticed.
    int status = -1;

    // Helpers take a ReadFilters by reference, because a copy would hold the same pointers and
    // delete them a second time.
    ~ReadFilters()
    {
        for (ImageMod* f : list)
            delete f;
    }
    ImageMod* operator[](int i) const { return list[i]; }
};

std::string text(const GrowString& s)
{
    return s.c_str();
}

// %g keeps six significant digits, which hides float noise: 0.3f is stored as about 0.30000001 and
// prints as 0.3. The expected strings use a decimal point in the comma locale too.
std::string number(float v)
{
    return formatC("%g", static_cast<double>(v));
}

std::string names(const GrowArray<ImageMod*>& list)
{
    std::string out;
    for (const ImageMod* f : list) {
        if (!out.empty())
            out += ",";
        out += f->name.c_str();
    }
    return out;
}

// tag:name(children), for comparing the shape of a written document.
std::string shape(const XmlElement& e)
{
    std::string out = text(e.tag);
    // An element without a name, such as the root, shows its tag alone.
    if (e.hasAttribute("name")) {
        out += ":";
        out += e.attribute("name").c_str();
    }
    for (int i = 0; i < e.children.count; ++i) {
        // The bracket opens before the first child and a space parts the others, giving for
        // example mod:Offset(var:Offset).
        out += i == 0 ? "(" : " ";
        out += shape(e.children[i]);
    }
    if (e.children.count > 0)
        out += ")";
    return out;
}

// A variable's value as one line, whatever its kind.
std::string describe(const ImageModVariable& v)
{
    std::string out;
    switch (v.typeId()) {
    case kVariableFloat:
        return number(v.floatValue());
    case kVariableColor: {
        const ColorRGBA c = v.colorValue();
        return number(c.r) + " " + number(c.g) + " " + number(c.b) + " " + number(c.a);
    }
    // Points are parted by a bar, so 0.1 0.2 0.3 0.4 becomes "0.1 0.2 | 0.3 0.4" and a dropped or
    // mispaired number is visible.
    case kVariablePixel:
        for (const CurvePoint& p : v.pixelData()->points) {
            if (!out.empty())
                out += " | ";
            out += number(p.x) + " " + number(p.y);
        }
        return out;
    // Each point ends with a space, also the last, so the identity curve gives "0 0 1 1 @180". The
    // 180 is the hue offset of a curve whose document names none.
    case kVariableCurve:
        for (const CurvePoint& p : v.curve()->points)
            out += number(p.x) + " " + number(p.y) + " ";
        return out + "@" + number(v.curve()->hueOffset);
    case kVariableChoice:
        return std::to_string(v.choiceIndex());
    case kVariableMultiChoice:
        // Indexes come in selection order, not sorted, so a reader that reordered them would be
        // caught.
        for (int i : v.multiChoiceSelection()) {
            if (!out.empty())
                out += " ";
            out += std::to_string(i);
        }
        return out;
    case kVariableButton:
        // The bar stays when there is no stored text: id 4 alone gives "4|".
        return std::to_string(v.buttonData()->id) + "|" + text(v.buttonData()->storedText);
    case kVariableFile:
        return text(v.filePath());
    case kVariableBoundary: {
        const float* r = v.boundaryData()->rect;
        return number(r[0]) + " " + number(r[1]) + " " + number(r[2]) + " " + number(r[3]);
    }
    case kVariableTag:
        return text(v.tagData()->text);
    default:
        return "?";
    }
}

// A plain filter counts 0 and a compound one more than its deepest sub filter, so a compound
// holding just an Offset has depth 1.
int compoundDepth(const ImageMod* f)
{
    const auto* c = dynamic_cast<const ImageModCompound*>(f);
    if (!c)
        return 0;
    int deepest = 0;
    for (const ImageMod* sub : c->subFilters)
        deepest = std::max(deepest, compoundDepth(sub));
    return deepest + 1;
}

// Counts a compound as well as everything inside it: a compound of two plain filters is 3. The
// limits on document size are checked against this number.
int totalFilters(const GrowArray<ImageMod*>& list)
{
    int n = 0;
    for (const ImageMod* f : list) {
        ++n;
        if (const auto* c = dynamic_cast<const ImageModCompound*>(f))
            n += totalFilters(c->subFilters);
    }
    return n;
}

// A folder of documents and the prototypes they are read with.
class Documents
{
public:
    Documents()
    {
        // The offset of 10 differs from the values the tests write for these two filters, so a
        // setting that was not read cannot pass for one that was.
        registry.add(new OffsetFilter(10.0f, "Offset"));
        registry.add(new OffsetFilter(10.0f, "Other"));
        registry.add(new EveryKindFilter());
        registry.add(new ExposureCurveLike());
    }

    GrowString path(const std::string& name) const { return folder.file(name).c_str(); }

    // The list is overwritten without deleting what it held, so every read needs a fresh
    // ReadFilters.
    void read(ReadFilters& out, const std::string& name) const
    {
        out.list = readFilterDocument(path(name), registry.prototypes(), &out.status);
    }
    // Reuses one file name, so each call replaces the document of the call before.
    void readText(ReadFilters& out, const std::string& document) const
    {
        writeFile(folder.file("read.tlf"), document);
        read(out, "read.tlf");
    }
    bool write(const GrowArray<ImageMod*>& filters, const std::string& name) const
    {
        return writeFilterDocument(filters, path(name));
    }

    TempFolder folder;
    FilterRegistry registry;
};

// The body brings its own indentation and line breaks. Version 4 is the one the writer puts out,
// and the tests pass "5" to stand for a later one.
std::string document(const std::string& body, const char* version = "4")
{
    return std::string("<filter version=\"") + version + "\">\n" + body + "</filter>\n";
}

// --- The checks that also run under a comma-decimal locale. ---

void checkEmptyListAndTheDocumentedExample()
{
    Documents docs;
    ASSERT_TRUE(docs.write({}, "empty.tlf"));
    EXPECT_EQ(readFile(docs.folder.file("empty.tlf")), "<filter version=\"4\"></filter>\n");
    ReadFilters empty;
    docs.read(empty, "empty.tlf");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.list.count, 0);

    ExposureCurveLike filter;
    // A version other than the default of 1, so that finding 2 after reading proves the attribute
    // was used.
    filter.version = 2;
    ASSERT_TRUE(docs.write({ &filter }, "example.tlf"));
    // Numbers are written with six decimals, and a curve keeps a space after its last number. The
    // match is exact, so either change to the writer fails here.
    EXPECT_EQ(readFile(docs.folder.file("example.tlf")),
        "<filter version=\"4\">\n"
        "  <mod name=\"Exposure Curve\" version=\"2\" enabled=\"1\">\n"
        "    <var name=\"Amount\" type=\"float\">1.000000</var>\n"
        "    <var name=\"Curve\" type=\"curve\">0.000000 0.717105 0.367692 0.523026 1.000000 0.500000 </var>\n"
        "  </mod>\n"
        "</filter>\n");
    ReadFilters back;
    docs.read(back, "example.tlf");
    EXPECT_EQ(back.status, 0);
    ASSERT_EQ(back.list.count, 1);
    // The returned list is sized to its content, with no spare room.
    EXPECT_EQ(back.list.capacity, 1);
    EXPECT_TRUE(back[0]->equals(filter));
    EXPECT_EQ(back[0]->version, 2);
}

void checkEveryKindRoundTrip()
{
    Documents docs;
    EveryKindFilter filter;
    // The settings below are moved off their defaults, because a value equal to the prototype's
    // would pass even if it were never read. Tag is left alone: its kind is written without
    // content.
    filter.enabled = false;
    filter.variableAt(EveryKindFilter::kAmount)->floatData()->value = 0.25f;
    Curve hue(GrowString("0 .25 .5 .75 1 .25"));
    // An offset that was set appears as a hueOffset attribute. Tone keeps the default, so its
    // element carries none and reads back as 180.
    hue.hueOffset = 90.0f;
    filter.variableAt(EveryKindFilter::kHue)->setCurve(hue);
    filter.variableAt(EveryKindFilter::kTone)->setCurve(Curve(GrowString("0 0 0.3 0.6 1 1")));
    filter.variableAt(EveryKindFilter::kTint)->setColor(12.5f, 64.0f, 128.25f, 200.0f);
    filter.variableAt(EveryKindFilter::kText)->buttonData()->id = 3;
    // The carriage return does not survive: the file holds a bare line feed, and so does the text
    // that is read back.
    filter.variableAt(EveryKindFilter::kText)->buttonData()->storedText = "line one\r\nline two";
    // Choices are stored by name, so index 2 is written as Vivid. That lets a document survive a
    // reordering of the names.
    filter.variableAt(EveryKindFilter::kMode)->choiceData()->selectedIndex = 2;
    // Deliberately not in index order: the file must list Blue before Red, and reading must
    // restore 2, 0.
    filter.variableAt(EveryKindFilter::kChannels)->multiChoiceData()->selectedIndices = { 2, 0 };
    // Contains the characters that XML text has to escape, next to a slash and a space that stay
    // as they are.
    filter.variableAt(EveryKindFilter::kImage)->setFile("/photos/my <best> & \"frame\".png");
    filter.variableAt(EveryKindFilter::kPoints)->pixelData()->points = { { 0.25f, 0.5f }, { 0.75f, 1.0f } };
    filter.variableAt(EveryKindFilter::kBox)->setBoundary(0.1f, 0.2f, 0.3f, 0.4f);
    filter.attributeNames.append("look");
    filter.attributeValues.append("warm");
    ASSERT_TRUE(docs.write({ &filter }, "kinds.tlf"));

    EXPECT_EQ(readFile(docs.folder.file("kinds.tlf")),
        "<filter version=\"4\">\n"
        "  <mod name=\"Every Kind\" version=\"1\" enabled=\"0\">\n"
        "    <var name=\"Amount\" type=\"float\">0.250000</var>\n"
        "    <var name=\"Hue\" type=\"curve\" hueOffset=\"90.000000\">"
        "0.000000 0.250000 0.500000 0.750000 1.000000 0.250000 </var>\n"
        "    <var name=\"Tone\" type=\"curve\">0.000000 0.000000 0.300000 0.600000 1.000000 1.000000 </var>\n"
        "    <var name=\"Tint\" type=\"color\">12.500000 64.000000 128.250000 200.000000</var>\n"
        "    <var name=\"Text\" type=\"button\">\n"
        "      <id>3</id>\n"
        "      <storedtext>line one\nline two</storedtext>\n"
        "    </var>\n"
        "    <var name=\"Mode\" type=\"choice\">Vivid</var>\n"
        "    <var name=\"Channels\" type=\"multichoice\">\n"
        "      <selection>Blue</selection>\n"
        "      <selection>Red</selection>\n"
        "    </var>\n"
        "    <var name=\"Image\" type=\"file\">/photos/my &lt;best&gt; &amp; &quot;frame&quot;.png</var>\n"
        "    <var name=\"Points\" type=\"pixelxy\">0.250000 0.500000 0.750000 1.000000</var>\n"
        "    <var name=\"Box\" type=\"boundary\">0.100000 0.200000 0.300000 0.400000</var>\n"
        "    <var name=\"Tag\" type=\"unknown\"></var>\n"
        "    <attr name=\"look\">warm</attr>\n"
        "  </mod>\n"
        "</filter>\n");

    ReadFilters back;
    docs.read(back, "kinds.tlf");
    EXPECT_EQ(back.status, 0);
    ASSERT_EQ(back.list.count, 1);
    // The cast succeeds only if the reader made the filter from the prototype of this class.
    const auto* read = dynamic_cast<const EveryKindFilter*>(back[0]);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->equals(filter)); // every value, hue offsets and the selection order included
    EXPECT_FALSE(read->enabled);
    EXPECT_EQ(describe(*read->variableAt(EveryKindFilter::kText)), "3|line one\nline two");
    EXPECT_EQ(describe(*read->variableAt(EveryKindFilter::kTone)), "0 0 0.3 0.6 1 1 @180");
    // The written text has no mark for cyclic curves, so this property has to come from the
    // filter's own variable and outlive the new points.
    EXPECT_TRUE(read->variableAt(EveryKindFilter::kHue)->curve()->cyclic);
    ASSERT_EQ(read->attributeNames.count, 1);
    EXPECT_EQ(text(read->attributeValues[0]), "warm");
    // Every setting but the button reports its change.
    EXPECT_EQ(read->changed, (std::vector<int> { 0, 1, 2, 3, 5, 6, 7, 8, 9, 10 }));
}

void checkStatuses()
{
    struct Case
    {
        const char* what;
        std::string document;
        // 0 means everything was read, 1 a later version whose known filters were still read, and
        // 2 that something was left out or the document could not be read.
        int status;
        const char* names;
    };
    // When both apply, 2 outranks 1, as the unknown filter in a version 5 document shows. The
    // version is cut to a whole number, so 4.9 still counts as 4, and a document without one is
    // taken as current. A known filter next to an unknown one is kept in its place in the order.
    const Case cases[] = {
        { "a later version", document("  <mod name=\"Offset\"></mod>\n  <mod name=\"Other\"></mod>\n", "5"), 1,
            "Offset,Other" },
        { "an unknown filter among three",
            document("  <mod name=\"Offset\"></mod>\n  <mod name=\"Lens Magic\"></mod>\n  <mod name=\"Other\"></mod>\n"),
            2, "Offset,Other" },
        { "an unknown filter in a later version", document("  <mod name=\"Nope\"></mod>\n", "5"), 2, "" },
        { "a version of 4.9 is 4", document("  <mod name=\"Other\"></mod>\n", "4.9"), 0, "Other" },
        { "no version", "<filter><mod name=\"Offset\"></mod></filter>", 0, "Offset" },
        { "carriage returns and line feeds",
            "<filter version=\"4\">\r\n  <mod name=\"Offset\">\r\n  </mod>\r\n  <mod name=\"Other\"></mod>\r\n</filter>\r\n", 0,
            "Offset,Other" },
        { "another root", "<preferences><mod name=\"Offset\"></mod></preferences>", 2, "" },
        { "an empty file", "", 2, "" },
        { "not XML", "just words", 2, "" },
    };
    Documents docs;
    for (const Case& c : cases) {
        ReadFilters read;
        docs.readText(read, c.document);
        EXPECT_EQ(read.status, c.status) << c.what;
        EXPECT_EQ(names(read.list), c.names) << c.what;
        // Holds for skipped filters too: three mods with one unknown give count 2 and capacity 2.
        EXPECT_EQ(read.list.capacity, read.list.count) << c.what;
    }
    ReadFilters missing;
    docs.read(missing, "no such file.tlf");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.list.count, 0);
}

// Fractions and a missing alpha together. A parser bound to a comma locale would stop at the point
// in 1.5 and yield 1, and the alpha left out has to become 255.
void checkColorAlpha()
{
    Documents docs;
    ReadFilters read;
    docs.readText(read, document("  <mod name=\"Every Kind\">\n    <var name=\"Tint\" type=\"color\">1.5 2 3</var>\n  </mod>\n"));
    ASSERT_EQ(read.list.count, 1);
    EXPECT_EQ(describe(*read[0]->variableAt(EveryKindFilter::kTint)), "1.5 2 3 255");
}

// A compound of two filters inside a compound, beside a plain filter.
void checkCompoundRoundTrip()
{
    Documents docs;
    ImageModCompound outer("Compound Filter");
    outer.variableAt(0)->floatData()->value = 0.5f;
    auto* inner = new ImageModCompound("Warm Look");
    // Position -1 appends: Other goes in second and is later found at subFilters[1].
    inner->insertSubFilter(new OffsetFilter(5.0f, "Offset"), -1);
    inner->insertSubFilter(new OffsetFilter(7.0f, "Other"), -1);
    // Stored on the mod element, so it must reach the compound even though the sub filters come
    // from the submod.
    inner->enabled = false;
    outer.insertSubFilter(inner, -1);
    outer.insertSubFilter(new OffsetFilter(-3.0f, "Offset"), -1);
    ASSERT_TRUE(docs.write({ inner }, "pair.tlf"));
    ASSERT_TRUE(docs.write({ &outer }, "nested.tlf"));

    XmlElement written;
    written.loadChildren(docs.path("pair.tlf"));
    // A compound is written in two parts: a submod that holds the sub filters, then a mod of the
    // same name with the compound's own settings. The order matters, since a mod can only use a
    // submod that stands before it.
    EXPECT_EQ(shape(written.children[0]),
        "filter(submod:Warm Look(mod:Offset(var:Offset) mod:Other(var:Offset)) mod:Warm Look(var:Amount))");

    ReadFilters pair;
    docs.read(pair, "pair.tlf");
    EXPECT_EQ(pair.status, 0);
    ASSERT_EQ(pair.list.count, 1);
    const auto* compound = dynamic_cast<const ImageModCompound*>(pair[0]);
    ASSERT_NE(compound, nullptr);
    ASSERT_EQ(compound->subFilters.count, 2);
    EXPECT_EQ(compound->subFilters[1]->floatAt(0), 7.0f);
    EXPECT_FALSE(compound->enabled);
    EXPECT_TRUE(compound->equals(*inner));

    ReadFilters nested;
    docs.read(nested, "nested.tlf");
    EXPECT_EQ(nested.status, 0);
    // Just one filter comes back although the file also has submods, because a submod defines a
    // compound without adding it to the list.
    ASSERT_EQ(nested.list.count, 1);
    // Covers both levels at once, the disabled inner compound included.
    EXPECT_TRUE(nested[0]->equals(outer));
    EXPECT_EQ(nested[0]->floatAt(0), 0.5f);
}

void checkFileFilterNames()
{
    struct Case
    {
        const char* file;
        const char* name;
        int filters;
        int status;
    };
    // Only the last extension is removed and underscores become spaces, so v1.2_warm.tlf gives
    // "v1.2 warm". The extension may be in capitals. A .txt file is refused although the loop
    // writes a proper document into it, and the name is set even when nothing could be read.
    const Case cases[] = {
        { "my_best_look.tlf", "my best look", 1, 0 },
        { "LOOK.TLF", "LOOK", 1, 0 },
        { "v1.2_warm.tlf", "v1.2 warm", 1, 0 },
        { "notes.txt", "notes", 0, 2 },
        { "missing_file.tlf", "missing file", 0, 2 },
    };
    Documents docs;
    OffsetFilter offset(4.0f);
    for (const Case& c : cases) {
        if (std::string(c.file) != "missing_file.tlf") {
            ASSERT_TRUE(docs.write({ &offset }, c.file));
        }
        int status = -1;
        // Reads the file in the constructor. The name, title and path are checked for every case,
        // whether or not the read succeeded.
        ImageModCompound file(docs.path(c.file), docs.registry.prototypes(), &status);
        EXPECT_EQ(text(file.name), c.name) << c.file;
        EXPECT_EQ(text(file.title()), c.name) << c.file;
        EXPECT_EQ(text(file.filePath), text(docs.path(c.file))) << c.file;
        EXPECT_EQ(file.subFilters.count, c.filters) << c.file;
        EXPECT_EQ(status, c.status) << c.file;
        // A failed EXPECT above does not stop the test, so the index needs its own guard.
        if (file.subFilters.count == 1) {
            EXPECT_EQ(file.subFilters[0]->floatAt(0), 4.0f) << c.file;
        }
    }
    EXPECT_EQ(docs.registry.count(), 4); // the prototypes stay the registry's
}

} // namespace

// The checks are plain functions so that each can be a test here and also run again under the
// comma locale.
TEST(FilterDocument, WritesTheEmptyListAndTheDocumentedExample)
{
    checkEmptyListAndTheDocumentedExample();
}

TEST(FilterDocument, EveryKindOfSettingRoundTrips)
{
    checkEveryKindRoundTrip();
}

TEST(FilterDocument, StatusTellsWhatWasRead)
{
    checkStatuses();
}

TEST(FilterDocument, CompoundsAreWrittenAsSubmodAndModAndReadBackWhole)
{
    checkCompoundRoundTrip();
}

TEST(FilterDocument, FileFilterIsNamedAfterItsFile)
{
    checkFileFilterNames();
}

TEST(FilterDocument, HoldsUnderACommaLocale)
{
    CommaLocale locale;
    // Skipping leaves the test at once, so the checks below never run in the wrong locale and pass
    // without proving anything.
    if (!locale.active)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // A fatal assertion inside a check leaves that function alone, so the remaining checks still
    // run.
    checkEmptyListAndTheDocumentedExample();
    checkEveryKindRoundTrip();
    checkStatuses();
    checkColorAlpha();
    checkCompoundRoundTrip();
    checkFileFilterNames();
}

TEST(FilterDocument, ModAttributesGiveEnabledAndVersion)
{
    struct Case
    {
        const char* attributes;
        bool enabled;
        int version;
    };
    // Without attributes a filter is enabled and has version 1. Enabled is tested as a number
    // against zero, so 0.5 counts as on, while the version is cut toward zero, so 3.7 gives 3. A
    // value that is not a number becomes 0 and a huge one stops at INT_MAX, because converting
    // either straight to int is undefined in C++.
    const Case cases[] = {
        { "", true, 1 },
        { " enabled=\"0\"", false, 1 },
        { " enabled=\"0.5\"", true, 1 },
        { " enabled=\"1\" version=\"3.7\"", true, 3 },
        { " version=\"-2\"", true, -2 },
        { " version=\"1e99\"", true, INT_MAX }, // saturates instead of overflowing
        { " version=\"nan\"", true, 0 },
    };
    Documents docs;
    for (const Case& c : cases) {
        ReadFilters read;
        docs.readText(read, document(std::string("  <mod name=\"Offset\"") + c.attributes + "></mod>\n"));
        ASSERT_EQ(read.list.count, 1) << c.attributes;
        EXPECT_EQ(read[0]->enabled, c.enabled) << c.attributes;
        EXPECT_EQ(read[0]->version, c.version) << c.attributes;
    }
}

TEST(FilterDocument, SettingsAreReadByKind)
{
    struct Case
    {
        const char* what;
        const char* var;
        // The setting to inspect, which is not always the one in the document: the case of a
        // setting the filter lacks looks at Amount to see that it stayed at 0.5.
        int index;
        // What describe() must return after reading.
        const char* value;
        bool changed; // variableChanged was called for the setting
    };
    using F = EveryKindFilter;
    // Two groups of cases. If name and kind match, the change is reported even when the content is
    // short or unknown: two colour numbers keep the old colour, a fifth pixel number is dropped, a
    // short boundary is filled with zeros, and 2.5 is stored although Amount ranges from 0 to 1.
    // If the kind differs or the name is unknown, the setting keeps its value and nothing is
    // reported. Buttons are the exception, being read without a report. The cyclic hue curve gets
    // equal ends, 0.5 from 0.1 and 0.9.
    const Case cases[] = {
        { "three colour numbers", R"(<var name="Tint" type="color">1 2 3</var>)", F::kTint, "1 2 3 255", true },
        { "four colour numbers", R"(<var name="Tint" type="color">1 2 3 4 5</var>)", F::kTint, "1 2 3 4", true },
        { "two colour numbers", R"(<var name="Tint" type="color">1  2</var>)", F::kTint, "10 20 30 255", true },
        { "five pixel numbers", R"(<var name="Points" type="pixelxy">.1 .2 .3 .4 .5</var>)", F::kPoints,
            "0.1 0.2 | 0.3 0.4", true },
        { "one pixel number", R"(<var name="Points" type="pixelxy">.1</var>)", F::kPoints, "", true },
        { "a one-point curve", R"(<var name="Tone" type="curve">0.5 0.5 </var>)", F::kTone, "0 0 1 1 @180", true },
        { "a curve keeps its ends as stored", R"(<var name="Tone" type="curve">0.1 0.2 0.9 0.8 0.95</var>)",
            F::kTone, "0.1 0.2 0.9 0.8 @180", true },
        { "a hue curve stays cyclic", R"(<var name="Hue" type="curve" hueOffset="45">0 .1 1 .9 </var>)", F::kHue,
            "0 0.5 1 0.5 @45", true },
        { "a choice by an alternative name", R"(<var name="Mode" type="choice">Strong</var>)", F::kMode, "1", true },
        { "an alternative name past the shown names", R"(<var name="Mode" type="choice">Extra</var>)", F::kMode, "0",
            true },
        { "an unknown choice", R"(<var name="Mode" type="choice">Loud</var>)", F::kMode, "0", true },
        { "a multichoice with a repeated and an unknown name",
            R"(<var name="Channels" type="multichoice"><selection>Green</selection><selection>Purple</selection><selection>Green</selection></var>)",
            F::kChannels, "1", true },
        { "a button without stored text", R"(<var name="Text" type="button"><id>4</id></var>)", F::kText, "4|",
            false },
        { "a button with line breaks",
            "<var name=\"Text\" type=\"button\"><id>9.9</id><storedtext>a\r\nb\nc</storedtext></var>", F::kText,
            "9|a\nb\nc", false },
        { "a button without id", R"(<var name="Text" type="button"></var>)", F::kText, "0|", false },
        { "a short boundary", R"(<var name="Box" type="boundary">1 2</var>)", F::kBox, "1 2 0 0", true },
        { "a float outside its range", R"(<var name="Amount" type="float">2.5</var>)", F::kAmount, "2.5", true },
        { "an empty file", R"(<var name="Image" type="file"></var>)", F::kImage, "", true },
        { "an unknown kind", R"(<var name="Tag" type="unknown"></var>)", F::kTag, "Tag text", true },
        { "a float where the filter has a choice", R"(<var name="Mode" type="float">2</var>)", F::kMode, "0", false },
        { "a choice where the filter has a float", R"(<var name="Amount" type="choice">Hard</var>)", F::kAmount,
            "0.5", false },
        { "pixels where the filter has a colour", R"(<var name="Tint" type="pixelxy">1 2</var>)", F::kTint,
            "10 20 30 255", false },
        { "a setting the filter lacks", R"(<var name="Gamma" type="float">2</var>)", F::kAmount, "0.5", false },
    };
    Documents docs;
    for (const Case& c : cases) {
        ReadFilters read;
        docs.readText(read, document(std::string("  <mod name=\"Every Kind\">\n    ") + c.var + "\n  </mod>\n"));
        ASSERT_EQ(read.list.count, 1) << c.what;
        const auto* filter = static_cast<const EveryKindFilter*>(read[0]);
        EXPECT_EQ(describe(*filter->variableAt(c.index)), c.value) << c.what;
        // Compared with a fresh filter, so an element of another kind cannot replace the kind of
        // value a setting holds.
        EXPECT_EQ(filter->variableAt(c.index)->typeId(), EveryKindFilter().variableAt(c.index)->typeId()) << c.what;
        // The whole record is compared, which also catches a second report for the same setting or
        // a report for a different one.
        EXPECT_EQ(filter->changed, c.changed ? std::vector<int> { c.index } : std::vector<int>()) << c.what;
        // Trouble within a setting does not make a document incomplete; an unknown filter does.
        EXPECT_EQ(read.status, 0) << c.what;
    }
}

// Four elements leave three attributes. The second "a" overwrites the value at index 0 rather than
// moving to the end, and the element without a name is kept under an empty one.
TEST(FilterDocument, AttributesReplaceInPlaceOrAppend)
{
    Documents docs;
    ReadFilters read;
    docs.readText(read,
        document("  <mod name=\"Offset\">\n    <attr name=\"a\">1</attr>\n    <attr name=\"b\">2</attr>\n"
                 "    <attr name=\"a\">3</attr>\n    <attr>4</attr>\n  </mod>\n"));
    ASSERT_EQ(read.list.count, 1);
    const ImageMod& f = *read[0];
    ASSERT_EQ(f.attributeNames.count, 3);
    EXPECT_EQ(text(f.attributeNames[0]) + "=" + text(f.attributeValues[0]), "a=3");
    EXPECT_EQ(text(f.attributeNames[1]) + "=" + text(f.attributeValues[1]), "b=2");
    EXPECT_EQ(text(f.attributeNames[2]) + "=" + text(f.attributeValues[2]), "=4");
}

TEST(FilterDocument, DocumentCompoundsComeBeforeTheCallersPrototypes)
{
    Documents docs;
    ReadFilters read;
    // "Other" names a prototype too; after the submod it is the document's compound.
    docs.readText(read,
        document("  <mod name=\"Other\"></mod>\n"
                 "  <submod name=\"Other\">\n    <mod name=\"Offset\"><var name=\"Offset\" type=\"float\">2</var></mod>\n"
                 "    <mod name=\"Offset\"></mod>\n  </submod>\n"
                 "  <submod name=\"Other\">\n    <mod name=\"Offset\"><var name=\"Offset\" type=\"float\">6</var></mod>\n"
                 "  </submod>\n"
                 "  <mod name=\"Other\"><var name=\"Amount\" type=\"float\">0.25</var></mod>\n"
                 "  <mod name=\"Other\"></mod>\n"
                 "  <submod><mod name=\"Offset\"></mod></submod>\n"
                 "  <mod></mod>\n"));
    EXPECT_EQ(read.status, 0);
    // The list holds one filter for each of the four mod elements; the three submods add none
    // themselves.
    ASSERT_EQ(read.list.count, 4);
    // This mod stands before any submod, so the name still leads to the registered Offset class.
    EXPECT_EQ(read[0]->kind(), kKindPlain);
    for (int i = 1; i <= 2; ++i) {
        const auto* c = dynamic_cast<const ImageModCompound*>(read[i]);
        ASSERT_NE(c, nullptr) << i;
        ASSERT_EQ(c->subFilters.count, 1) << i; // the last submod of the name
        EXPECT_EQ(c->subFilters[0]->floatAt(0), 6.0f) << i;
    }
    // The two mods of one compound are separate copies: the 0.25 set on the first must not show in
    // the second, which keeps 1.
    EXPECT_EQ(read[1]->floatAt(0), 0.25f);
    EXPECT_EQ(read[2]->floatAt(0), 1.0f);
    EXPECT_EQ(text(read[3]->name), ""); // a nameless submod makes a nameless compound
    EXPECT_EQ(read[3]->kind(), kKindCompound);
}

// The document defines the compound it uses, yet with an empty prototype list the reader returns
// no filters and status 2.
TEST(FilterDocument, WithoutPrototypesNothingIsMade)
{
    ReadFilters read;
    const std::string doc = document("  <submod name=\"A\"></submod>\n  <mod name=\"A\"></mod>\n");
    read.list = readFilterDocumentText(doc.data(), doc.size(), GrowArray<ImageMod*>(), &read.status);
    EXPECT_EQ(read.status, 2);
    EXPECT_EQ(read.list.count, 0);
}

TEST(FilterDocument, NestingAndCopiesAreBounded)
{
    // levels nested submods "Level", each followed by its mod; the innermost holds an Offset.
    auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<submod name=\"Level\">";
            // Each level closes its submod and then uses it, so the mod lands inside the next
            // level out. Only the outermost mod is at the top, which gives a single filter whose
            // depth equals levels.
            close = "</submod><mod name=\"Level\"></mod>" + close;
        }
        return document(open + "<mod name=\"Offset\"></mod>" + close);
    };
    Documents docs;
    {
        ReadFilters read;
        docs.readText(read, nested(kMaxCompoundDepth));
        EXPECT_EQ(read.status, 0);
        ASSERT_EQ(read.list.count, 1);
        EXPECT_EQ(compoundDepth(read[0]), kMaxCompoundDepth);
    }
    {
        ReadFilters read;
        docs.readText(read, nested(kMaxCompoundDepth + 1));
        // One level too many costs that level, not the document: the filter is still returned at
        // the greatest depth allowed, and the status tells of the loss.
        EXPECT_EQ(read.status, 2);
        ASSERT_EQ(read.list.count, 1);
        EXPECT_EQ(compoundDepth(read[0]), kMaxCompoundDepth);
    }
    {
        // Each level holds two copies of the one before: 2^40 filters if nothing stopped it.
        std::string body = "<submod name=\"L0\"><mod name=\"Offset\"></mod><mod name=\"Offset\"></mod></submod>";
        // The text grows by one submod per step while the filters double: L0 unfolds to two
        // Offsets, L1 to four, L2 to eight.
        for (int i = 1; i <= 40; ++i) {
            const std::string before = "<mod name=\"L" + std::to_string(i - 1) + "\"></mod>";
            body += "<submod name=\"L" + std::to_string(i) + "\">" + before + before + "</submod>";
        }
        body += "<mod name=\"L40\"></mod><mod name=\"Other\"></mod>";
        ReadFilters read;
        docs.readText(read, document(body));
        EXPECT_EQ(read.status, 2);
        // Sub filters count as well; a limit on the top of the list alone would let this document
        // through.
        EXPECT_LE(totalFilters(read.list), kMaxDocumentFilters);
        // A caller may lower the bound; the same document then stops at it, and one
        // within it is read whole.
        const std::string text = document(body);
        // Even a bound of 0 is honoured, and must leave the list empty.
        for (const int bound : {0, 5, 64}) {
            ReadFilters low;
            low.list = readFilterDocumentText(text.data(), text.size(), docs.registry.prototypes(), &low.status, bound);
            EXPECT_EQ(low.status, 2) << bound;
            EXPECT_LE(totalFilters(low.list), bound);
        }
        const std::string three = document("<mod name=\"Offset\"></mod><mod name=\"Other\"></mod><mod name=\"Offset\"></mod>");
        ReadFilters within;
        // The bound is inclusive: three filters fit a limit of 3 and the status stays 0.
        within.list = readFilterDocumentText(three.data(), three.size(), docs.registry.prototypes(), &within.status, 3);
        EXPECT_EQ(within.status, 0);
        EXPECT_EQ(within.list.count, 3);
    }
    {
        // A caller may bound the points of all the curves read. A curve past what is
        // left keeps the filter's own (the identity) and makes the document incomplete;
        // a shorter one after it is still read.
        auto tone = [](int points) {
            // Every y is 0.5 so that a read curve can be told from the identity. The x values run
            // evenly from 0 to 1, so points must be at least 2 to avoid dividing by zero.
            std::string values;
            for (int i = 0; i < points; ++i)
                values += number(static_cast<float>(i) / static_cast<float>(points - 1)) + " 0.5 ";
            return "<mod name=\"Every Kind\"><var name=\"Tone\" type=\"curve\">" + values + "</var></mod>";
        };
        const std::string text = document(tone(3) + tone(5) + tone(2));
        // The curves need 3 + 5 + 2 = 10 points. With 9, the first two leave 1 and the last is
        // refused. With 7, the first leaves 4, the five-point curve is refused without using any
        // of them, and the last still fits. With 2, only the last fits.
        const struct
        {
            int bound;
            int status;
            std::vector<int> points; // of each filter's Tone; 0: not read
        } cases[] = {
            { INT_MAX, 0, { 3, 5, 2 } }, { 10, 0, { 3, 5, 2 } }, { 9, 2, { 3, 5, 0 } },
            { 7, 2, { 3, 0, 2 } },       { 2, 2, { 0, 0, 2 } }, { 0, 2, { 0, 0, 0 } },
        };
        for (const auto& c : cases) {
            ReadFilters read;
            // The filter limit is passed at its usual maximum, so only the point limit can take
            // effect.
            read.list = readFilterDocumentText(text.data(), text.size(), docs.registry.prototypes(), &read.status,
                                               kMaxDocumentFilters, c.bound);
            EXPECT_EQ(read.status, c.status) << c.bound;
            // A refused curve does not remove its filter, so all three are there to index.
            ASSERT_EQ(read.list.count, 3) << c.bound;
            for (int i = 0; i < 3; ++i) {
                const Curve& curve = *read[i]->variables[EveryKindFilter::kTone]->curve();
                // The identity starts at y 0 and the document's curves at 0.5, so the first point
                // tells which one is present.
                const bool wasRead = curve.points[0].y == 0.5f;
                EXPECT_EQ(wasRead ? curve.points.count : 0, c.points[i]) << c.bound << " filter " << i;
                if (!wasRead) {
                    EXPECT_EQ(curve.points.count, 2) << c.bound << " filter " << i;
                }
            }
        }
    }
}

TEST(FilterDocument, FailedWriteReportsFalse)
{
    Documents docs;
    OffsetFilter offset;
    // The parent folder does not exist. The writer has to report that and, as the next line
    // checks, must not create the folder itself.
    EXPECT_FALSE(docs.write({ &offset }, "no such folder/stack.tlf"));
    EXPECT_FALSE(std::filesystem::exists(docs.folder.file("no such folder")));
}

TEST(FilterDocument, HugeFilesAreRefusedUnread)
{
    Documents docs;
    const std::string big = docs.folder.file("big.tlf");
    writeFile(big, document("  <mod name=\"Offset\"></mod>\n"));
    // Extends the file to one byte past the limit without building that much text. The document at
    // its start stays readable, so a reader that ignored the size could still find the Offset.
    std::filesystem::resize_file(big, kMaxXmlFileBytes + 1);
    ReadFilters read;
    docs.read(read, "big.tlf");
    EXPECT_EQ(read.status, 2);
    EXPECT_EQ(read.list.count, 0);
    EXPECT_EQ(failureReason(), "the file is larger than 256 MB");

    // The reason belongs to that read alone.
    ReadFilters small;
    docs.readText(small, document("  <mod name=\"Missing\"></mod>\n"));
    // An unknown filter gives the same status as the refused file, so the empty reason is what
    // tells the two apart.
    EXPECT_EQ(small.status, 2);
    EXPECT_EQ(failureReason(), "");
}
