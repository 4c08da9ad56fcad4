#include "filters/utility/filterfiles.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodaspectratio.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodlut3d.h"
#include "platform/failurereason.h"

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

class FilterFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.path.empty());
        fillFilterRegistry(registry);
    }
    void TearDown() override
    {
        for (ImageMod* f : owned)
            delete f;
    }

    GrowString path(const char* name) const { return GrowString(temp.file(name).c_str()); }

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
        GrowArray<ImageMod*> stack;
        for (ImageMod* f : std::initializer_list<ImageMod*>{new ImageModAspectRatio(), new ImageModExposure(1.5f),
                 new ImageModCrop()}) {
            owned.push_back(f);
            stack.append(f);
        }
        return stack;
    }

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

constexpr char kSmallCube[] = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

TEST_F(FilterFilesTest, DocumentsAndLutsLoad)
{
    // One compound takes the file's name.
    {
        ImageModCompound look("Anything");
        look.addCopyOf(ImageModExposure(1.2f));
        GrowArray<ImageMod*> one;
        one.append(&look);
        ASSERT_TRUE(writeFilterDocument(one, path("Warm.tlf")));
        int status = -1;
        const GrowArray<ImageMod*> filters = read(path("Warm.tlf"), &status);
        EXPECT_EQ(status, kDocumentRead);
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
        EXPECT_EQ(lut->table()->images.size(), 2u);
    }
    // A LUT that cannot be read is reported as a damaged document is, the filter given.
    writeFile(temp.file("bad.cube"), "LUT_3D_SIZE 2\n0 0 0\n");
    {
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
        clearFailureReason();
        const GrowArray<ImageMod*> filters = read(path(name), &status);
        EXPECT_EQ(status, kDocumentIncomplete) << name;
        EXPECT_EQ(filters.count, 0) << name;
        EXPECT_EQ(failureReason(), "not a regular file") << name;
        std::unique_ptr<ImageMod> preset(makePresetFilter(path(name), registry.prototypes()));
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(static_cast<ImageModCompound*>(preset.get())->subFilters.count, name[5] == 't' ? 0 : 1);
    }
}

TEST_F(FilterFilesTest, StacksAreWrittenInStageOrder)
{
    ASSERT_TRUE(writeFilterStack(mixedStack(), path("look.tlf"), false));
    int status = -1;
    EXPECT_EQ(names(read(path("look.tlf"), &status)),
        (std::vector<std::string>{"Crop", "Exposure", "Aspect Ratio"}));
    EXPECT_EQ(status, kDocumentRead);

    // An empty stack writes no document and keeps one already there.
    EXPECT_TRUE(writeFilterStack(GrowArray<ImageMod*>(), path("none.tlf"), false));
    EXPECT_FALSE(fs::exists(temp.file("none.tlf")));
    writeFile(temp.file("kept.tlf"), "old");
    EXPECT_TRUE(writeFilterStack(GrowArray<ImageMod*>(), path("kept.tlf"), false));
    EXPECT_EQ(readFile(temp.file("kept.tlf")), "old");

    // A failed write keeps the file there and says why.
    writeFile(temp.file("kept.cube"), "old");
    for (const char* name : {"kept.tlf", "kept.cube"}) {
        const testsupport::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.active);
        clearFailureReason();
        EXPECT_FALSE(writeFilterStack(mixedStack(), path(name), name[5] == 'c')) << name;
        EXPECT_EQ(failureReason(), "File too large") << name;
        EXPECT_EQ(readFile(temp.file(name)), "old") << name;
    }
}

// Lines of the .cube that hold numbers, as floats.
std::vector<std::vector<float>> cubeEntries(const std::string& text)
{
    std::vector<std::vector<float>> entries;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::vector<float> entry(3);
        fields >> entry[0] >> entry[1] >> entry[2];
        entries.push_back(entry);
    }
    return entries;
}

TEST_F(FilterFilesTest, EmptyStackExportsTheIdentityLutInAnyLocale)
{
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_TRUE(writeFilterStack(GrowArray<ImageMod*>(), path("empty.cube"), true));
    const std::vector<std::vector<float>> entries = cubeEntries(readFile(temp.file("empty.cube")));
    ASSERT_EQ(entries.size(), 35937u);
    float worst = 0.0f;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const float lattice[3] = {(i % 33) / 32.0f, (i / 33 % 33) / 32.0f, (i / 1089) / 32.0f};
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(entries[i][c] - lattice[c]));
    }
    EXPECT_LE(worst, 1e-3f);

    // A stack's LUT is its colour response: brighter, black kept.
    ASSERT_TRUE(writeFilterStack(mixedStack(), path("bright.cube"), true));
    const std::vector<std::vector<float>> bright = cubeEntries(readFile(temp.file("bright.cube")));
    ASSERT_EQ(bright.size(), 35937u);
    EXPECT_EQ(bright[0], (std::vector<float>{0, 0, 0}));
    EXPECT_GT(bright[16 + 16 * 33 + 16 * 1089][1], 0.6f);
}

TEST_F(FilterFilesTest, PluginReplyInOurOwnFolder)
{
    fs::create_directory(temp.path / "run");
    ScopedEnv xdg("XDG_RUNTIME_DIR", temp.file("run"));
    ScopedEnv tmp("TMPDIR", temp.file(""));
    // Where a reply in the shared folder would go: a link planted there stays untouched.
    writeFile(temp.file("victim"), "victim");
    fs::create_symlink(temp.file("victim"), temp.file(kPluginReplyFileName));

    std::string line;
    GrowString reply;
    ASSERT_TRUE(pluginReply(GrowArray<ImageMod*>(), GrowString(), line, reply));
    EXPECT_EQ(line, "pluginreturn -clearmods -id NULLID\n");
    EXPECT_FALSE(fs::exists(temp.path / "run" / kPluginReplyFolderName / kPluginReplyFileName));

    ASSERT_TRUE(pluginReply(mixedStack(), GrowString("7"), line, reply));
    const std::string expectedPath = temp.file("run") + "/" + kPluginReplyFolderName + "/" + kPluginReplyFileName;
    EXPECT_STREQ(reply.c_str(), expectedPath.c_str());
    EXPECT_EQ(line, "pluginreturn -filter " + expectedPath + " -id 7\n");
    EXPECT_EQ(fs::status(temp.path / "run" / kPluginReplyFolderName).permissions() & fs::perms::all,
        fs::perms::owner_all);
    int status = -1;
    EXPECT_EQ(names(read(reply, &status)), (std::vector<std::string>{"Crop", "Exposure", "Aspect Ratio"}));
    EXPECT_EQ(readFile(temp.file("victim")), "victim");
    EXPECT_TRUE(fs::is_symlink(temp.file(kPluginReplyFileName)));

    // A reply that cannot be written: no answer, the path and the reason.
    {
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
    EXPECT_STREQ(document->title().c_str(), "My Look");
    EXPECT_STREQ(document->sourcePath().c_str(), temp.file("My_Look.tlf").c_str());
    EXPECT_EQ(static_cast<ImageModCompound*>(document.get())->subFilters.count, 3);

    std::unique_ptr<ImageMod> lut(makePresetFilter(path("Film.Print.CUBE"), registry.prototypes()));
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->kind(), kKindCompound);
    EXPECT_STREQ(lut->title().c_str(), "Film.Print");
    EXPECT_STREQ(lut->sourcePath().c_str(), "");
    const auto& lutFilters = static_cast<ImageModCompound*>(lut.get())->subFilters;
    ASSERT_EQ(lutFilters.count, 1);
    EXPECT_FALSE(static_cast<ImageModLUT3D*>(lutFilters[0])->table()->empty());

    EXPECT_EQ(makePresetFilter(path("notes.txt"), registry.prototypes()), nullptr);
    std::unique_ptr<ImageMod> broken(makePresetFilter(path("broken.tlf"), registry.prototypes()));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(static_cast<ImageModCompound*>(broken.get())->subFilters.count, 0);
}

} // namespace
