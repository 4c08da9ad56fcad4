/*
 * Exercises filter files, presets, stars, LUT export and the plug-in exchange through a window
 * whose home, settings and runtime folders all lie in one temporary folder. The fixtures build on
 * each other: the base redirects the environment and opens the window, one variant opens it in
 * plug-in mode, and another writes five preset files before the window opens. Tests add filters to
 * the current document's tray, call the window's commands and compare the tray, the tool panel and
 * the files on disk. Dialog answers are installed before the command that shows the dialog.
 */
#include "mainwindow.h"

#include "dialogwindow.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/colour/imagemodtint.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/filterfiles.h"
#include "filters/utility/imagemodlut3d.h"
#include "platform/failurereason.h"
#include "pluginrequestreader.h"
#include "presetlists.h"
#include "traywidget.h"
#include "tspanelitemlistbutton.h"
#include "tspreviewchooser.h"
#include "tstoolpanel.h"
#include "undostack.h"
#include "utilities/xmlpreferences.h"

#include "mainwindowtesting.h"
#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::writeFile;

// A window of its own home: its settings folder, presets and plug-in folder are the
// test's.
class WindowWithHome : public ::testing::Test
{
protected:
    // The environment variables already point into the temporary home, since members are built
    // before SetUp runs. The folders they name are made before the window opens.
    void SetUp() override
    {
        ASSERT_FALSE(home.path.empty());
        fs::create_directories(home.path / ".config");
        fs::create_directories(home.path / "run");
        window = openWindow();
        ASSERT_NE(window, nullptr);
    }

    // Goes through the window at each call, so it stays right after a test has replaced the window
    // with a new one.
    TrayWidget& tray() { return *window->currentDocument().fTray; }
    // The tray's outermost list. A compound counts as one entry here, whatever it holds.
    GrowArray<ImageMod*>& trayFilters() { return tray().fRootCompound.subFilters; }
    // Ends with a slash, so tests can append a file name directly.
    std::string presets() const { return home.file("Documents/org.tindralux.studio/Presets/"); }

    // A document of one Exposure filter, or of one compound holding it.
    void writeExposure(const std::string& path, float amount, bool asCompound = false)
    {
        // Both objects live on the stack and the list holds bare pointers to them, so the file is
        // written before they go out of scope. The compound gets a copy of the exposure, which
        // makes the two choices independent.
        ImageModExposure exposure(amount);
        ImageModCompound compound("Inner");
        compound.addCopyOf(exposure);
        GrowArray<ImageMod*> list;
        // The two branches have different pointer types; the cast brings the first to the common
        // base that the list stores.
        list.append(asCompound ? static_cast<ImageMod*>(&compound) : &exposure);
        ASSERT_TRUE(writeFilterDocument(list, GrowString(path.c_str())));
    }
    // Adds at the end of the outermost list and then rebuilds the tray's nodes, so that tiles and
    // filters agree before a command is run.
    void addExposure(float amount)
    {
        ImageModExposure exposure(amount);
        tray().addFilter(&tray().fRootCompound, &exposure, false, false);
        tray().rebuildNodes();
    }

    // Declared first because the variables below take their values from its path. Destruction runs
    // the other way: the window goes first, then the environment is restored, and the folder is
    // removed last.
    testsupport::TempFolder home;
    ScopedEnv homeVariable{"HOME", home.path.string()};
    ScopedEnv configVariable{"XDG_CONFIG_HOME", home.path.string() + "/.config"};
    ScopedEnv runtimeVariable{"XDG_RUNTIME_DIR", home.path.string() + "/run"};
    std::unique_ptr<MainWindow> window;
};

// Titles of the top level alone; filters inside a compound do not appear. Comparing these lists
// checks count, order and names at once.
std::vector<std::string> titles(const GrowArray<ImageMod*>& filters)
{
    std::vector<std::string> out;
    for (const ImageMod* f : filters)
        out.push_back(f->title().c_str());
    return out;
}

TEST_F(WindowWithHome, FilterFilesLoadIntoTheTray)
{
    // The compound is written with the title "Inner" but must show up as "Warm", the file's name
    // without its extension.
    writeExposure(home.file("Warm.tlf"), 1.3f, true);
    window->loadFilterFile(GrowString(home.file("Warm.tlf").c_str()), true);
    ASSERT_EQ(trayFilters().count, 1);
    EXPECT_EQ(trayFilters()[0]->kind(), kKindCompound);
    EXPECT_EQ(titles(trayFilters()), std::vector<std::string>{"Warm"});
    EXPECT_STREQ(tray().displayName().c_str(), "Warm.tlf");

    // A table of size 2 needs 2 x 2 x 2 = 8 rows, and these map every corner to itself. The
    // upper-case extension has to be recognised as well.
    writeFile(home.file("a.CUBE"), "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    // False keeps what the tray holds, so the table joins the compound and the count goes from 1
    // to 2.
    window->loadFilterFile(GrowString(home.file("a.CUBE").c_str()), false);
    ASSERT_EQ(trayFilters().count, 2);
    EXPECT_NE(dynamic_cast<ImageModLUT3D*>(trayFilters()[1]), nullptr);

    // An empty path without clearing loads nothing and leaves an undo step.
    const int steps = tray().fUndoStack->fUndo.count;
    window->loadFilterSlot(QString(), false);
    EXPECT_EQ(trayFilters().count, 2);
    EXPECT_EQ(tray().fUndoStack->fUndo.count, steps + 1);
    // Left out, the second argument clears: the same empty path now empties the tray.
    window->loadFilterSlot(QString());
    EXPECT_EQ(trayFilters().count, 0);

    // What could be read stays, and the user is told.
    writeFile(home.file("damaged.tlf"), "<filter version=\"4\"><mod name=\"No Such Filter\"></mod></filter>");
    ShownDialog shown;
    acceptNextDialog(shown);
    window->loadFilterFile(GrowString(home.file("damaged.tlf").c_str()), true);
    EXPECT_EQ(shown.title, "Filter Load Error");
    // The header promises 8 rows and none follow.
    writeFile(home.file("bad.cube"), "LUT_3D_SIZE 2\n");
    // Both failures use the same title, so the record is emptied first; otherwise the first
    // dialog's title could pass for the second's.
    shown = ShownDialog();
    acceptNextDialog(shown);
    window->loadFilterFile(GrowString(home.file("bad.cube").c_str()), true);
    EXPECT_EQ(shown.title, "Filter Load Error");
}

TEST_F(WindowWithHome, ExportsTakeTheirExtensionAndReportFailures)
{
    addExposure(1.4f);
    // A name without an extension gets .tlf added. One that already has it in another case is kept
    // as typed, not turned into other.TLF.tlf.
    for (const char* typed : {"look", "other.TLF"}) {
        answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
            dialog->selectFile(QString::fromStdString(home.file(typed)));
            // QFileDialog's accept is protected, so it is called by name through the meta-object
            // system.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        window->showExportFilterDialog(false);
    }
    EXPECT_TRUE(fs::is_regular_file(home.file("look.tlf")));
    EXPECT_TRUE(fs::is_regular_file(home.file("other.TLF")));
    // Despite the key's name, the whole path of the last export is stored, not just its folder.
    EXPECT_STREQ(appPreferences().getString("LastFilterExportDir", "").c_str(), home.file("other.TLF").c_str());

    ShownDialog shown;
    acceptNextDialog(shown);
    // The folder "missing" does not exist and is not created for the export. The message carries
    // the system's own reason after the path.
    EXPECT_FALSE(window->writeTrayToFile(GrowString(home.file("missing/look.tlf").c_str()), false, nullptr));
    EXPECT_EQ(shown.title, "Filter Save Error");
    EXPECT_EQ(shown.text.toStdString(),
        "The filter could not be written to " + home.file("missing/look.tlf") + ": No such file or directory");
}

TEST_F(WindowWithHome, PluginAnswersCarryTheLastId)
{
    testing::internal::CaptureStdout();
    // An empty tray with no request yet: the answer tells the host to clear, and NULLID stands in
    // for the id.
    window->sendToPluginHost();
    window->fPluginRequestId = "7";
    addExposure(1.2f);
    window->sendToPluginHost();
    // Sending twice gives the same line twice, so the id is kept after an answer and not used up
    // by it.
    window->sendToPluginHost();
    const std::string out = testing::internal::GetCapturedStdout();
    // The reply file goes below the folder named by XDG_RUNTIME_DIR, which the fixture has pointed
    // at home/run.
    const std::string reply = home.file("run") + "/org.tindralux/" + kPluginReplyFileName;
    EXPECT_EQ(out, "pluginreturn -clearmods -id NULLID\npluginreturn -filter " + reply
                       + " -id 7\npluginreturn -filter " + reply + " -id 7\n");
    EXPECT_TRUE(fs::is_regular_file(reply));

    // A reply that cannot be written: no answer line, and the user is told.
    ShownDialog shown;
    testing::internal::CaptureStdout();
    {
        // Files written in this block may not grow past 64 bytes, so the reply fails partway with
        // the system's "File too large". The limit ends with the block and later writes are free
        // of it.
        const testsupport::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.active);
        acceptNextDialog(shown);
        window->sendToPluginHost();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(shown.title, "Filter Save Error");
    EXPECT_EQ(shown.text.toStdString(), "The filter could not be written to " + reply + ": File too large");
}

// A window in plug-in mode with its own channel, fed through a pipe as the host feeds
// standard input.
class PluginModeWindow : public WindowWithHome
{
protected:
    // Does not call the base SetUp, which would open an ordinary window first. It repeats the
    // folder steps and then builds the window in plug-in mode.
    void SetUp() override
    {
        ASSERT_FALSE(home.path.empty());
        fs::create_directories(home.path / ".config");
        fs::create_directories(home.path / "run");
        window = std::make_unique<MainWindow>(nullptr, QString(), true);
        ASSERT_NE(window->fPluginChannel, nullptr);
    }

    // Runs the window's reader over the text until its end and every request was handled.
    void feed(const std::string& text)
    {
        // The two ends of a pipe: the reader thread takes ends[0] as its standard input, and this
        // thread writes the text to ends[1].
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // Set on the reader thread and polled on this one, so it has to be atomic.
        std::atomic<bool> done{false};
        std::thread reader([&] {
            pluginStdinReader(window->fPluginChannel, ends[0]);
            done = true;
        });
        // Everything is written in one go and the end is then closed. The close is what gives the
        // reader its end of input; without it the loop below would not finish.
        ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(ends[1]);
        // Both conditions are needed: done says that all text was read, and pending says that the
        // requests taken from it were handled. Leaving on done alone could miss a request still
        // waiting for this thread's event loop.
        while (!done || window->fPluginChannel->pending() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Joined after the loop, so this thread kept handling events for as long as the reader
        // might have waited on them. The read end is closed once no one uses it.
        reader.join();
        ::close(ends[0]);
    }
};

TEST_F(PluginModeWindow, RequestsReachTheTrayAndTheAnswerCarriesTheirId)
{
    // The space in the name checks the quotes in the request: without them the path would break
    // off after "a".
    writeExposure(home.file("a b.tlf"), 1.3f);
    const std::string reply = home.file("run") + "/org.tindralux/" + kPluginReplyFileName;
    testing::internal::CaptureStdout();
    feed("pluginrequestedit -filter \"" + home.file("a b.tlf") + "\" -id 7\n");
    EXPECT_EQ(titles(trayFilters()), std::vector<std::string>{"Exposure"});
    EXPECT_STREQ(tray().displayName().c_str(), "a b.tlf");
    EXPECT_STREQ(window->fPluginRequestId.c_str(), "7");
    window->sendToPluginHost();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("pluginreturn -filter " + reply + " -id 7\n"), std::string::npos) << out;
    // Must be found before the next check, because find and rfind also agree when the text is
    // missing altogether. When it is present, equal positions mean that it occurs once.
    ASSERT_NE(out.find("PLUGIN DONE LOOKING"), std::string::npos) << out;
    EXPECT_EQ(out.find("PLUGIN DONE LOOKING"), out.rfind("PLUGIN DONE LOOKING")) << "closing lines once";

    // A request of only an id empties the tray.
    testing::internal::CaptureStdout();
    feed("pluginrequestedit -id 9\n");
    EXPECT_EQ(trayFilters().count, 0);
    window->sendToPluginHost();
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("pluginreturn -clearmods -id 9\n"), std::string::npos) << out;
}

TEST_F(WindowWithHome, TheTabHoldsTheDefaultsInTheirSections)
{
    // Reads the sections from the tool panel in the order in which it shows them; a new home has
    // no stars, session presets or saved presets of its own.
    const GrowArray<PresetSection> sections = window->fToolPanel->presetSections();
    std::vector<std::string> names;
    for (const PresetSection& section : sections)
        names.push_back(section.name.c_str());
    // Guards the iterator range and the index below, which reach into the first four names and
    // would run past the end of a shorter list. The exact count is checked at the end.
    ASSERT_GE(names.size(), 23u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
        (std::vector<std::string>{"Starred", "Session Presets", "My Presets", "Architecture"}));
    // Section 2 is "My Presets". In a fresh home it holds just the one example.
    EXPECT_EQ(titles(sections[2].filters), std::vector<std::string>{"Custom Example"});
    EXPECT_EQ(names.back(), "Vintage");
    EXPECT_EQ(names.size(), 23u);
}

} // namespace

// A window whose presets folder holds five presets of its own.
class WindowWithPresets : public WindowWithHome
{
protected:
    // The files have to exist before the base SetUp opens the window, which lists them from its
    // start. Amounts run from 1.1 for P0 to 1.5 for P4, so no two presets are alike.
    void SetUp() override
    {
        ASSERT_FALSE(home.path.empty());
        fs::create_directories(presets());
        for (int i = 0; i < 5; ++i)
            writeExposure(presets() + "P" + std::to_string(i) + ".tlf", 1.1f + 0.1f * i);
        WindowWithHome::SetUp();
    }
};

TEST_F(WindowWithPresets, NextAndPreviousWrapAround)
{
    EXPECT_EQ(titles(window->fToolPanel->presetImageMods()),
        (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}));
    // Starts at the last of five, so one step forward wraps from 4 to 0 and one step back wraps
    // from 0 to 4.
    window->fCurrentPresetIndex = 4;
    window->nextPresetButtonPressed();
    EXPECT_EQ(window->fCurrentPresetIndex, 0);
    EXPECT_STREQ(tray().displayName().c_str(), "P0");
    window->previousPresetButtonPressed();
    EXPECT_EQ(window->fCurrentPresetIndex, 4);
    // The tray shows the preset's filter and not a tile called P4, as stepping through presets
    // puts their contents in the tray unwrapped.
    EXPECT_EQ(titles(trayFilters()), std::vector<std::string>{"Exposure"});
}

TEST_F(WindowWithPresets, ShiftClickNestsAPresetWhole)
{
    addExposure(0.8f);
    // The pointer belongs to the tool panel. It is used for several calls here, with no change to
    // the presets in between.
    ImageMod* preset = window->fToolPanel->presetImageMods()[2];
    // With the last argument true the preset is added as one compound after the filter already
    // there, and keeps its title P2.
    window->applyPreset(preset, true, true, true);
    ASSERT_EQ(trayFilters().count, 2);
    EXPECT_EQ(trayFilters()[1]->kind(), kKindCompound);
    EXPECT_EQ(titles(trayFilters()), (std::vector<std::string>{"Exposure", "P2"}));
    // Gives the preset's position in the panel's list, which is 2 for the third of P0 to P4.
    EXPECT_EQ(window->setCurrentPreset(preset), 2);

    // Without Shift the preset's filters replace the tray's.
    window->applyPreset(preset, false, true, false);
    EXPECT_EQ(titles(trayFilters()), std::vector<std::string>{"Exposure"});
}

TEST_F(WindowWithPresets, SavingUpdatingAndDeletingPresetFiles)
{
    addExposure(1.5f);
    answerNextModal<DialogWindow>([](DialogWindow* dialog) {
        EXPECT_EQ(dialog->form.inputField->maxLength(), 26);
        // A name that would climb out of the presets folder if used as a path. The file becomes
        // _._x.tlf, with the leading dot and the slash replaced, while the title stays ../x as
        // typed.
        dialog->form.inputField->setText("../x");
        dialog->accept();
    });
    window->saveFavoriteFilterPrompt();
    EXPECT_TRUE(fs::is_regular_file(presets() + "_._x.tlf"));
    std::vector<std::string> mine;
    // Sections are found by name, since their position can shift with what the panel holds.
    for (const PresetSection& s : window->fToolPanel->presetSections())
        if (s.name == GrowString("My Presets"))
            mine = titles(s.filters);
    EXPECT_EQ(mine, (std::vector<std::string>{"../x", "P0", "P1", "P2", "P3", "P4"}));

    // Update writes what the tray holds now into the preset's file.
    TSPanelItemListButton* row = nullptr;
    // Searches all tabs for the list button of P1. Should several rows match, the last one found
    // is used.
    for (const TabRecord& tab : window->fToolPanel->tabs)
        for (TSPanelItem* item : tab.items)
            if (auto* r = dynamic_cast<TSPanelItemListButton*>(item); r && r->filter->title() == GrowString("P1"))
                row = r;
    ASSERT_NE(row, nullptr);
    // Empties the tray first, so that the two exposures added next are all the update can write;
    // P1's file held one before.
    window->loadFilterSlot(QString());
    addExposure(1.9f);
    addExposure(0.5f);
    answerNextModal<DialogWindow>([](DialogWindow* dialog) { dialog->accept(); });
    window->updateFavoriteClicked(row);
    int status = -1;
    // The list that comes back holds filters that this test deletes itself after counting them.
    const GrowArray<ImageMod*> written = readFilterFile((presets() + "P1.tlf").c_str(), window->prototypeFilters(), &status);
    EXPECT_EQ(written.count, 2);
    for (ImageMod* f : written)
        delete f;
    // The row has to follow the file: its own compound now holds two filters, without the window
    // being opened again.
    EXPECT_EQ(static_cast<ImageModCompound*>(row->filter)->subFilters.count, 2);

    answerNextModal<DialogWindow>([](DialogWindow* dialog) { dialog->accept(); });
    // Confirming removes the file and the row, so the button pointer is not used after this.
    window->deleteFavoriteClicked(row);
    EXPECT_FALSE(fs::exists(presets() + "P1.tlf"));
    EXPECT_EQ(titles(window->fToolPanel->presetImageMods()), (std::vector<std::string>{"../x", "P0", "P2", "P3", "P4"}));
}

// Starred presets are written when the window closes and starred again by the next one.
TEST_F(WindowWithPresets, StarsOutliveTheWindow)
{
    // Finds a preset's own row by title and passes over rows marked as linked. It looks the row up
    // anew at each call, because starring can change the tab's items and an old pointer might no
    // longer hold.
    const auto row = [&](const char* title) -> TSPanelItemListButton* {
        for (TSPanelItem* item : window->fToolPanel->tabs[kPresetsTab].items)
            if (auto* r = dynamic_cast<TSPanelItemListButton*>(item);
                r && !r->linked && r->filter->title() == GrowString(title))
                return r;
        return nullptr;
    };
    // Gives an empty list when there is no such section, so a missing section fails on the size
    // check.
    const auto starredSection = [&] {
        for (const PresetSection& s : window->fToolPanel->presetSections())
            if (s.name == GrowString("Starred"))
                return titles(s.filters);
        return std::vector<std::string>();
    };
    // Starred in the order P3, P1, against the alphabet, so that keeping this order can be told
    // apart from sorting.
    for (const char* title : {"P3", "P1"}) {
        ASSERT_NE(row(title), nullptr) << title;
        window->modButtonClicked(row(title), false, true);
    }
    const std::vector<std::string> shown = starredSection();
    ASSERT_EQ(shown.size(), 2u);
    window->close();
    // Read after the close, which is what writes the list. The entries are full file paths, not
    // titles.
    const GrowArray<GrowString> stored = appPreferences().getStringArray("StarredFilterList", {});
    ASSERT_EQ(stored.count, 2);
    EXPECT_STREQ(stored[0].c_str(), (presets() + "P3.tlf").c_str());
    EXPECT_STREQ(stored[1].c_str(), (presets() + "P1.tlf").c_str());

    // The new window is built before the assignment destroys the closed one. It has to find the
    // stars in the preferences alone.
    window = openWindow();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> starred;
    for (const TSPanelItemListButton* r : window->fToolPanel->starredRows)
        starred.push_back(r->filter->sourcePath().c_str());
    EXPECT_EQ(starred, (std::vector<std::string>{presets() + "P3.tlf", presets() + "P1.tlf"}));
    EXPECT_EQ(starredSection(), shown) << "the section keeps its order";
    // The preferences outlive this window and its home, so the list is emptied to keep paths into
    // a removed folder away from later tests.
    appPreferences().setStringArray("StarredFilterList", {});
}

TEST_F(WindowWithPresets, SessionPresetsKeepCounting)
{
    ShownDialog shown;
    acceptNextDialog(shown);
    // The tray is still empty, so there is nothing to keep and a dialog says so.
    window->addSessionPreset();
    EXPECT_EQ(shown.title, "No Adjustments");

    addExposure(1.3f);
    // Answers the dialog of the first preset made. The second call has no answer waiting and is
    // expected to go through without a dialog.
    acceptNextDialog(shown);
    window->addSessionPreset();
    EXPECT_EQ(shown.title, "Session Preset");
    window->addSessionPreset();
    const std::vector<std::string> made = titles(window->fToolPanel->presetImageMods());
    // Session presets come before those from the folder, so the first two titles are the new ones.
    EXPECT_EQ(std::vector<std::string>(made.begin(), made.begin() + 2),
        (std::vector<std::string>{"Session Preset 1", "Session Preset 2"}));
    // An open quicklook, which holds the presets' filters, closes first.
    window->fPresetsQuicklook->show();
    answerNextModal<DialogWindow>([](DialogWindow* dialog) { dialog->accept(); });
    testing::internal::CaptureStdout();
    window->clearSessionPresets();
    EXPECT_FALSE(window->fPresetsQuicklook->isVisible());
    // Searching backwards from position 0 finds the text only at the very start, so this asks
    // whether the output begins with that line; more may follow.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("clear presets choice 1\n", 0), 0u);
    window->addSessionPreset();
    // Clearing removes the presets but not the counter: after 1 and 2 the next is 3, so a name is
    // not used twice in a session.
    EXPECT_EQ(titles(window->fToolPanel->presetImageMods()),
        (std::vector<std::string>{"Session Preset 3", "P0", "P1", "P2", "P3", "P4"}));
}

namespace {

TEST_F(WindowWithHome, MenuEntriesReachTheFilterFilesAndPresets)
{
    for (const char* text : {"Add Session Preset", "Clear Session Presets", "Load Filter...", "Export Filter...",
             "Export Filter LUT...", "Save Filter to Presets..."}) {
        QAction* action = actionTexted(*window, text);
        ASSERT_NE(action, nullptr) << text;
        EXPECT_TRUE(action->isEnabled()) << text;
    }
    addExposure(1.4f);
    // The export goes through the menu entry and ends in graded.cube, the extension being added to
    // the typed name.
    answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(QString::fromStdString(home.file("graded")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    actionTexted(*window, "Export Filter LUT...")->trigger();
    EXPECT_TRUE(fs::is_regular_file(home.file("graded.cube")));
    EXPECT_STREQ(appPreferences().getString("LastLutExportDir", "").c_str(), home.file("graded.cube").c_str());

    answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(QString::fromStdString(home.file("graded.cube")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    actionTexted(*window, "Load Filter...")->trigger();
    // Loading from the menu replaces the tray: the exposure is gone and the exported table is the
    // one filter left.
    ASSERT_EQ(trayFilters().count, 1);
    EXPECT_NE(dynamic_cast<ImageModLUT3D*>(trayFilters()[0]), nullptr);
    EXPECT_STREQ(tray().displayName().c_str(), "graded.cube");
}

TEST_F(WindowWithHome, ALutExportNamesTheTilesItLeavesOutAndHoldsTheRest)
{
    ImageModTint tint(ColorRGBA(255.0f, 120.0f, 0.0f, 255.0f));
    tint.variableAt(0)->ensureFloat()->value = 0.5f;
    tray().addFilter(&tray().fRootCompound, &tint, false, false);
    // Taken from the window's prototypes by title, as a filter that the export can't put into a
    // table. The cast is needed because addFilter takes a pointer to non-const.
    const ImageMod* bleed = nullptr;
    for (const ImageMod* prototype : window->prototypeFilters())
        if (prototype->title() == GrowString("35mm Bleed"))
            bleed = prototype;
    ASSERT_NE(bleed, nullptr);
    tray().addFilter(&tray().fRootCompound, const_cast<ImageMod*>(bleed), false, false);
    tray().rebuildNodes();
    ASSERT_EQ(trayFilters().count, 2);

    // Cancelled at the list: nothing is asked or written.
    QString title;
    QString text;
    // Takes whichever dialog comes first and rejects it. If that were the file dialog, title would
    // stay empty and the check below would fail rather than leave the dialog waiting.
    answerNextModal<QDialog>([&](QDialog* shown) {
        if (auto* dialog = qobject_cast<DialogWindow*>(shown)) {
            title = dialog->windowTitle();
            text = dialog->form.dialogText->text();
        }
        shown->reject();
    });
    actionTexted(*window, "Export Filter LUT...")->trigger();
    EXPECT_EQ(title, "Tiles Left Out Of The LUT");
    EXPECT_TRUE(text.endsWith("\n\n35mm Bleed")) << text.toStdString();
    EXPECT_FALSE(text.contains("Tint"));

    const auto chooseLook = [&](QFileDialog* files) {
        files->selectFile(QString::fromStdString(home.file("look")));
        QMetaObject::invokeMethod(files, "accept");
    };
    // The same export again, this time carried through. After the list of left-out tiles is
    // accepted the file dialog follows, so its answer is installed before the accept. A file
    // dialog that came at once would be answered directly.
    answerNextModal<QDialog>([&](QDialog* shown) {
        if (auto* files = qobject_cast<QFileDialog*>(shown))
            return chooseLook(files);
        answerNextModal<QFileDialog>(chooseLook);
        shown->accept();
    });
    actionTexted(*window, "Export Filter LUT...")->trigger();
    ASSERT_TRUE(fs::is_regular_file(home.file("look.cube")));

    // The table is the tint's alone.
    fs::create_directory(home.path / "alone");
    // Exports the tint by itself under the same file name in another folder. Equal bytes show that
    // the tile left out had no effect on the table.
    GrowArray<ImageMod*> alone;
    alone.append(&tint);
    ASSERT_TRUE(writeFilterStack(alone, GrowString((home.path / "alone" / "look.cube").c_str()), true));
    EXPECT_EQ(readFile(home.file("look.cube")), readFile((home.path / "alone" / "look.cube").string()));
}

// Needs none of the fixture's presets or settings, just a runtime folder of its own. The variable
// is set before the window is built and restored after the window is gone.
TEST(MainWindowPluginMode, SendToPremiereAnswersTheHost)
{
    testsupport::TempFolder run;
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.path.string());
    MainWindow window(nullptr, QString(), true);
    QAction* send = actionTexted(window, "Send To Premiere");
    ASSERT_NE(send, nullptr);
    testing::internal::CaptureStdout();
    // Goes through the menu action, and with an empty tray and no request it gives the same line
    // as a direct call to sendToPluginHost.
    send->trigger();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pluginreturn -clearmods -id NULLID\n");
}

} // namespace
