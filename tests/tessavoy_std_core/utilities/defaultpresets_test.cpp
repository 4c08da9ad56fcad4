/*
 * Installs the default presets into a temporary Documents tree and compares the result on disk
 * with an expected tree. The fixture first unpacks the bundle into a reference folder and keeps
 * that tree as a map, so expectations are the defaults plus whatever a test adds. In these maps a
 * folder is a key ending in "/" with empty content and a file is a key with its bytes. Tests cover
 * a fresh folder, an upgrade, the current version, and cases where a copy or the archive cannot be
 * written.
 */
#include "utilities/filterarchive.h"

#include "archivesupport.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

using archivesupport::folderTree;
using testsupport::readFile;
using testsupport::writeFile;
using Tree = std::map<std::string, std::string>;

class DefaultPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.path.empty());
        settings = temp.file("Documents/org.tindralux.studio/");
        documents = temp.file("Documents/");
        // Presets itself is not made here, so a test that adds none starts as a fresh
        // installation.
        fs::create_directories(settings);
        // The defaults as unpacked into an empty folder.
        fs::create_directories(temp.path / "reference");
        // A fatal failure in SetUp makes gtest skip the test body, so no test compares against a
        // missing reference.
        ASSERT_TRUE(installFilterBundle(kDefaultPresetsResource, temp.file("reference/Presets").c_str()));
        defaults = folderTree(temp.path / "reference/Presets");
        // With an empty reference tree, the comparisons could pass without a single preset
        // installed.
        ASSERT_EQ(defaults.count("Custom Example.tlf"), 1u);
    }

    // The version decides between upgrade and no change: 4.2 counts as older,
    // kDefaultFiltersVersion does not.
    DefaultPresetsInstallation install(float version)
    {
        return installDefaultPresets(settings.c_str(), documents.c_str(), version);
    }
    // No trailing slash here, unlike settings and documents; callers add their own.
    std::string presets() const { return settings + "Presets"; }
    // The defaults with the given files added (a name ending in "/" is a folder).
    Tree defaultsWith(const Tree& more) const
    {
        Tree tree = defaults;
        // insert keeps keys already in the map, so this adds files but cannot change the expected
        // content of a default.
        tree.insert(more.begin(), more.end());
        return tree;
    }

    testsupport::TempFolder temp;
    std::string settings, documents;
    Tree defaults;
};

TEST_F(DefaultPresetsTest, DefaultsHoldTwentySectionsOf319Presets)
{
    std::map<std::string, int> sections; // folder: presets in it
    int topLevel = 0;
    for (const auto& [name, content] : defaults) {
        const std::size_t slash = name.find('/');
        if (slash == std::string::npos) {
            ++topLevel;
            continue;
        }
        // "A/b.tlf" splits into section "A" and rest "b.tlf"; the folder's own key "A/" leaves
        // rest empty.
        const std::string section = name.substr(0, slash), rest = name.substr(slash + 1);
        if (rest.empty()) {
            // Registers a section even if it holds no file; it would then stay at 0 and fail the
            // lower bound of 12.
            sections.emplace(section, 0);
            continue;
        }
        // Sections hold presets only: no folders, nothing else, nothing empty.
        EXPECT_EQ(rest.find('/'), std::string::npos) << name;
        // The size check demands a name before the extension and keeps the subtraction from
        // wrapping on short names.
        EXPECT_TRUE(rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".tlf") == 0) << name;
        EXPECT_FALSE(content.empty()) << name;
        ++sections[section];
    }
    EXPECT_EQ(topLevel, 1); // Custom Example
    EXPECT_EQ(sections.size(), 20u);
    int presets = 0;
    for (const auto& [section, count] : sections) {
        EXPECT_GE(count, 12) << section;
        EXPECT_LE(count, 20) << section;
        presets += count;
    }
    // The bounds alone would allow 240 to 400 presets in 20 sections; the sum pins the exact
    // number.
    EXPECT_EQ(presets, 319);
}

TEST_F(DefaultPresetsTest, FreshInstallationBringsInLegacyPresets)
{
    // A read-only leftover under the temporary archive's name must neither stop the installation
    // nor survive it.
    writeFile(temp.file("Documents/org.tindralux.studio/tempbundle.tsb"), "stale");
    fs::permissions(temp.file("Documents/org.tindralux.studio/tempbundle.tsb"), fs::perms::owner_read);
    const std::string version2 = documents + kLegacyVersion2FolderName + "/";
    fs::create_directories(version2 + "Custom Filters");
    writeFile(version2 + "Custom Filters/a.tlf", "a");
    // d.tlf is expected twice: directly in "Legacy 2_7" and again in its "Default Presets"
    // subfolder.
    fs::create_directories(version2 + "Presets/Default Presets");
    writeFile(version2 + "Presets/Default Presets/d.tlf", "d");
    fs::create_directories(documents + kLegacyPhotoFolderName + "/Presets/Photo Looks");
    writeFile(documents + kLegacyPhotoFolderName + "/Presets/Photo Looks/p.tlf", "p");

    const DefaultPresetsInstallation done = install(4.2f);
    EXPECT_TRUE(done.installed);
    // Set although there was no Presets folder to upgrade.
    EXPECT_TRUE(done.older);
    EXPECT_EQ(folderTree(presets()), defaultsWith({{"Legacy 2_0/", ""}, {"Legacy 2_0/a.tlf", "a"},
                                         {"Legacy 2_7/", ""}, {"Legacy 2_7/d.tlf", "d"},
                                         {"Legacy 2_7/Default Presets/", ""}, {"Legacy 2_7/Default Presets/d.tlf", "d"},
                                         {"Photo Looks/", ""}, {"Photo Looks/p.tlf", "p"}}));
    // No archive copy of a folder that was not there; no temporary archive is left.
    EXPECT_FALSE(fs::exists(settings + "Presets Archive"));
    // rfind with position 0 matches only at the start, so this is a prefix test on each name.
    for (const auto& entry : fs::directory_iterator(settings))
        EXPECT_EQ(entry.path().filename().string().rfind("tempbundle", 0), std::string::npos) << entry.path();
}

TEST_F(DefaultPresetsTest, UpgradeKeepsACopyInTheNextFreeArchive)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> archives; // present before
        const char* copiedInto;
    };
    // The lowest free number is taken: with 1 and 2 present it is 3, but with only 2 present the
    // gap at 1 is filled.
    for (const Case& c : {Case{"after 1 and 2", {"Archive 1", "Archive 2"}, "Archive 3"},
             Case{"before 2", {"Archive 2"}, "Archive 1"}}) {
        SCOPED_TRACE(c.what);
        // Both cases run on one fixture, so the folders left by the first must go before the
        // second.
        fs::remove_all(presets());
        fs::remove_all(settings + "Presets Archive");
        fs::create_directories(presets() + "/Film Tone");
        writeFile(presets() + "/Mine.tlf", "mine");
        writeFile(presets() + "/Custom Example.tlf", "edited");
        for (const char* archive : c.archives)
            fs::create_directories(settings + "Presets Archive/" + archive);
        // Taken before the call, because the installation writes over this folder.
        const Tree before = folderTree(presets());

        const DefaultPresetsInstallation done = install(4.2f);
        EXPECT_TRUE(done.installed);
        EXPECT_EQ(folderTree(settings + "Presets Archive/" + c.copiedInto), before);
        // The defaults over the folder; the user's own preset stays.
        Tree expected = defaultsWith({{"Mine.tlf", "mine"}, {"Film Tone/", ""}});
        // Custom Example.tlf is expected with its default text, so the edited one lives on only in
        // the archive copy.
        EXPECT_EQ(folderTree(presets()), expected);
    }
}

TEST_F(DefaultPresetsTest, CurrentVersionChangesNothing)
{
    // An empty folder is enough to count as present; nothing is filled in at the current version.
    fs::create_directories(presets());
    const DefaultPresetsInstallation done = install(kDefaultFiltersVersion);
    EXPECT_FALSE(done.installed);
    EXPECT_FALSE(done.older);
    EXPECT_TRUE(fs::is_empty(presets()));
    EXPECT_FALSE(fs::exists(settings + "Presets Archive"));

    // A missing folder is installed whatever the version says.
    fs::remove_all(presets());
    EXPECT_TRUE(install(5.0f).installed);
    EXPECT_EQ(folderTree(presets()), defaults);
}

TEST_F(DefaultPresetsTest, NothingIsUnpackedOverPresetsThatCouldNotBeKept)
{
    fs::create_directories(presets());
    writeFile(presets() + "/Custom Example.tlf", "edited");
    // The archive folder cannot be made.
    writeFile(settings + "Presets Archive", "a file in the way");
    // The result still says installed, so this flag alone does not tell that files were written.
    EXPECT_TRUE(install(4.0f).installed);
    EXPECT_EQ(folderTree(presets()), (Tree{{"Custom Example.tlf", "edited"}}));
}

TEST_F(DefaultPresetsTest, BundleThatCannotBeCopiedUnpacksNothing)
{
    EXPECT_FALSE(installFilterBundle(":/prefs/no_such_archive.tsb", temp.file("out/Presets").c_str()));
    // Not even the parent of the destination may be made when the bundle is missing.
    EXPECT_FALSE(fs::exists(temp.path / "out"));
    // Nor when the temporary archive cannot be written beside the destination.
    writeFile(temp.file("blocked"), "a file, not a folder");
    EXPECT_FALSE(installFilterBundle(kDefaultPresetsResource, temp.file("blocked/Presets").c_str()));
    EXPECT_EQ(readFile(temp.file("blocked")), "a file, not a folder");
}

} // namespace
