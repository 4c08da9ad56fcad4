// Undo and redo, and the window state kept in the preferences between runs. Numbers
// go through the C locale both ways, so a comma-decimal desktop reads what it wrote.

#include "mainwindow.h"

#include "traywidget.h"
#include "tspanelitemlistbutton.h"
#include "tstoolpanel.h"
#include "tstoolwidget.h"

#include "platform/numbertext.h"
#include "utilities/startupglobals.h"
#include "utilities/xmlpreferences.h"

#include <QAction>
#include <QApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Cuts the fraction off toward zero, so "12.9" gives 12 and "-0.7" gives 0.
int truncatedNumber(const GrowString& token)
{
    return static_cast<int>(parseDoubleC(token.c_str()));
}

} // namespace

// The position is clamped first, and the size then has to fit what is left. On a 1920 by 1080
// screen, "1800 -50 300 2000" gives left 1520, top 0, width 400 (300 is raised to the minimum) and
// height 1080.
QRect restoredWindowGeometry(const GrowString& stored, int screenWidth, int screenHeight)
{
    if (stored.length() == 0)
        return QRect(0, 0, 900, 700);
    GrowString rest = stored;
    // Each call takes the next number off the front of the copy, so these four lines must keep the
    // order writeWindowState uses: left, top, width, height.
    const int x = truncatedNumber(rest.takeToken(false));
    const int y = truncatedNumber(rest.takeToken(false));
    const int w = truncatedNumber(rest.takeToken(false));
    const int h = truncatedNumber(rest.takeToken(false));
    const int left = x > screenWidth - 400 ? screenWidth - 400 : std::max(x, 0);
    const int top = y > screenHeight - 400 ? screenHeight - 400 : std::max(y, 0);
    // On a screen at least 400 pixels wide, left leaves 400 or more free, so the 400 minimum can't
    // push the right edge off the screen.
    const int width = w > screenWidth - left ? screenWidth - left : std::max(w, 400);
    const int height = h > screenHeight - top ? screenHeight - top : std::max(h, 400);
    return QRect(left, top, width, height);
}

void MainWindow::undoRedo(bool undo)
{
    // An open tool takes the step itself, and the document's own undo stack isn't stepped.
    if (fCurrentTool) {
        if (undo)
            fCurrentTool->undo(1, this);
        else
            fCurrentTool->redo(1);
        return;
    }
    TrayWidget* tray = currentDocument().fTray;
    if (undo)
        tray->fUndoStack->undo();
    else
        tray->fUndoStack->redo();
    emit tray->trayAdjusted();
}

bool MainWindow::saveWindowState()
{
    writeWindowState(appPreferences());
    appPreferences().save();
    return true;
}

void MainWindow::writeWindowState(XmlPreferences& preferences)
{
    // Each entry is the tab number, a space and the header's name, such as "0 Borders";
    // restoreWindowState splits it again at that space.
    GrowArray<GrowString> collapsed;
    for (int tab = 0; tab <= 1; ++tab)
        for (const GrowString& name : fToolPanel->collapsedHeaders(tab))
            collapsed.append(GrowString(formatC("%d ", tab).c_str()) + name);
    preferences.setStringArray("CollapsedToolSections", collapsed);
    preferences.setFloat("PreferencesVersion", 3.0f);
    preferences.setFloat("DefaultFiltersVersion", 4.3f);
    const QRect place = geometry();
    preferences.setString("WindowGeometry",
                          formatC("%d %d %d %d", place.left(), place.top(), place.width(), place.height()).c_str(),
                          false);
    preferences.setBool("IsFullscreen", isMaximized(), false);
    preferences.setBool("UseHoverPreviews", fToolPanel->hoverPreviews, false);
    preferences.setInt("CurrentTab", fToolPanel->currentTab, false);
    std::printf("\nsave last used font...");
    std::fflush(stdout);
    {
        // One lock covers both reads, so no other holder of fontListLock can change the fonts
        // between them. The block releases it before the starred rows are walked.
        const std::lock_guard<std::mutex> hold(fontListLock);
        preferences.setString("LastFont", lastFontName(), false);
        preferences.setStringArray("FavoriteFontsList", favoriteFontNames());
    }
    GrowArray<GrowString> starred;
    for (const TSPanelItemListButton* row : fToolPanel->starredRows) {
        const ImageMod* filter = row->linkedImageMod();
        const GrowString path = filter ? filter->sourcePath() : GrowString();
        if (path.length() > 0)
            starred.append(path);
    }
    preferences.setStringArray("StarredFilterList", starred);
}

bool MainWindow::restoreWindowState()
{
    XmlPreferences& preferences = appPreferences();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setGeometry(restoredWindowGeometry(preferences.getString("WindowGeometry", "100 100 1200 800"), screen.width(),
                                       screen.height()));
    // Maximizing comes after setGeometry, so the restored rectangle is what the window goes back
    // to when it is un-maximized.
    if (preferences.getBool("IsFullscreen", false))
        showMaximized();
    fToolPanel->hoverPreviews = preferences.getBool("UseHoverPreviews", true);
    fHoverPreviewsAction->setChecked(preferences.getBool("UseHoverPreviews", true));
    fAutohideAction->setChecked(preferences.getBool("AutohideControls", false));
    fToolPanel->setCurrentTab(0);
    fToolPanel->headerToggled(nullptr);
    const GrowArray<GrowString> collapsed = preferences.getStringArray(
        "CollapsedToolSections",
        {"0 Advanced Light", "0 Advanced Color", "0 Photographic", "0 Borders", "0 Utility", "0 Masks"});
    for (const GrowString& entry : collapsed) {
        GrowString rest = entry;
        const GrowString tab = rest.takeToken(false);
        const std::string text = entry.c_str();
        // Looks for the first space after the tab number, because names contain spaces too: "0
        // Advanced Light" gives tab 0 and the name "Advanced Light". An entry with no such space
        // gives an empty name.
        const std::size_t gap = text.find(' ', text.find(tab.c_str()) + tab.length());
        const GrowString name = gap == std::string::npos ? GrowString() : GrowString(text.substr(gap + 1).c_str());
        fToolPanel->setHeaderCollapsed(truncatedNumber(tab), name, true);
    }
    return true;
}
