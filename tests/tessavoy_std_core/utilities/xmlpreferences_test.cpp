/*
 * Checks a preference store that keeps typed entries in a small XML text file. The tests set up
 * that file in a temporary folder, go through getters and setters, then compare the exact text
 * saved or read it back with a second store. The fixture puts a comma-decimal locale in force
 * first, so a number written or parsed by the locale's rules shows up as a wrong text or value. A
 * derived fixture starts a child program with its own home folder instead, to see what a whole
 * process leaves on disk.
 */
#include "utilities/xmlpreferences.h"

#include "tessavoy_std_core/utilities/commalocale.h"

#include "tessavoy_std_core/testsupport.h"
#include "utilities/files.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Every test runs as the program does: after the application object took a
// comma-decimal locale.
class XmlPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure or a skip here keeps the test body from running, so no body works
        // without a folder or under a locale with decimal points.
        ASSERT_FALSE(temp.path.empty());
        if (!locale.active)
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }

    GrowString path() const { return temp.file("TindraluxPrefs.xml").c_str(); }
    // The file after a save of the store.
    std::string saved(XmlPreferences& prefs) const
    {
        // A failed save is reported but does not stop the helper, so the caller's comparison still
        // shows what the file holds.
        EXPECT_TRUE(prefs.save());
        return readFile(temp.file("TindraluxPrefs.xml"));
    }
    // A store read from a file of that text.
    XmlPreferences& storeWith(const std::string& text)
    {
        writeFile(temp.file("TindraluxPrefs.xml"), text);
        // This replaces the former store, so a reference from an earlier call is dead after the
        // next one.
        store = std::make_unique<XmlPreferences>(path());
        return *store;
    }

    // Declared before the folder and the store, so it is set up ahead of both and outlives them.
    CommaLocale locale;
    testsupport::TempFolder temp;
    std::unique_ptr<XmlPreferences> store;
};

TEST_F(XmlPreferencesTest, MissingKeysTakeTheFirstReadersDefault)
{
    XmlPreferences prefs(path());
    EXPECT_FALSE(fs::exists(temp.file("TindraluxPrefs.xml")));
    // Reading a missing key adds an entry with the default. The second read therefore gives 2
    // although its own default is 5.
    EXPECT_EQ(prefs.getInt("WorkingColorProfile", 2), 2);
    EXPECT_EQ(prefs.getInt("WorkingColorProfile", 5), 2); // the entry exists now
    EXPECT_FLOAT_EQ(prefs.getFloat("DefaultFiltersVersion", 4.3f), 4.3f);
    EXPECT_TRUE(prefs.getBool("UseHoverPreviews", true));
    EXPECT_STREQ(prefs.getString("LastBatchPostfix", "_batch").c_str(), "_batch");
    EXPECT_EQ(prefs.getStringArray("StarredFilterList", {}).count, 0);
    EXPECT_EQ(prefs.getStringArray("CollapsedToolSections", {"0 Advanced Light", "0 Masks"}).count, 2);
    // Entries stand in the order of their first reading. The float has a point and six decimals in
    // spite of the comma locale, and true is written as 1.
    EXPECT_EQ(saved(prefs),
        "<WorkingColorProfile type=\"int\">2</WorkingColorProfile>\n"
        "<DefaultFiltersVersion type=\"float\">4.300000</DefaultFiltersVersion>\n"
        "<UseHoverPreviews type=\"bool\">1</UseHoverPreviews>\n"
        "<LastBatchPostfix type=\"string\">_batch</LastBatchPostfix>\n"
        "<StarredFilterList type=\"string array\"></StarredFilterList>\n"
        "<CollapsedToolSections type=\"string array\">\n"
        "  <Item>0 Advanced Light</Item>\n"
        "  <Item>0 Masks</Item>\n"
        "</CollapsedToolSections>\n");

    XmlPreferences again(path());
    // An empty list that was saved is an entry like others: it reads back with no items instead of
    // taking the default offered here.
    EXPECT_EQ(again.getStringArray("StarredFilterList", {"default"}).count, 0);
    const GrowArray<GrowString> sections = again.getStringArray("CollapsedToolSections", {});
    ASSERT_EQ(sections.count, 2);
    EXPECT_STREQ(sections[1].c_str(), "0 Masks");
}

TEST_F(XmlPreferencesTest, NumbersReadAsTheLongestNumberAtTheStart)
{
    // The int is cut toward zero and held to the int range: -3.7 gives -3 and 1e12 gives INT_MAX.
    // The bool asks whether the number differs from zero before that cut, so 0.5 is 0 as an int
    // but true as a bool, and nan is 0 and true. Text without a number counts as 0.
    const struct {
        const char* text;
        int asInt;
        bool asBool;
    } cases[] = {
        {"", 0, false}, {"12.9", 12, true}, {"-3.7", -3, true}, {"x", 0, false}, {"2", 2, true},
        {"0.5", 0, true}, {"0", 0, false}, {" 7 apples", 7, true}, {"1e12", INT_MAX, true},
        {"-1e12", INT_MIN, true}, {"nan", 0, true},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        XmlPreferences& prefs = storeWith("<I type=\"int\">" + text + "</I>\n<B type=\"bool\">" + text + "</B>\n");
        // The defaults differ from what is expected, 99 for the int and the opposite for the bool,
        // so a getter that falls back to its default fails here.
        EXPECT_EQ(prefs.getInt("I", 99), c.asInt) << c.text;
        EXPECT_EQ(prefs.getBool("B", !c.asBool), c.asBool) << c.text;
    }
    XmlPreferences& prefs = storeWith("<F type=\"float\">2.5e-1</F>\n");
    // 0.25 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(prefs.getFloat("F", 1.0f), 0.25f);
    prefs.setFloat("F", 1.5f);
    prefs.setInt("I", -42, false);
    EXPECT_EQ(saved(prefs), "<F type=\"float\">1.500000</F>\n<I type=\"int\">-42</I>\n");
}

TEST_F(XmlPreferencesTest, AnEntryOfAnotherTypeGivesTheDefaultUntilASetter)
{
    XmlPreferences& prefs = storeWith("<WorkingColorProfile type=\"string\">4</WorkingColorProfile>\n"
                                      "<Flag type=\"int\">1</Flag>\n<List type=\"string\">a</List>\n");
    // On a type mismatch the getter returns its default and leaves the entry alone; the save below
    // must give the text that was loaded.
    EXPECT_EQ(prefs.getInt("WorkingColorProfile", 2), 2);
    EXPECT_FALSE(prefs.getBool("Flag", false));
    EXPECT_EQ(prefs.getStringArray("List", {"d"}).count, 1);
    EXPECT_STREQ(prefs.getStringArray("List", {"d"})[0].c_str(), "d");
    EXPECT_EQ(saved(prefs),
        "<WorkingColorProfile type=\"string\">4</WorkingColorProfile>\n"
        "<Flag type=\"int\">1</Flag>\n<List type=\"string\">a</List>\n");

    // A setter changes the type together with the value and keeps the entry's place in the file.
    prefs.setInt("WorkingColorProfile", 4, false);
    EXPECT_EQ(prefs.getInt("WorkingColorProfile", 2), 4);
    prefs.setStringArray("List", {"x"});
    EXPECT_EQ(saved(prefs),
        "<WorkingColorProfile type=\"int\">4</WorkingColorProfile>\n"
        "<Flag type=\"int\">1</Flag>\n<List type=\"string array\">\n  <Item>x</Item>\n</List>\n");
}

TEST_F(XmlPreferencesTest, OnlyTheFirstEntryOfAKeyAndOnlyItsItems)
{
    // With a repeated key, reads and writes go to the first entry and the second stays as it was.
    // Children other than Item are not counted, and setting the list drops them.
    XmlPreferences& prefs = storeWith("<K type=\"int\">1</K>\n<K type=\"int\">2</K>\n"
                                      "<L type=\"string array\">\n  <Item>a</Item>\n  <Other>o</Other>\n"
                                      "  <Item>b</Item>\n</L>\n");
    EXPECT_EQ(prefs.getInt("K", 0), 1);
    prefs.setInt("K", 3, false);
    const GrowArray<GrowString> items = prefs.getStringArray("L", {});
    ASSERT_EQ(items.count, 2);
    EXPECT_STREQ(items[1].c_str(), "b");
    prefs.setStringArray("L", {"c"});
    EXPECT_EQ(saved(prefs),
        "<K type=\"int\">3</K>\n<K type=\"int\">2</K>\n<L type=\"string array\">\n  <Item>c</Item>\n</L>\n");
}

TEST_F(XmlPreferencesTest, TextsSurviveTheFile)
{
    XmlPreferences prefs(path());
    prefs.setString("S", "  a <b> & \"c\"  ", false);
    // The second text is five literal characters. It survives only if its ampersand is escaped on
    // writing and unescaped just once on reading.
    prefs.setStringArray("A", {"  x<y", "&amp;"});
    ASSERT_TRUE(prefs.save());
    XmlPreferences again(path());
    EXPECT_STREQ(again.getString("S", "").c_str(), "  a <b> & \"c\"  ");
    const GrowArray<GrowString> items = again.getStringArray("A", {});
    ASSERT_EQ(items.count, 2);
    EXPECT_STREQ(items[0].c_str(), "  x<y");
    EXPECT_STREQ(items[1].c_str(), "&amp;");
}

TEST_F(XmlPreferencesTest, SettersSaveWhenAskedAndSetValueGivesACopy)
{
    XmlPreferences prefs(path());
    prefs.setString("A", "1", false);
    EXPECT_FALSE(fs::exists(temp.file("TindraluxPrefs.xml")));
    XmlElement entry = prefs.setValue("B", "2", "int", true);
    EXPECT_EQ(readFile(temp.file("TindraluxPrefs.xml")), "<A type=\"string\">1</A>\n<B type=\"int\">2</B>\n");
    // Forty more entries make the store's storage grow. The element returned earlier must keep its
    // tag and type, which a reference into that storage would not promise.
    for (int i = 0; i < 40; ++i)
        prefs.setInt(GrowString("K") + i, i, false); // moves the store's entries
    EXPECT_STREQ(entry.tag.c_str(), "B");
    EXPECT_STREQ(entry.attribute("type").c_str(), "int");
    entry.setText("changed");
    // Changing the returned element's text has no effect on the stored 2.
    EXPECT_EQ(prefs.getInt("B", 0), 2);
    prefs.setBool("B", true, true);
    EXPECT_NE(readFile(temp.file("TindraluxPrefs.xml")).find("<B type=\"bool\">1</B>"), std::string::npos);
}

TEST_F(XmlPreferencesTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const fs::path file = temp.file("TindraluxPrefs.xml");
    std::vector<std::string> kinds = {"a link to itself"};
    if (geteuid() != 0)
        kinds.push_back("no read permission"); // root reads it all the same
    for (const std::string& kind : kinds) {
        fs::remove(file);
        if (kind == "a link to itself") {
            // The link's target is its own name, so opening it fails for root too.
            fs::create_symlink(file.filename(), file);
        } else {
            writeFile(file, "<WorkingColorProfile type=\"int\">4</WorkingColorProfile>\n");
            // Writing is still permitted, so the file system would not stop an overwrite; the
            // store itself has to refuse it.
            fs::permissions(file, fs::perms::owner_write);
        }
        XmlPreferences prefs(path());
        // The store still answers with defaults when its file can't be read; it is the save that
        // must fail.
        EXPECT_EQ(prefs.getInt("WorkingColorProfile", 2), 2) << kind;
        prefs.setInt("WorkingColorProfile", 3, true);
        EXPECT_FALSE(prefs.save()) << kind;
        if (kind == "a link to itself") {
            EXPECT_TRUE(fs::is_symlink(file));
        } else {
            // Read permission has to come back before the test can look at the text.
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(readFile(file), "<WorkingColorProfile type=\"int\">4</WorkingColorProfile>\n");
        }
    }
}

TEST_F(XmlPreferencesTest, ChoicesAndColourSpaces)
{
    // Choice 1 maps to id 0, as do choices outside 0 to 5, such as 6 and -1.
    const std::pair<int, int> ids[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 0}, {-1, 0}};
    for (const auto& [choice, id] : ids)
        EXPECT_EQ(workingColorSpaceId(choice), id) << choice;
    EXPECT_EQ(workingColorSpaceChoices().count, 6);
    EXPECT_STREQ(workingColorSpaceChoices()[5].c_str(), "Rec. 709");
    EXPECT_STREQ(previewVideoLengthChoices()[4].c_str(), "Full");
    EXPECT_STREQ(previewVideoSizeChoices()[1].c_str(), "Quarter Resolution");
}

TEST_F(XmlPreferencesTest, ThreadsShareTheStore)
{
    XmlPreferences prefs(path());
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The loop variable t is captured by value because it changes while the threads run.
        threads.emplace_back([&prefs, t] {
            const GrowString own = GrowString("Thread") + t;
            for (int i = 0; i < kRounds; ++i) {
                prefs.setInt(own, i, false);
                prefs.getInt("WorkingColorProfile", 2);
                // The remainder keeps these keys to Key0 up to Key49, so the threads keep meeting
                // on the same entries.
                prefs.getString(GrowString("Key") + (i % 50), "default");
                prefs.setStringArray("Shared", {own, GrowString("x")});
                prefs.getStringArray("Shared", {});
                if (i % 500 == 0)
                    prefs.save();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Only one thread writes each of these keys, so the last round's value, 1999, must remain;
    // anything else means a lost update.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(prefs.getInt(GrowString("Thread") + t, -1), kRounds - 1);
    EXPECT_EQ(prefs.getStringArray("Shared", {}).count, 2);
    EXPECT_STREQ(prefs.getString("Key49", "").c_str(), "default");
}

// The program's own store, in a process of its own as the program would be.
class AppPreferencesTest : public XmlPreferencesTest
{
protected:
    void SetUp() override
    {
        // A skip in the base returns only from the base's function. The lines below still run, but
        // the test body does not.
        XmlPreferencesTest::SetUp();
        folder = temp.path / "Documents" / kSettingsFolderName;
        fs::create_directories(folder);
    }
    fs::path file() const { return folder / "TindraluxPrefs.xml"; }
    static int runChild(const char* mode) { return testsupport::runProgram({TL_PREFS_CHILD, mode}); }

    // These members are built after the base class, so the temporary path exists by then. Child
    // processes inherit the variables.
    testsupport::ScopedEnv home{"HOME", temp.path.string()};
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path / ".config").string()};
    testsupport::ScopedEnv numbers{"LC_ALL", "de_DE.UTF-8"};
    fs::path folder;
};

TEST_F(AppPreferencesTest, LivesInTheSettingsFolderAndIsSavedAtExit)
{
    EXPECT_EQ(std::string(settingsFolderPath().c_str()), folder.string() + "/");
    // The first child leaves 2 in the file and the second leaves 3, so a value saved by one
    // process is picked up by the next.
    ASSERT_EQ(runChild("read"), 0);
    EXPECT_EQ(readFile(file()),
        "<WorkingColorProfile type=\"int\">2</WorkingColorProfile>\n"
        "<DefaultFiltersVersion type=\"float\">4.300000</DefaultFiltersVersion>\n"
        "<LastFont type=\"string\"></LastFont>\n");
    ASSERT_EQ(runChild("next"), 0);
    EXPECT_NE(readFile(file()).find(">3</WorkingColorProfile>"), std::string::npos);
}

TEST_F(AppPreferencesTest, IsNotTouchedUnlessUsedNorWrittenOverWhenUnreadable)
{
    ASSERT_EQ(runChild("none"), 0);
    EXPECT_FALSE(fs::exists(file()));

    // The child must still end with 0 although its preferences can't be read, and the link must
    // stay a link.
    fs::create_symlink(file().filename(), file());
    ASSERT_EQ(runChild("next"), 0);
    EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(AppPreferencesTest, WithoutAHomeNothingIsWrittenWhereTheProgramStarted)
{
    const fs::path started = fs::current_path();
    const fs::path here = temp.path / "started-here";
    fs::create_directories(here);
    {
        testsupport::ScopedEnv noHome{"HOME", std::nullopt};
        testsupport::ScopedEnv noConfig{"XDG_CONFIG_HOME", std::nullopt};
        fs::current_path(here);
        const int status = runChild("next");
        // The working folder is restored before the status is asserted, so a failed child doesn't
        // leave later tests in the temporary folder.
        fs::current_path(started);
        ASSERT_EQ(status, 0);
    }
    EXPECT_TRUE(fs::is_empty(here));
    EXPECT_FALSE(fs::exists(file()));
}

} // namespace
