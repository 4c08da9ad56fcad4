/*
 * Checks how filter stacks travel to and from disk: as documents, as .cube colour tables, as
 * presets and as plugin replies. Most tests write a file into a temporary folder, read it back
 * through the registry's prototypes and compare names, status codes or table entries. The later
 * tests look at the rule behind the tables: a filter that declares itself a colour map must give
 * equal colours equal results wherever they lie, and what cannot promise this is left out of a
 * table. Filters are passed around as raw pointers, which the fixture collects and deletes after
 * each test.
 */
#include "filters/utility/filterfiles.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/filterrendercontext.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/engine/imagemodselector.h"
#include "filters/engine/renderregion.h"
#include "filters/looks/imagemodborderplain.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodaspectratio.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodlut3d.h"
#include "platform/failurereason.h"
#include "utilities/floatimage.h"

#include "tessavoy_std_core/testsupport.h"
#include "tessavoy_std_core/utilities/commalocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::writeFile;

// Holds what the tests share: a scratch folder, a filled registry and the list of filters to
// delete. A GrowArray of filters does not delete its elements, so each filter needs exactly one
// owner: this list, a unique_ptr, the stack or an explicit delete.
class FilterFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test writes files
        // relative to an empty path.
        ASSERT_FALSE(temp.path.empty());
        fillFilterRegistry(registry);
    }
    // Runs before the members are destroyed, so the registry still exists while the filters are
    // deleted.
    void TearDown() override
    {
        for (ImageMod* f : owned)
            delete f;
    }

    GrowString path(const char* name) const { return GrowString(temp.file(name).c_str()); }

    // The returned array is only a view: the filters are entered in the owned list, and callers
    // must not delete them.
    GrowArray<ImageMod*> read(const GrowString& file, int* status)
    {
        GrowArray<ImageMod*> filters = readFilterFile(file, registry.prototypes(), status);
        for (ImageMod* f : filters)
            owned.push_back(f);
        return filters;
    }

    // A stack out of order: output, adjustment, crop.
    GrowArray<ImageMod*> mixedStack()
    {
        // Each call makes three new filters and hands them to the fixture, so a test may call this
        // repeatedly without sharing state between stacks.
        GrowArray<ImageMod*> stack;
        for (ImageMod* f : std::initializer_list<ImageMod*>{new ImageModAspectRatio(), new ImageModExposure(1.5f),
                 new ImageModCrop()}) {
            owned.push_back(f);
            stack.append(f);
        }
        return stack;
    }

    // Copies the names into standard strings, so the result stays valid after the filters are
    // deleted and can be compared with a list in one check.
    static std::vector<std::string> names(const GrowArray<ImageMod*>& filters)
    {
        std::vector<std::string> out;
        for (const ImageMod* f : filters)
            out.push_back(f->name.c_str());
        return out;
    }

    testsupport::TempFolder temp;
    FilterRegistry registry;
    std::vector<ImageMod*> owned;
};

// The identity table at its smallest size, 2 x 2 x 2 = 8 entries. Red runs fastest, then green,
// then blue: entry 5 has red 1, green 0 and blue 1, and reads "1 0 1".
constexpr char kSmallCube[] = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

TEST_F(FilterFilesTest, DocumentsAndLutsLoad)
{
    // One compound takes the file's name.
    {
        // This compound lives on the stack and is lent to the array by address, so it must not
        // enter the owned list. It takes a copy of the exposure filter, which is why a temporary
        // will do.
        ImageModCompound look("Anything");
        look.addCopyOf(ImageModExposure(1.2f));
        GrowArray<ImageMod*> one;
        one.append(&look);
        ASSERT_TRUE(writeFilterDocument(one, path("Warm.tlf")));
        int status = -1;
        const GrowArray<ImageMod*> filters = read(path("Warm.tlf"), &status);
        EXPECT_EQ(status, kDocumentRead);
        // The count is asserted fatally before the first element is touched, here and in the
        // blocks below.
        ASSERT_EQ(filters.count, 1);
        EXPECT_EQ(filters[0]->kind(), kKindCompound);
        EXPECT_STREQ(filters[0]->name.c_str(), "Warm");
        EXPECT_STREQ(filters[0]->title().c_str(), "Warm");
    }
    // The extension in any case makes a LUT.
    writeFile(temp.file("a.CUBE"), kSmallCube);
    {
        int status = -1;
        const GrowArray<ImageMod*> filters = read(path("a.CUBE"), &status);
        EXPECT_EQ(status, kDocumentRead);
        ASSERT_EQ(filters.count, 1);
        auto* lut = dynamic_cast<ImageModLUT3D*>(filters[0]);
        ASSERT_NE(lut, nullptr);
        // A table of size 2 is held as two images.
        EXPECT_EQ(lut->table()->images.size(), 2u);
    }
    // A LUT that cannot be read is reported as a damaged document is, the filter given.
    writeFile(temp.file("bad.cube"), "LUT_3D_SIZE 2\n0 0 0\n");
    {
        // The header promises 8 entries and one follows, so the table is incomplete.
        int status = -1;
        const GrowArray<ImageMod*> filters = read(path("bad.cube"), &status);
        EXPECT_EQ(status, kDocumentIncomplete);
        ASSERT_EQ(filters.count, 1);
        EXPECT_NE(dynamic_cast<ImageModLUT3D*>(filters[0]), nullptr);
    }
}

TEST_F(FilterFilesTest, OnlyRegularFilesAreOpened)
{
    // Opening a FIFO would wait for a writer: these return at once.
    for (const char* name : {"pipe.tlf", "pipe.cube"}) {
        ASSERT_EQ(::mkfifo(temp.file(name).c_str(), 0600), 0);
        int status = -1;
        // Clears what an earlier step left behind; otherwise the first pass's reason could satisfy
        // the check in the second.
        clearFailureReason();
        const GrowArray<ImageMod*> filters = read(path(name), &status);
        EXPECT_EQ(status, kDocumentIncomplete) << name;
        EXPECT_EQ(filters.count, 0) << name;
        EXPECT_EQ(failureReason(), "not a regular file") << name;
        std::unique_ptr<ImageMod> preset(makePresetFilter(path(name), registry.prototypes()));
        ASSERT_NE(preset, nullptr);
        // The character after "pipe." tells the two kinds apart: 't' for the document, 'c' for the
        // table. The preset of an unreadable document is an empty compound, while that of an
        // unreadable table still holds its one LUT filter, although reading the same file directly
        // gave none.
        EXPECT_EQ(static_cast<ImageModCompound*>(preset.get())->subFilters.count, name[5] == 't' ? 0 : 1);
    }
}

TEST_F(FilterFilesTest, StacksAreWrittenInStageOrder)
{
    // The last argument chooses the form written: false for a document, true for a colour table.
    ASSERT_TRUE(writeFilterStack(mixedStack(), path("look.tlf"), false));
    int status = -1;
    EXPECT_EQ(names(read(path("look.tlf"), &status)),
        (std::vector<std::string>{"Crop", "Exposure", "Aspect Ratio"}));
    EXPECT_EQ(status, kDocumentRead);

    // An empty stack writes no document and keeps one already there.
    EXPECT_TRUE(writeFilterStack(GrowArray<ImageMod*>(), path("none.tlf"), false));
    EXPECT_FALSE(fs::exists(temp.file("none.tlf")));
    // The content is no valid document, so any rewriting would show. The same file serves again in
    // the failing writes below.
    writeFile(temp.file("kept.tlf"), "old");
    EXPECT_TRUE(writeFilterStack(GrowArray<ImageMod*>(), path("kept.tlf"), false));
    EXPECT_EQ(readFile(temp.file("kept.tlf")), "old");

    // A failed write keeps the file there and says why.
    writeFile(temp.file("kept.cube"), "old");
    for (const char* name : {"kept.tlf", "kept.cube"}) {
        // Caps file size at 64 bytes, too little for either form of this stack, so the write fails
        // partway. The limit ends with each pass of the loop.
        const testsupport::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.active);
        clearFailureReason();
        // The sixth character is 't' for the document and 'c' for the table, so each name is
        // written in its own form.
        EXPECT_FALSE(writeFilterStack(mixedStack(), path(name), name[5] == 'c')) << name;
        EXPECT_EQ(failureReason(), "File too large") << name;
        EXPECT_EQ(readFile(temp.file(name)), "old") << name;
    }
}

// Lines of the .cube that hold numbers, as floats.
std::vector<std::vector<float>> cubeEntries(const std::string& text)
{
    // Collects the numeric rows and passes over the rest: a line counts if it starts with a digit
    // or a minus sign, so a keyword such as LUT_3D_SIZE is skipped. A row with fewer than three
    // numbers keeps zeros in the places left.
    std::vector<std::vector<float>> entries;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        std::istringstream fields(line);
        // A new stream takes the global locale, in which a comma may be the decimal sign. The
        // classic locale makes "0.5" read as one half regardless.
        fields.imbue(std::locale::classic());
        std::vector<float> entry(3);
        fields >> entry[0] >> entry[1] >> entry[2];
        entries.push_back(entry);
    }
    return entries;
}

TEST_F(FilterFilesTest, EmptyStackExportsTheIdentityLutInAnyLocale)
{
    // Stays in force to the end of the test, so both tables below are written while the comma is
    // the decimal sign.
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_TRUE(writeFilterStack(GrowArray<ImageMod*>(), path("empty.cube"), true));
    const std::vector<std::vector<float>> entries = cubeEntries(readFile(temp.file("empty.cube")));
    // 33 steps for each of three channels make 33 x 33 x 33 = 35937 entries.
    ASSERT_EQ(entries.size(), 35937u);
    float worst = 0.0f;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Recovers the lattice point from the position, red fastest, with 1089 = 33 x 33. Entry
        // 1124 gives red 2, green 1 and blue 1, so the identity there is 0.0625, 0.03125, 0.03125.
        const float lattice[3] = {(i % 33) / 32.0f, (i / 33 % 33) / 32.0f, (i / 1089) / 32.0f};
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(entries[i][c] - lattice[c]));
    }
    // One check on the largest error stands for all entries; the tolerance leaves room for
    // rounding in the written decimals.
    EXPECT_LE(worst, 1e-3f);

    // A stack's LUT is its colour response: brighter, black kept.
    ASSERT_TRUE(writeFilterStack(mixedStack(), path("bright.cube"), true));
    const std::vector<std::vector<float>> bright = cubeEntries(readFile(temp.file("bright.cube")));
    ASSERT_EQ(bright.size(), 35937u);
    EXPECT_EQ(bright[0], (std::vector<float>{0, 0, 0}));
    // The middle of the lattice, step 16 of 32 in each channel, where the identity would be 0.5.
    // Green above 0.6 shows that the exposure reached the table.
    EXPECT_GT(bright[16 + 16 * 33 + 16 * 1089][1], 0.6f);
}

TEST_F(FilterFilesTest, PluginReplyInOurOwnFolder)
{
    // The runtime folder and the temporary folder are set to different places, so the path of the
    // reply shows which one was used.
    fs::create_directory(temp.path / "run");
    ScopedEnv xdg("XDG_RUNTIME_DIR", temp.file("run"));
    ScopedEnv tmp("TMPDIR", temp.file(""));
    // Where a reply in the shared folder would go: a link planted there stays untouched.
    writeFile(temp.file("victim"), "victim");
    fs::create_symlink(temp.file("victim"), temp.file(kPluginReplyFileName));

    std::string line;
    GrowString reply;
    // An empty stack needs no file: the line asks for the filters to be cleared, and an empty id
    // is written as NULLID.
    ASSERT_TRUE(pluginReply(GrowArray<ImageMod*>(), GrowString(), line, reply));
    EXPECT_EQ(line, "pluginreturn -clearmods -id NULLID\n");
    EXPECT_FALSE(fs::exists(temp.path / "run" / kPluginReplyFolderName / kPluginReplyFileName));

    // The line and the reply path are reused from the call before, so the checks also show that
    // both are overwritten.
    ASSERT_TRUE(pluginReply(mixedStack(), GrowString("7"), line, reply));
    const std::string expectedPath = temp.file("run") + "/" + kPluginReplyFolderName + "/" + kPluginReplyFileName;
    EXPECT_STREQ(reply.c_str(), expectedPath.c_str());
    EXPECT_EQ(line, "pluginreturn -filter " + expectedPath + " -id 7\n");
    // The folder must be open to its owner alone, mode 0700. The mask drops the special bits,
    // which are not under test.
    EXPECT_EQ(fs::status(temp.path / "run" / kPluginReplyFolderName).permissions() & fs::perms::all,
        fs::perms::owner_all);
    int status = -1;
    EXPECT_EQ(names(read(reply, &status)), (std::vector<std::string>{"Crop", "Exposure", "Aspect Ratio"}));
    // Both halves are needed: the link's target was not written through, and the link itself was
    // not replaced by a file.
    EXPECT_EQ(readFile(temp.file("victim")), "victim");
    EXPECT_TRUE(fs::is_symlink(temp.file(kPluginReplyFileName)));

    // A reply that cannot be written: no answer, the path and the reason.
    {
        // The reply file from the call above already exists, so this is a failed overwrite. The
        // path is still returned with the failure, so a caller can name the file.
        const testsupport::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.active);
        clearFailureReason();
        EXPECT_FALSE(pluginReply(mixedStack(), GrowString("8"), line, reply));
        EXPECT_STREQ(reply.c_str(), expectedPath.c_str());
        EXPECT_EQ(failureReason(), "File too large");
    }
}

TEST_F(FilterFilesTest, PresetNamesAndObjects)
{
    // Separators, control characters and a leading dot become underscores, while inner dots,
    // spaces and UTF-8 bytes stay. In "../x" the first dot and the slash are replaced and the
    // second dot is kept, giving "_._x.tlf".
    const std::vector<std::pair<const char*, const char*>> names = {
        {"Warm", "Warm.tlf"}, {"../x", "_._x.tlf"}, {"a/b\\c", "a_b_c.tlf"}, {".hidden", "_hidden.tlf"},
        {"tab\there\x7F", "tab_here_.tlf"}, {"v1.2 look", "v1.2 look.tlf"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9.tlf"}};
    for (const auto& [typed, file] : names)
        EXPECT_STREQ(presetFileName(GrowString(typed)).c_str(), file) << typed;

    ASSERT_TRUE(writeFilterStack(mixedStack(), path("My_Look.tlf"), false));
    writeFile(temp.file("Film.Print.CUBE"), kSmallCube);
    writeFile(temp.file("notes.txt"), "x");
    writeFile(temp.file("broken.tlf"), "<nothing");

    std::unique_ptr<ImageMod> document(makePresetFilter(path("My_Look.tlf"), registry.prototypes()));
    ASSERT_NE(document, nullptr);
    // The title comes from the file name, with the extension removed and the underscore turned
    // into a space.
    EXPECT_STREQ(document->title().c_str(), "My Look");
    EXPECT_STREQ(document->sourcePath().c_str(), temp.file("My_Look.tlf").c_str());
    EXPECT_EQ(static_cast<ImageModCompound*>(document.get())->subFilters.count, 3);

    std::unique_ptr<ImageMod> lut(makePresetFilter(path("Film.Print.CUBE"), registry.prototypes()));
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->kind(), kKindCompound);
    // Only the last extension is removed, so the inner dot stays. Unlike a document's preset, a
    // table's has an empty source path.
    EXPECT_STREQ(lut->title().c_str(), "Film.Print");
    EXPECT_STREQ(lut->sourcePath().c_str(), "");
    // Refers into the preset, so it is valid only while that pointer holds the filter.
    const auto& lutFilters = static_cast<ImageModCompound*>(lut.get())->subFilters;
    ASSERT_EQ(lutFilters.count, 1);
    EXPECT_FALSE(static_cast<ImageModLUT3D*>(lutFilters[0])->table()->empty());

    // An unknown extension gives no preset at all, whereas a damaged document below gives one
    // without filters.
    EXPECT_EQ(makePresetFilter(path("notes.txt"), registry.prototypes()), nullptr);
    std::unique_ptr<ImageMod> broken(makePresetFilter(path("broken.tlf"), registry.prototypes()));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(static_cast<ImageModCompound*>(broken.get())->subFilters.count, 0);
}

} // namespace

namespace {

// Moves every Float setting a third of the way along its slider, so that the kernels
// do something.
void moveSettings(ImageMod& filter)
{
    // A slider without extent is skipped and its value left alone. One from 0 to 3 puts the value
    // at 1.
    for (ImageModVariable* variable : filter.variables)
        if (ImageModVariableDataFloat* f = variable->floatData())
            if (f->sliderMaximum > f->sliderMinimum)
                f->value = f->sliderMinimum + (f->sliderMaximum - f->sliderMinimum) / 3.0f;
    // Announced in a second pass, so that each notification already sees every new value.
    for (int i = 0; i < filter.variables.count; ++i)
        filter.variableChanged(i);
}

TEST_F(FilterFilesTest, AFilterThatCallsItselfAColourMapGivesOneColourOneResultAnywhere)
{
    // A picture of scattered colours; three of them come back at three places with other
    // neighbours. Rendered as a part of a larger picture in a later frame.
    FloatImage picture(40, 30, 3);
    // A fixed start gives the same picture in every run. The unsigned product wraps at 32 bits,
    // and the top byte becomes the sample because the low bits of such a sequence repeat quickly.
    // The first step from 7 gives 1025555898, whose top byte is 61.
    std::uint32_t seed = 7;
    for (int y = 0; y < picture.height; ++y)
        for (int i = 0; i < picture.width * 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            picture.row(y)[i] = static_cast<float>(seed >> 24);
        }
    const float colours[3][3] = {{200, 60, 30}, {40, 120, 220}, {128, 128, 128}};
    // Positions as x, y of the first colour. Each further colour sits one pixel left and one down,
    // so x must be at least 2 and y at most 27: from 2, 3 the third colour lands on 0, 5.
    const int places[3][2] = {{2, 3}, {37, 26}, {20, 5}};
    for (int c = 0; c < 3; ++c)
        for (const auto& place : places)
            for (int k = 0; k < 3; ++k)
                picture.row(place[1] + c)[(place[0] - c) * 3 + k] = colours[c][k];
    // The 40 x 30 picture is placed well inside a 400 x 300 one, so a filter that uses its
    // position, the full size or the frame number gets values unlike those of a picture standing
    // alone.
    RenderRegion region;
    region.fullWidth = 400;
    region.fullHeight = 300;
    region.offsetX = 120;
    region.offsetY = 90;
    FilterRenderContext ctx;
    ctx.region = &region;
    ctx.frame = 7;

    int checked = 0;
    for (ImageMod* prototype : registry.prototypes()) {
        // Compounds are passed over, so the promise is tested on single filters.
        if (!prototype->isColorMap() || prototype->kind() == kKindCompound)
            continue;
        SCOPED_TRACE(prototype->name.c_str());
        std::unique_ptr<ImageMod> filter(prototype->clone());
        filter->copySettingsFrom(*prototype);
        moveSettings(*filter);
        // Rendering happens in place, so each filter starts from its own copy of the picture.
        FloatImage out = picture;
        std::vector<float> weights;
        // A selector yields weights instead of a changed picture, so those are compared. The mask
        // has to be prepared before any weight is asked for.
        if (ImageModSelector* selector = asSelector(filter.get())) {
            selector->prepareMask(out, ctx);
            for (int c = 0; c < 3; ++c)
                for (const auto& place : places)
                    weights.push_back(selector->maskWeightFloat(out, place[0] - c, place[1] + c, &region));
        } else {
            filter->processFloat(out, &ctx);
        }
        // The second and third places are compared with the first, bit for bit. Weights were
        // stored colour by colour, so colour c at place p is at c * 3 + p.
        for (int c = 0; c < 3; ++c)
            for (int p = 1; p < 3; ++p) {
                if (!weights.empty()) {
                    EXPECT_EQ(weights[c * 3 + p], weights[c * 3]) << "colour " << c << " place " << p;
                    continue;
                }
                const float* first = out.row(places[0][1] + c) + (places[0][0] - c) * 3;
                const float* other = out.row(places[p][1] + c) + (places[p][0] - c) * 3;
                EXPECT_EQ(std::vector<float>(other, other + 3), std::vector<float>(first, first + 3))
                    << "colour " << c << " place " << p;
            }
        ++checked;
    }
    // Guards against a loop that passes because it skipped nearly everything.
    EXPECT_GT(checked, 50);

    // What depends on the place, the neighbours, the frame or the whole picture says so.
    for (const char* id : {"Vignette", "Blur", "Sharpen", "Grain", "Noise", "Lens Flare", "Lightleak", "Watermark",
                           "Text Overlay", "Composite Image", "Spot Mask", "Gradient Mask", "Auto Exposure",
                           "Dynamics", "Hipster", "Dead Pixel", "Crop", "35mm Bleed"}) {
        const ImageMod* filter = registry.find(GrowString(id));
        ASSERT_NE(filter, nullptr) << id;
        EXPECT_FALSE(filter->isColorMap()) << id;
    }
}

TEST_F(FilterFilesTest, ALutLeavesOutWhatDependsOnThePlaceWithTheMasksThatGovernIt)
{
    // The fixture owns what this makes. Groups and tables take copies, so these filters are never
    // handed over.
    const auto make = [&](const char* id) {
        ImageMod* filter = registry.find(GrowString(id))->clone();
        filter->copySettingsFrom(*registry.find(GrowString(id)));
        owned.push_back(filter);
        return filter;
    };
    const auto titlesOf = [](const GrowArray<GrowString>& texts) {
        std::vector<std::string> out;
        for (const GrowString& t : texts)
            out.push_back(t.c_str());
        return out;
    };
    ImageMod* hiddenBorder = make("35mm Bleed");
    hiddenBorder->enabled = false;
    auto* group = new ImageModCompound("Group");
    owned.push_back(group);
    group->addCopyOf(*make("Exposure"));
    group->addCopyOf(*make("Vignette"));
    auto* placedGroup = new ImageModCompound("Placed Group");
    owned.push_back(placedGroup);
    placedGroup->addCopyOf(*make("Exposure"));

    // Each case gives a stack, the names of the filters that remain and the titles of those left
    // out, both in stack order. A mask stands before the filter it governs.
    const struct
    {
        std::vector<ImageMod*> stack;
        std::vector<std::string> kept;
        std::vector<std::string> leftOut;
    } cases[] = {
        {{make("Exposure"), make("35mm Bleed")}, {"Exposure"}, {"35mm Bleed"}},
        // A place mask takes the filter it governs with it, and only that one.
        {{make("Spot Mask"), make("Exposure"), make("Saturation")}, {"Saturation"}, {"Spot Mask", "Exposure"}},
        {{make("Luminance Mask"), make("Exposure")}, {"Luminance Mask", "Exposure"}, {}},
        {{make("Luminance Mask"), make("Blur")}, {}, {"Luminance Mask", "Blur"}},
        {{make("Spot Mask"), placedGroup}, {}, {"Spot Mask", "Placed Group"}},
        // A group keeps what it can; a disabled tile renders nothing and is not named.
        {{group, hiddenBorder}, {"Group", "35mm Bleed"}, {"Vignette"}},
        {{make("Crop"), make("Grain")}, {}, {"Crop", "Grain"}},
    };
    for (const auto& c : cases) {
        GrowArray<ImageMod*> stack;
        for (ImageMod* f : c.stack)
            stack.append(f);
        GrowArray<GrowString> leftOut;
        // The result holds new filters that belong to the caller. They are deleted below, apart
        // from the originals in the owned list.
        GrowArray<ImageMod*> kept = colorMapCopies(stack, &leftOut);
        const std::vector<std::string> keptNames = names(kept);
        SCOPED_TRACE(::testing::PrintToString(c.leftOut));
        EXPECT_EQ(keptNames, c.kept);
        EXPECT_EQ(titlesOf(leftOut), c.leftOut);
        for (ImageMod* f : kept) {
            if (ImageModCompound* inner = dynamic_cast<ImageModCompound*>(f)) {
                // The one group that survives in these cases is the one made of Exposure and
                // Vignette, and it must have lost the latter. The other group goes out whole with
                // its mask.
                EXPECT_EQ(names(inner->subFilters), std::vector<std::string>{"Exposure"});
            }
            delete f;
        }
    }
}

TEST_F(FilterFilesTest, TheTableOfAColourFilterAndABorderIsTheColourFiltersAlone)
{
    ImageMod* tint = registry.find(GrowString("Split Tone"))->clone();
    tint->copySettingsFrom(*registry.find(GrowString("Split Tone")));
    // Moves the tint off its defaults, so that its table can be told from the identity.
    moveSettings(*tint);
    ImageMod* border = new ImageModBorderPlain(false, ColorRGBA(255.0f, 255.0f, 255.0f, 255.0f));
    owned.push_back(tint);
    owned.push_back(border);
    // The border does draw on a picture of the table's size.
    FloatImage lattice(33, 33, 3);
    for (int y = 0; y < 33; ++y)
        for (int i = 0; i < 33 * 3; ++i)
            lattice.row(y)[i] = 100.0f;
    border->processFloat(lattice, nullptr);
    // The corner was 100 before, so 255 proves the border painted it white. Without this, equal
    // tables could mean a border that never draws.
    EXPECT_EQ(lattice.row(0)[0], 255.0f);
    GrowArray<ImageMod*> both;
    both.append(tint);
    both.append(border);
    GrowArray<ImageMod*> alone;
    alone.append(tint);
    // A second folder lets both tables carry the same file name, so text that depends on the name
    // cannot make the files differ.
    fs::create_directory(temp.path / "alone");
    ASSERT_TRUE(writeFilterStack(both, path("look.cube"), true));
    ASSERT_TRUE(writeFilterStack(alone, GrowString((temp.path / "alone" / "look.cube").c_str()), true));
    const std::string table = readFile(temp.file("look.cube"));
    EXPECT_EQ(table, readFile(temp.path / "alone" / "look.cube"));
    const std::vector<std::vector<float>> entries = cubeEntries(table);
    ASSERT_EQ(entries.size(), 35937u);
    // The middle entry of an identity table would be 0.5 in each channel. Equality of the two
    // files alone would also hold if both had lost the tint.
    EXPECT_NE(entries[16 + 16 * 33 + 16 * 1089], (std::vector<float>{0.5f, 0.5f, 0.5f})) << "the tone is there";

    // With nothing a table can hold, the identity.
    GrowArray<ImageMod*> borderOnly;
    borderOnly.append(border);
    ASSERT_TRUE(writeFilterStack(borderOnly, path("frame.cube"), true));
    // The reference is the table of an empty stack, again under the same file name, and the files
    // are compared as whole text.
    ASSERT_TRUE(writeFilterStack(GrowArray<ImageMod*>(), GrowString((temp.path / "alone" / "frame.cube").c_str()),
                                 true));
    EXPECT_EQ(readFile(temp.file("frame.cube")), readFile(temp.path / "alone" / "frame.cube"));
}

} // namespace
