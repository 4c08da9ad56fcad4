/*
 * Calls the start-up helpers directly and compares their results with fixed values, mostly from
 * tables of cases. Functions that read the command line get a vector built by Arguments, and those
 * that look at the disk work in a temporary folder. The last test needs a running Qt application:
 * a worker thread raises a message, and the test's own thread shows it later, once it processes
 * events.
 */
#include "applicationstartup.h"

#include "dialogwindow.h"
#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QtTest/QTest>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

// An argument vector the way main receives it.
struct Arguments
{
    // The pointers lead into the strings of texts, so they are taken after the list has reached
    // its final place. A copied Arguments would still point at the strings of the first one.
    explicit Arguments(std::vector<std::string> list) : texts(std::move(list))
    {
        for (std::string& text : texts)
            pointers.push_back(text.data());
        // main's argv ends with a null pointer that argc leaves out, so count() asks texts and not
        // pointers.
        pointers.push_back(nullptr);
    }
    int count() const { return static_cast<int>(texts.size()); }
    char** values() { return pointers.data(); }

    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

} // namespace

TEST(ApplicationStartup, ScaleFactorText)
{
    const struct
    {
        // The results follow physical / (logical x ratio): 2160 / (1080 x 2) gives 1 and 1080 /
        // 768 gives 1.40625. The rows containing a zero expect "1" instead of a division by zero
        // or a factor of 0.
        int logical, physical, ratio;
        const char* expected;
    } cases[] = {{1080, 1080, 1, "1"}, {1080, 2160, 1, "2"}, {1080, 2160, 2, "1"}, {1000, 1500, 1, "1.5"},
                 {768, 1080, 1, "1.40625"}, {0, 0, 1, "1"}, {1080, 1080, 0, "1"}, {1080, 0, 1, "1"}};
    for (const auto& c : cases)
        EXPECT_EQ(scaleFactorText(c.logical, c.physical, c.ratio), c.expected)
            << c.logical << " " << c.physical << " " << c.ratio;
}

TEST(ApplicationStartup, PluginModeOnlyForTheExactOption)
{
    const struct
    {
        // Case and number of dashes must match exactly, while the option may stand anywhere after
        // the program name.
        std::vector<std::string> arguments;
        bool pluginMode;
    } cases[] = {{{"tindralux"}, false},
                 {{"tindralux", "-pluginmode"}, true},
                 {{"tindralux", "photo.jpg", "-pluginmode"}, true},
                 {{"tindralux", "-PLUGINMODE"}, false},
                 {{"tindralux", "--pluginmode"}, false}};
    for (const auto& c : cases) {
        Arguments arguments(c.arguments);
        EXPECT_EQ(pluginModeRequested(arguments.count(), arguments.values()), c.pluginMode) << c.arguments.back();
    }
}

TEST(ApplicationStartup, TheFirstArgumentOpensOnlyWhenItIsAFile)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.jpg");
    testsupport::writeFile(photo, "x");
    std::string backslashed = photo;
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    const struct
    {
        std::string argument;
        // A path with backslashes comes back with forward slashes. A folder, a missing file, an
        // option and an empty argument give an empty path.
        std::string expected;
    } cases[] = {{photo, photo},
                 {backslashed, photo},
                 {folder.path.string(), ""},
                 {folder.file("missing.jpg"), ""},
                 {"-pluginmode", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        Arguments arguments({"tindralux", c.argument});
        EXPECT_EQ(startupFilePath(arguments.count(), arguments.values()).toStdString(), c.expected) << c.argument;
    }
    Arguments alone({"tindralux"});
    EXPECT_TRUE(startupFilePath(alone.count(), alone.values()).isEmpty());
}

TEST(ApplicationStartup, LibraryFolderIsPlugInsBesideTheProgramFolder)
{
    testsupport::TempFolder folder;
    // PlugIns does not exist at the first call, so the folder above bin is the answer; the second
    // call finds it, which shows that the disk is looked at on each call.
    std::filesystem::create_directories(folder.path / "bin");
    const QString program = QString::fromStdString((folder.path / "bin").string());
    EXPECT_EQ(pluginLibraryFolder(program).toStdString(), folder.path.string());
    std::filesystem::create_directories(folder.path / "PlugIns");
    EXPECT_EQ(pluginLibraryFolder(program).toStdString(), (folder.path / "PlugIns").string());
}

TEST(ApplicationStartup, ThePaletteOfFiveGreys)
{
    const QPalette palette = themePalette(QPalette());
    const auto grey = [](int v) { return QColor(v, v, v); };
    const struct
    {
        QPalette::ColorRole role;
        QColor colour;
    } cases[] = {{QPalette::Window, grey(60)},    {QPalette::WindowText, grey(0)},   {QPalette::Base, grey(70)},
                 {QPalette::AlternateBase, grey(64)}, {QPalette::Highlight, grey(100)}, {QPalette::Button, grey(80)},
                 {QPalette::Light, grey(80)},     {QPalette::Midlight, grey(73)},    {QPalette::Mid, grey(60)},
                 {QPalette::Dark, grey(47)},      {QPalette::Shadow, grey(40)}};
    for (const auto& c : cases)
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(palette.color(group, c.role), c.colour) << c.role << " in group " << group;
    // Text is the role whose disabled colour differs, so it stays out of the table, where one
    // colour must hold for three groups.
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), grey(40));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), grey(0));
}

TEST(ApplicationStartup, LoaderMessagesFromAWorkerWaitForTheGuiThread)
{
    bool shownOnWorker = false;
    std::thread worker([&] {
        // The call has to return without waiting for the dialog: the GUI thread is blocked in join
        // and handles no events, so a waiting worker would deadlock.
        showLoaderMessage("Error", "Cannot decode <b>file</b> 002.");
        shownOnWorker = QApplication::activeModalWidget() != nullptr;
    });
    worker.join();
    EXPECT_FALSE(shownOnWorker);

    ShownDialog shown;
    // Prepared before qWaitFor, whose event loop is what lets the waiting message appear.
    acceptNextDialog(shown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.title.isEmpty(); }, 5000));
    EXPECT_EQ(shown.title, "Error");
    EXPECT_EQ(shown.text, "Cannot decode <b>file</b> 002.");
    // Plain text keeps the "<b>" of a message readable as typed instead of turning it into bold
    // type.
    EXPECT_EQ(shown.format, Qt::PlainText);
}
