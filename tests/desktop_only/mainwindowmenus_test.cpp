/*
 * Checks the window's commands in two ways: by comparing the menus with a table of texts,
 * shortcuts and tool locks, and by triggering entries or sending keys and reading what changed.
 * The table check goes through expectEntries, which brings both sides to the same key notation
 * before comparing. The behaviour tests open a window, put media, tabs or filters into it and then
 * look at documents, tray and undo stack. Order counts in the table: an entry moved within its
 * menu fails just like a missing one.
 */
#include "mainwindow.h"

#include "mainwindowtesting.h"
#include "trayfilters.h"
#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"
#include "utilities/files.h"
#include "utilities/xmlpreferences.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One expected menu entry. An empty keys list means that the entry has no shortcut at all.
struct Entry
{
    const char* text;
    std::vector<const char*> keys;
    // True when the action must be in the window's fToolLockedActions, the list checked by
    // expectEntries.
    bool blocked;
};

using Menu = std::vector<Entry>;

// Compares the exact text, so "Edit " needs its trailing space. Gives null when no title matches;
// callers that use the menu for more than one step assert on it first.
QMenu* menuTitled(MainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// Turns the shortcuts into text in their stored order, so that a failed comparison prints readable
// keys and a changed order of shortcuts shows up too.
std::vector<std::string> keyTexts(const QList<QKeySequence>& keys)
{
    std::vector<std::string> texts;
    for (const QKeySequence& key : keys)
        texts.push_back(key.toString().toStdString());
    return texts;
}

// Sends the table's spelling through QKeySequence and back, which evens out the case of letters:
// "Ctrl+o" in the table and "Ctrl+O" from an action end up as the same text.
std::vector<std::string> keyTexts(const std::vector<const char*>& keys)
{
    QList<QKeySequence> sequences;
    for (const char* key : keys)
        sequences.append(QKeySequence(key));
    return keyTexts(sequences);
}

// Separators are dropped before comparing, so the table does not list them and moving one goes
// unnoticed here.
void expectEntries(MainWindow& window, const QList<QAction*>& actions, const Menu& expected)
{
    std::vector<QAction*> entries;
    for (QAction* action : actions)
        if (!action->isSeparator())
            entries.push_back(action);
    // Sizes must agree before the loop indexes both lists with the same i. On a mismatch this
    // returns from the helper alone, and the calling test goes on to its next menu.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(entries[i]->text().toStdString(), expected[i].text);
        EXPECT_EQ(keyTexts(entries[i]->shortcuts()), keyTexts(expected[i].keys));
        // indexOf gives -1 for an action that is not in the list, so "at least 0" means locked.
        // Both directions are checked: an entry locked by mistake fails as well.
        EXPECT_EQ(window.fToolLockedActions.indexOf(entries[i]) >= 0, expected[i].blocked);
    }
}

} // namespace

TEST(MainWindowMenus, EveryEntryHasItsTextShortcutsAndToolBlock)
{
    auto window = openWindow();
    QStringList titles;
    for (QAction* action : window->menuBar()->actions())
        titles << action->text();
    // The spaces after Edit and Help belong to the titles, and the table below has to repeat them
    // for the lookup to succeed.
    EXPECT_EQ(titles, (QStringList {"File", "Edit ", "View", "Help "}));

    const struct
    {
        const char* title;
        Menu entries;
    } menus[] = {
        {"File",
         {{"Load Photo/Video...", {"o", "Ctrl+o"}, true},
          {"Save As...", {"s", "Ctrl+Shift+s"}, false},
          {"Save Over Original", {"Ctrl+s"}, false},
          {"Save Video Frame...", {"Ctrl+F"}, false},
          {"Preview Video", {"Space"}, true},
          {"Close Media", {"Ctrl+W"}, true},
          {"New Tab", {"Ctrl+t"}, true},
          {"Reveal Current File", {}, false},
          {"Next Frame", {"Shift+Right"}, true},
          {"Previous Frame", {"Shift+Left"}, true},
          {"Capture Desktop Screenshot...", {}, true},
          {"Create Slideshow...", {}, true},
          {"Create Video Using Audio File...", {}, true},
          {"Batch Process Folder...", {"Ctrl+B"}, true},
          {"Add Session Preset", {"="}, true},
          {"Clear Session Presets", {}, false},
          {"Load Filter...", {"Ctrl+l"}, true},
          {"Export Filter...", {"Ctrl+e"}, false},
          {"Export Filter LUT...", {}, true},
          {"Save Filter to Presets...", {"+"}, true},
          {"Reveal Presets Folder", {}, false},
          {"Preferences...", {}, true}}},
        {"Edit ",
         {{"Undo", {"Ctrl+Z"}, false},
          {"Redo", {"Ctrl+Shift+Z"}, false},
          {"Crop/Straighten", {"Ctrl+K"}, true},
          {"Rotate Left", {"L"}, true},
          {"Rotate Right", {"R"}, true},
          {"Set Video Start Point", {"Alt+["}, false},
          {"Set Video End Point", {"Alt+]"}, false},
          {"Bake Adjustments", {}, true},
          {"Toggle Original", {"/"}, true},
          {"Next Preset", {}, true},
          {"Previous Preset", {}, true},
          {"Remix Up", {"Ctrl+Up"}, true},
          {"Remix Down", {"Ctrl+Down"}, true},
          {"Random Preset", {"Ctrl+r"}, true},
          {"Nest Selected Tiles", {"n", "Ctrl+n"}, true},
          {"Unnest Selected Tile", {"Shift+n"}, true}}},
        {"View",
         {{"Presets Quicklook", {"P"}, true},
          {"Presets Quicklook (Append)", {"Shift+P"}, true},
          {"Files Quicklook", {"F"}, true},
          {"Files Quicklook (Current Adjustments)", {"Shift+F"}, true},
          {"Zoom To 100%", {"8"}, false},
          {"Zoom To Fit", {"9"}, false},
          {"Zoom Toggle", {"0"}, false},
          {"Show/Hide Tray", {"T"}, true},
          {"Show/Hide Tool Panel", {"Shift+T"}, true},
          {"Show/Hide Render Queue", {"Q"}, false},
          {"Show/Hide Pixel Inspector", {"I"}, false},
          {"Luminance Histogram", {"1"}, false},
          {"RGB Histogram", {"2"}, false},
          {"Luminance Waveform", {"3"}, false},
          {"RGB Waveform", {"4"}, false},
          {"Chrominance Chart", {"5"}, false},
          {"Toggle Interface", {"Shift+Tab"}, true},
          {"Cycle Interface", {"Alt+Tab"}, true},
          {"Single View", {}, true},
          {"Split Screen Vertical", {}, true},
          {"Split Screen Horizontal", {}, true},
          {"Autohide Controls", {}, false},
          {"Show Hover Previews", {}, false},
          {"Media Info", {"Ctrl+i"}, false}}},
        {"Help ",
         {{"Help Website", {}, false},
          {"Send Feedback", {}, false},
          {"Sign Up For The Newsletter", {}, false},
          {"Tessavoy Blog", {}, false},
          {"Follow Us On Social Media", {}, false},
          {"About", {}, false}}},
    };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.title);
        // The lookup uses the table's title, so a renamed menu stops the test here rather than
        // dereferencing null in the next step.
        QMenu* shown = menuTitled(*window, menu.title);
        ASSERT_TRUE(shown);
        expectEntries(*window, shown->actions(), menu.entries);
    }
    // These two belong to the window itself and stand in no menu, so they need a check of their
    // own.
    expectEntries(*window, window->actions(), {{"Load Previous", {"Left"}, false}, {"Load Next", {"Right"}, false}});
    // The entry is in the menu with its shortcut and was counted above, yet it must not be
    // visible.
    EXPECT_FALSE(actionTexted(*window, "Remix Up")->isVisible());
    EXPECT_TRUE(actionTexted(*window, "Single View")->isCheckable());

    // A tool closing enables the blocked commands again; one without a command stays off.
    window->setToolBlockedActionsEnabled(false);
    window->setToolBlockedActionsEnabled(true);
    // Enabling everything in the locked list would also switch on entries that have no command
    // behind them; those in fUnbuiltActions have to stay disabled through the off and on cycle.
    for (QAction* unbuilt : window->fUnbuiltActions)
        EXPECT_FALSE(unbuilt->isEnabled()) << unbuilt->text().toStdString();
    // The counterpart to the loop before: these entries do have a command and must come back after
    // the same cycle.
    for (const char* built : {"Preview Video", "Create Slideshow...", "Create Video Using Audio File..."})
        EXPECT_TRUE(actionTexted(*window, built)->isEnabled()) << built;
    EXPECT_TRUE(actionTexted(*window, "New Tab")->isEnabled());
}

TEST(MainWindowMenus, PlugInModeSendsInsteadOfLoadingAndSaving)
{
    // The third argument switches on plug-in mode. The window is built directly, with no file to
    // open, and is not shown by this test.
    MainWindow window(nullptr, QString(), true);
    EXPECT_EQ(actionTexted(window, "Load Photo/Video..."), nullptr);
    EXPECT_EQ(actionTexted(window, "Load Next"), nullptr);
    // Takes over both of the usual save keys, "s" and "Ctrl+s", and has to stand first in the File
    // menu.
    QAction* send = actionTexted(window, "Send To Premiere");
    ASSERT_TRUE(send);
    EXPECT_EQ(keyTexts(send->shortcuts()), keyTexts(std::vector<const char*> {"s", "Ctrl+s"}));
    EXPECT_EQ(menuTitled(window, "File")->actions().first(), send);
    EXPECT_FALSE(actionTexted(window, "Split Screen Vertical")->isVisible());
}

TEST(MainWindowMenus, CloseMediaEmptiesALoneDocumentAndClosesOneOfMany)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("a.png");
    ASSERT_TRUE(writePicture(photo, 64, 48));
    auto window = openWindow();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    // With a single document the command empties it and keeps it, so the count stays at 1 and the
    // title goes back to the bare program name.
    trigger(*window, "Close Media");
    EXPECT_EQ(window->fDocuments.count, 1);
    EXPECT_FALSE(window->currentDocument().fDisplay->hasMedia());
    EXPECT_EQ(window->windowTitle(), "Tindralux Studio");

    window->newDocumentTab();
    window->newDocumentTab();
    // The tab is remembered by its id, since positions shift when a tab closes. Two tabs were
    // added to the first, so closing one of three leaves two, and none of them may carry this id.
    const int closing = window->currentDocument().fTabId;
    trigger(*window, "Close Media");
    ASSERT_EQ(window->fDocuments.count, 2);
    for (const DocumentTab& document : window->fDocuments)
        EXPECT_NE(document.fTabId, closing);
}

TEST(MainWindowMenus, ZoomToggleGoesToFullSizeAndBackToFit)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("big.png");
    ASSERT_TRUE(writePicture(photo, 3000, 2000));
    auto window = openWindow();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    // The pointer is taken after the load and used across both toggles, which change how the
    // picture is shown but not which display the document has.
    const TSMediaWidget* display = window->currentDocument().fDisplay;
    ASSERT_TRUE(display->fitMode());
    trigger(*window, "Zoom Toggle");
    EXPECT_FALSE(display->fitMode());
    // Full size is stored as exactly 1, so a plain comparison is enough. The first toggle has to
    // leave fit mode as well as set the zoom.
    EXPECT_EQ(display->zoom(), 1.0f);
    trigger(*window, "Zoom Toggle");
    EXPECT_TRUE(display->fitMode());
}

TEST(MainWindowMenus, KeysActOnTheSelectedTilesAndTextFieldsKeepTheirLetters)
{
    auto window = openWindow();
    TrayWidget* tray = window->currentDocument().fTray;
    for (const char* name : {"A", "B"}) {
        // The filter lives for one pass of the loop, while the tray's entries are counted and
        // deleted after it.
        const TrayTestFilter filter(name);
        tray->addFilter(tray->fShownCompound, &filter, false, false);
    }
    UndoStack& undo = *tray->fUndoStack;

    // Delete with an empty selection must change nothing and must not leave an empty undo step
    // behind.
    QTest::keyClick(window.get(), Qt::Key_Delete);
    EXPECT_EQ(undo.fUndo.count, 0) << "nothing selected, nothing recorded";
    EXPECT_EQ(tray->fShownCompound->subFilters.count, 2);

    tray->setSelection({1});
    // Escape clears the selection without deleting: the count of selected tiles drops from 1 to 0.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(tray->selectedIndices().count, 0);

    // A letter typed into a field of the window is text, not the shortcut "n" (nest).
    tray->setSelection({0});
    // The field is a child of the window, so a key it did not take for itself could reach the
    // window's shortcuts.
    QLineEdit* field = new QLineEdit(window.get());
    field->show();
    field->setFocus();
    // Focus arrives through the event loop, not at once. The key is sent after it is really there,
    // with a wait of at most 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    QTest::keyClick(field, Qt::Key_N);
    EXPECT_EQ(field->text(), "n");
    EXPECT_EQ(undo.fUndo.count, 0);
    // The field goes before the next key is sent, so it can't take the Delete meant for the
    // window.
    delete field;

    window->setFocus();
    // Tile 0 is still selected from before the typing. Delete now removes it, taking the tiles
    // from 2 to 1 and recording one undo step.
    QTest::keyClick(window.get(), Qt::Key_Delete);
    EXPECT_EQ(tray->fShownCompound->subFilters.count, 1);
    EXPECT_EQ(undo.fUndo.count, 1);
}

TEST(MainWindowMenus, AutohideControlsIsStoredAtOnce)
{
    auto window = openWindow();
    QAction* autohide = actionTexted(*window, "Autohide Controls");
    // The test works from whatever state the preferences hold, so it checks for the opposite
    // rather than for a fixed value.
    const bool before = autohide->isChecked();
    autohide->trigger();
    EXPECT_EQ(window->fAutohideControls, !before);
    // A second reader is opened on the file itself, because the running program's preferences
    // could hold the new value without having written it.
    XmlPreferences stored(settingsFolderPath() + "TindraluxPrefs.xml");
    // The old value is given as the fallback, so a key missing from the file fails the check
    // instead of passing by luck.
    EXPECT_EQ(stored.getBool("AutohideControls", before), !before) << "the file holds it already";
    // Triggered a second time to put the setting back, as it is stored outside this window.
    autohide->trigger();
}
