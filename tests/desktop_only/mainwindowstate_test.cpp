/*
 * Checks the state a main window keeps between runs, and undo across documents. Stored geometry is
 * fitted to a screen, the written preferences are read back both as raw text and through
 * XmlPreferences, and collapsed sections go from the store into a new window's panel. The last of
 * these works on the shared application preferences, so it has to store its value before the
 * window is built; the file test uses a store of its own in a temporary folder.
 */
#include "mainwindow.h"

#include "mainwindowtesting.h"
#include "trayfilters.h"
#include "tstoolpanel.h"

#include "tessavoy_std_core/testsupport.h"
#include "utilities/xmlpreferences.h"

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <sstream>
#include <string>

TEST(MainWindowState, StoredGeometryIsKeptOnScreen)
{
    // The screen is 1920 by 1080 and neither side goes below 400. In the second case x falls from
    // 3000 to 1520, which leaves 1920 - 1520 = 400 for the width of 2500. Fractions are cut off,
    // not rounded: 10.9 gives 10.
    const struct
    {
        const char* stored;
        QRect expected;
    } cases[] = {
        {"100 100 1200 800", QRect(100, 100, 1200, 800)}, // what an empty store reads
        {"3000 50 2500 900", QRect(1520, 50, 400, 900)},
        {"-50 -50 100 100", QRect(0, 0, 400, 400)},
        {"", QRect(0, 0, 900, 700)},
        {"10 20", QRect(10, 20, 400, 400)}, // missing numbers read 0
        {"10.9 20.2 1000.7 600", QRect(10, 20, 1000, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(restoredWindowGeometry(c.stored, 1920, 1080), c.expected);
    }
}

TEST(MainWindowState, TheTenKeysAreWrittenInOrderWithPointDecimals)
{
    auto window = openWindow();
    // German number formatting uses a decimal comma, so a writer that followed the locale would
    // produce "3,000000" in the second pass.
    for (const char* numbers : {"C", "de_DE.utf8"}) {
        SCOPED_TRACE(numbers);
        testsupport::TempFolder folder;
        const std::string path = folder.file("prefs.xml");
        // setlocale returns null where the locale is not installed; nothing has changed then, and
        // the pass is skipped.
        if (!std::setlocale(LC_NUMERIC, numbers))
            continue;
        {
            XmlPreferences store(path.c_str());
            window->writeWindowState(store);
            ASSERT_TRUE(store.save());
        }
        // Back to the point before the file is read, so that only the writing runs under the other
        // locale.
        std::setlocale(LC_NUMERIC, "C");
        std::ifstream file(path);
        std::stringstream read;
        read << file.rdbuf();
        const std::string text = read.str();
        size_t last = 0;
        for (const char* key :
             {"CollapsedToolSections", "PreferencesVersion", "DefaultFiltersVersion", "WindowGeometry", "IsFullscreen",
              "UseHoverPreviews", "CurrentTab", "LastFont", "FavoriteFontsList", "StarredFilterList"}) {
            // The trailing space ends the name, so a longer key that merely begins with this one
            // is not taken for it.
            const size_t at = text.find(std::string("<") + key + " ");
            ASSERT_NE(at, std::string::npos) << key;
            EXPECT_GE(at, last) << key;
            // A key found at 40 sets this to 41, and the next one must then start at 41 or later.
            last = at + 1;
        }
        EXPECT_NE(text.find("<PreferencesVersion type=\"float\">3.000000<"), std::string::npos) << text;
        EXPECT_NE(text.find("<DefaultFiltersVersion type=\"float\">4.300000<"), std::string::npos);
        XmlPreferences back(path.c_str());
        const QRect place = window->geometry();
        // The huge screen keeps the upper limits from moving or shrinking the window, so the
        // stored text must give back its exact place.
        EXPECT_EQ(restoredWindowGeometry(back.getString("WindowGeometry", ""), 100000, 100000), place);
    }
}

TEST(MainWindowState, UndoAndRedoActOnTheCurrentTray)
{
    auto window = openWindow();
    // Fetched before the new tab is opened, because currentDocument() refers to the new document
    // afterwards.
    TrayWidget* other = window->currentDocument().fTray;
    window->newDocumentTab();
    TrayWidget* tray = window->currentDocument().fTray;
    const TrayTestFilter filter("A");
    for (TrayWidget* each : {other, tray}) {
        // Pushed before the filter is added, so the recorded state is the empty tray that undo
        // returns to.
        each->pushSequenceUndo();
        each->addFilter(each->fShownCompound, &filter, false, false);
    }
    // Created after the setup, so it counts only the signals from undo and redo.
    QSignalSpy adjusted(tray, &TrayWidget::trayAdjusted);

    window->undoRedo(true);
    EXPECT_EQ(tray->fRootCompound.subFilters.count, 0);
    EXPECT_EQ(other->fRootCompound.subFilters.count, 1) << "the other document keeps its tile";
    EXPECT_EQ(adjusted.count(), 1) << "the window re-renders on the tray's signal";
    window->undoRedo(false);
    EXPECT_EQ(tray->fRootCompound.subFilters.count, 1);
    EXPECT_EQ(adjusted.count(), 2);
}

TEST(MainWindowState, StoredSectionsAreCollapsedAndWrittenBack)
{
    XmlPreferences& preferences = appPreferences();
    const GrowArray<GrowString> defaults = {"0 Advanced Light", "0 Advanced Color", "0 Photographic",
                                            "0 Borders",        "0 Utility",        "0 Masks"};
    // The empty list matters as a case of its own: a stored empty list means nothing is collapsed,
    // and must not bring the defaults back.
    for (const GrowArray<GrowString>& stored : {defaults, GrowArray<GrowString> {"0 Masks"}, GrowArray<GrowString> {}}) {
        SCOPED_TRACE(stored.count);
        preferences.setStringArray("CollapsedToolSections", stored);
        auto window = openWindow();
        GrowArray<GrowString> written;
        // The panel gives bare names, so "Masks" gets the prefix of the stored entries and becomes
        // "0 Masks".
        for (const GrowString& name : window->fToolPanel->collapsedHeaders(0))
            written.append(GrowString("0 ") + name);
        std::vector<std::string> expected;
        for (const GrowString& entry : stored)
            expected.push_back(entry.c_str());
        std::vector<std::string> collapsed;
        for (const GrowString& entry : written)
            collapsed.push_back(entry.c_str());
        // Both sides are sorted because the panel's order may differ from the stored one; only the
        // set of names matters here.
        std::sort(expected.begin(), expected.end());
        std::sort(collapsed.begin(), collapsed.end());
        EXPECT_EQ(collapsed, expected);
    }
}
