// The menu bar, the window's own shortcut actions and its key handling. Every entry is
// one row of a table: its text, shortcuts, whether an open on-image tool blocks it, and
// its command. Dispatch goes by the action's exact text. A row without a command
// belongs to a part of the program that is not built yet: its entry stays disabled.

#include "mainwindow.h"

#include "traywidget.h"
#include "tsmediawidget.h"
#include "tstoolpanel.h"
#include "tspixelinfowindow.h"
#include "tsrenderqueuewindow.h"
#include "tstoolwidget.h"
#include "webaddresses.h"

#include "media/fileformats.h"
#include "platform/random.h"
#include "utilities/xmlpreferences.h"

#include <QAction>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <iterator>

namespace {

using MenuCommand = void (*)(MainWindow&, QAction&);

// Bits that a row combines with |. addMenuRows reads them once, while building; of these, kBlocked
// changes nothing at that moment but enters the action in the list that
// setToolBlockedActionsEnabled works through.
enum MenuFlags
{
    kSeparator = 1,
    kBlocked = 2,
    kCheckable = 4,
    kHidden = 8,        // made hidden
    kNormalOnly = 16,   // left out in plug-in mode
    kPluginHidden = 32, // made hidden in plug-in mode
};

// One entry of a menu table. The text is both the label and the key by which menuTriggered finds
// the row again, so two rows with the same text would both run the command of the first one in
// kAllRows.
struct MenuRow
{
    const char* text;
    // Up to two shortcuts. Slots not filled are null, and addMenuRows skips them.
    const char* keys[2];
    int flags;
    MenuCommand command;            // null: not built yet, the entry stays disabled
    // A pointer to a member of MainWindow, through which addMenuRows stores the new action. When a
    // row is left out, as in plug-in mode, the member it names is not written.
    QAction* MainWindow::*kept = nullptr; // the window's pointer to the action, if any
};

constexpr MenuRow kSeparatorRow = {"", {}, kSeparator, nullptr};
// Carries both bits because addMenuRows tests kNormalOnly first: in plug-in mode the line is
// dropped before it can be added as a separator.
constexpr MenuRow kNormalSeparatorRow = {"", {}, kSeparator | kNormalOnly, nullptr};

// The current document's display at a zoom about the pointer; 0 fits.
void zoomTo(MainWindow& window, float zoom)
{
    window.currentDocument().fDisplay->setZoom(zoom, -1, -1);
}

// The filters are refreshed after the turn, so that they are applied to the image in its new
// orientation.
void rotate(MainWindow& window, bool clockwise)
{
    window.currentDocument().fDisplay->rotateImage90(clockwise);
    window.updateDisplayFilters(false);
}

// The page is looked up by its exact text in kHelpPages; a text without an entry there opens
// nothing.
void openWebPage(const char* text)
{
    for (const HelpPage& page : kHelpPages)
        if (std::strcmp(page.text, text) == 0)
            QDesktopServices::openUrl(QUrl(QString::fromUtf8(page.address)));
}

// This table and kFilePluginRows are alternatives, of which buildMenus adds just one. That is why
// both can use the "s" and "Ctrl+s" shortcuts without a clash.
const MenuRow kFileNormalRows[] = {
    {"Load Photo/Video...", {"o", "Ctrl+o"}, kBlocked, [](MainWindow& w, QAction&) { w.showLoadMediaDialog(); },
     &MainWindow::fLoadMediaAction},
    {"Save As...", {"s", "Ctrl+Shift+s"}, 0, [](MainWindow& w, QAction&) { w.saveMedia(false, true); },
     &MainWindow::fSaveAsAction},
    {"Save Over Original", {"Ctrl+s"}, 0, [](MainWindow& w, QAction&) { w.saveMedia(false, false); }},
    {"Save Video Frame...", {"Ctrl+F"}, 0, [](MainWindow& w, QAction&) { w.saveMedia(true, true); }},
    {"Preview Video", {"Space"}, kBlocked, [](MainWindow& w, QAction&) { w.previewVideo(); }},
    {"Close Media", {"Ctrl+W"}, kBlocked, [](MainWindow& w, QAction&) { w.closeMedia(); }},
    {"New Tab", {"Ctrl+t"}, kBlocked, [](MainWindow& w, QAction&) { w.newDocumentTab(); }, &MainWindow::fNewTabAction},
    kSeparatorRow,
    {"Reveal Current File", {}, 0, [](MainWindow& w, QAction&) { w.runCommand(9); }},
    {"Next Frame", {"Shift+Right"}, kBlocked, [](MainWindow& w, QAction&) { w.stepFrame(1); }},
    {"Previous Frame", {"Shift+Left"}, kBlocked, [](MainWindow& w, QAction&) { w.stepFrame(-1); }},
    kSeparatorRow,
    {"Capture Desktop Screenshot...", {}, kBlocked,
     [](MainWindow& w, QAction&) {
         // The window leaves the desktop before the grab.
         w.hide();
         // The command returns at once and the grab follows two seconds later from the event loop,
         // which gives the hidden window time to disappear. With the window as the receiver, Qt
         // drops the call if the window is destroyed first.
         QTimer::singleShot(2000, &w, &MainWindow::screenshotTimerFired);
     }},
    {"Create Slideshow...", {}, kBlocked, [](MainWindow& w, QAction&) { w.createSlideshow(); }},
    {"Create Video Using Audio File...", {}, kBlocked, [](MainWindow& w, QAction&) { w.createVideoWithAudio(); }},
    {"Batch Process Folder...", {"Ctrl+B"}, kBlocked, [](MainWindow& w, QAction&) { w.batchProcessFolder(); }},
};

const MenuRow kFilePluginRows[] = {
    {"Send To Premiere", {"s", "Ctrl+s"}, 0, [](MainWindow& w, QAction&) { w.sendToPluginHost(); }},
};

const MenuRow kFileCommonRows[] = {
    kSeparatorRow,
    {"Add Session Preset", {"="}, kBlocked, [](MainWindow& w, QAction&) { w.addSessionPreset(); }},
    {"Clear Session Presets", {}, 0, [](MainWindow& w, QAction&) { w.clearSessionPresets(); }},
    kSeparatorRow,
    {"Load Filter...", {"Ctrl+l"}, kBlocked, [](MainWindow& w, QAction&) { w.showLoadFilterDialog(); }},
    {"Export Filter...", {"Ctrl+e"}, 0, [](MainWindow& w, QAction&) { w.showExportFilterDialog(false); },
     &MainWindow::fExportFilterAction},
    {"Export Filter LUT...", {}, kBlocked, [](MainWindow& w, QAction&) { w.showExportFilterDialog(true); }},
    {"Save Filter to Presets...", {"+"}, kBlocked, [](MainWindow& w, QAction&) { w.saveFavoriteFilterPrompt(); },
     &MainWindow::fSaveFilterToPresetsAction},
    {"Reveal Presets Folder", {}, 0, [](MainWindow& w, QAction&) { w.runCommand(10); }},
    kSeparatorRow,
    {"Preferences...", {}, kBlocked, [](MainWindow& w, QAction&) { w.showPreferences(); }},
};

// These rows are added to the window itself, not to a menu. The table must hold no separator,
// because addMenuRows casts the owner to QMenu for one.
const MenuRow kWindowRows[] = {
    {"Load Previous", {"Left"}, kNormalOnly, [](MainWindow& w, QAction&) { w.loadAdjacentMedia(-1); }},
    {"Load Next", {"Right"}, kNormalOnly, [](MainWindow& w, QAction&) { w.loadAdjacentMedia(1); }},
};

// Rows without kBlocked, such as undo, redo and the video start and end points, keep their enabled
// state while a tool is open on the image.
const MenuRow kEditRows[] = {
    {"Undo", {"Ctrl+Z"}, 0, [](MainWindow& w, QAction&) { w.undoRedo(true); }},
    {"Redo", {"Ctrl+Shift+Z"}, 0, [](MainWindow& w, QAction&) { w.undoRedo(false); }},
    kSeparatorRow,
    {"Crop/Straighten", {"Ctrl+K"}, kBlocked, [](MainWindow& w, QAction&) { w.openCropTool(); }},
    {"Rotate Left", {"L"}, kBlocked, [](MainWindow& w, QAction&) { rotate(w, false); }, &MainWindow::fRotateLeftAction},
    {"Rotate Right", {"R"}, kBlocked, [](MainWindow& w, QAction&) { rotate(w, true); }, &MainWindow::fRotateRightAction},
    kSeparatorRow,
    {"Set Video Start Point", {"Alt+["}, 0, [](MainWindow& w, QAction&) { w.setVideoStartPoint(); }},
    {"Set Video End Point", {"Alt+]"}, 0, [](MainWindow& w, QAction&) { w.setVideoEndPoint(); }},
    kSeparatorRow,
    {"Bake Adjustments", {}, kBlocked, [](MainWindow& w, QAction&) { w.bakeAdjustments(); }},
    kSeparatorRow,
    {"Toggle Original", {"/"}, kBlocked, [](MainWindow& w, QAction&) { w.previewButtonPressed(); },
     &MainWindow::fToggleOriginalAction},
    {"Next Preset", {}, kBlocked, [](MainWindow& w, QAction&) { w.nextPresetButtonPressed(); }},
    {"Previous Preset", {}, kBlocked, [](MainWindow& w, QAction&) { w.previousPresetButtonPressed(); }},
    {"Remix Up", {"Ctrl+Up"}, kBlocked | kHidden, [](MainWindow& w, QAction&) { w.remixShownFilters(10); }},
    {"Remix Down", {"Ctrl+Down"}, kBlocked | kHidden, [](MainWindow& w, QAction&) { w.remixShownFilters(-10); }},
    {"Random Preset", {"Ctrl+r"}, kBlocked,
     [](MainWindow& w, QAction&) {
         // The random number is stored as it comes, without being reduced to the number of
         // presets; nextPresetButtonPressed then steps on from it.
         w.fCurrentPresetIndex = nextRandom();
         w.nextPresetButtonPressed();
     },
     &MainWindow::fRandomPresetAction},
    kSeparatorRow,
    {"Nest Selected Tiles", {"n", "Ctrl+n"}, kBlocked, [](MainWindow& w, QAction&) { w.nestOrUnnest(true); },
     &MainWindow::fNestAction},
    {"Unnest Selected Tile", {"Shift+n"}, kBlocked, [](MainWindow& w, QAction&) { w.nestOrUnnest(false); }},
};

// The numbers passed by the histogram rows (0 to 4) and the view mode rows (0 to 2) are what tells
// these commands apart, so they must stay in step with what toggleHistogramView and setViewMode
// expect.
const MenuRow kViewRows[] = {
    {"Presets Quicklook", {"P"}, kBlocked, [](MainWindow& w, QAction&) { w.showPresetsQuicklook(false); },
     &MainWindow::fPresetsQuicklookAction},
    {"Presets Quicklook (Append)", {"Shift+P"}, kBlocked, [](MainWindow& w, QAction&) { w.showPresetsQuicklook(true); }},
    {"Files Quicklook", {"F"}, kBlocked, [](MainWindow& w, QAction&) { w.showFilesQuicklook(false); }},
    {"Files Quicklook (Current Adjustments)", {"Shift+F"}, kBlocked,
     [](MainWindow& w, QAction&) { w.showFilesQuicklook(true); }},
    kSeparatorRow,
    {"Zoom To 100%", {"8"}, 0, [](MainWindow& w, QAction&) { zoomTo(w, 1.0f); }},
    {"Zoom To Fit", {"9"}, 0, [](MainWindow& w, QAction&) { zoomTo(w, 0.0f); }},
    {"Zoom Toggle", {"0"}, 0,
     [](MainWindow& w, QAction&) {
         const TSMediaWidget* display = w.currentDocument().fDisplay;
         // Goes to 100% when fitted or below 100%, and otherwise to fit. A free zoom of 0.5
         // becomes 1, while 1 or 2 becomes fit; a small image fitted at 3 goes to 1, because fit
         // mode is tested first.
         zoomTo(w, display->fitMode() || display->zoom() < 1.0f ? 1.0f : 0.0f);
     }},
    kSeparatorRow,
    {"Show/Hide Tray", {"T"}, kBlocked, [](MainWindow& w, QAction&) { w.hideTrayButtonPressed(); },
     &MainWindow::fShowHideTrayAction},
    {"Show/Hide Tool Panel", {"Shift+T"}, kBlocked, [](MainWindow& w, QAction&) { w.toggleToolPanel(); },
     &MainWindow::fShowHideToolPanelAction},
    {"Show/Hide Render Queue", {"Q"}, 0, [](MainWindow& w, QAction&) { w.toggleToolWindow(w.fRenderQueueWindow); }},
    {"Show/Hide Pixel Inspector", {"I"}, 0,
     [](MainWindow& w, QAction&) { w.toggleToolWindow(w.fPixelInspectorWindow); }},
    kSeparatorRow,
    {"Luminance Histogram", {"1"}, 0, [](MainWindow& w, QAction&) { w.toggleHistogramView(0); }},
    {"RGB Histogram", {"2"}, 0, [](MainWindow& w, QAction&) { w.toggleHistogramView(1); }},
    {"Luminance Waveform", {"3"}, 0, [](MainWindow& w, QAction&) { w.toggleHistogramView(2); }},
    {"RGB Waveform", {"4"}, 0, [](MainWindow& w, QAction&) { w.toggleHistogramView(3); }},
    {"Chrominance Chart", {"5"}, 0, [](MainWindow& w, QAction&) { w.toggleHistogramView(4); }},
    kSeparatorRow,
    {"Toggle Interface", {"Shift+Tab"}, kBlocked, [](MainWindow& w, QAction&) { w.toggleInterfaceVisibility(); }},
    {"Cycle Interface", {"Alt+Tab"}, kBlocked, [](MainWindow& w, QAction&) { w.cycleInterfaceVisibility(); }},
    kSeparatorRow,
    {"Single View", {}, kBlocked | kCheckable | kPluginHidden, [](MainWindow& w, QAction&) { w.setViewMode(0); },
     &MainWindow::fSingleViewAction},
    {"Split Screen Vertical", {}, kBlocked | kCheckable | kPluginHidden,
     [](MainWindow& w, QAction&) { w.setViewMode(1); }, &MainWindow::fSplitVerticalAction},
    {"Split Screen Horizontal", {}, kBlocked | kCheckable | kPluginHidden,
     [](MainWindow& w, QAction&) { w.setViewMode(2); }, &MainWindow::fSplitHorizontalAction},
    kNormalSeparatorRow,
    {"Autohide Controls", {}, kCheckable,
     [](MainWindow& w, QAction& a) {
         // Qt flips a checkable action before it emits the signal, so isChecked() is already the
         // new state. It goes to the live field and to the preferences together.
         w.fAutohideControls = a.isChecked();
         appPreferences().setBool("AutohideControls", a.isChecked(), true);
     },
     &MainWindow::fAutohideAction},
    {"Show Hover Previews", {}, kCheckable,
     [](MainWindow& w, QAction& a) {
         // The tool panel holds this setting itself, so there is nothing to write to while no
         // panel exists.
         if (w.fToolPanel)
             w.fToolPanel->hoverPreviews = a.isChecked();
     },
     &MainWindow::fHoverPreviewsAction},
    kSeparatorRow,
    {"Media Info", {"Ctrl+i"}, 0, [](MainWindow& w, QAction&) { w.showMediaInfo(); }},
};

// One command serves all the web entries: the action's own text picks the page. Renaming such a
// row therefore needs the same change in kHelpPages, or the entry stops opening anything.
void openPage(MainWindow&, QAction& action)
{
    openWebPage(action.text().toUtf8().constData());
}

const MenuRow kHelpRows[] = {
    {"Help Website", {}, 0, openPage},
    kSeparatorRow,
    {"Send Feedback", {}, 0, openPage},
    {"Sign Up For The Newsletter", {}, 0, openPage},
    {"Tessavoy Blog", {}, 0, openPage},
    {"Follow Us On Social Media", {}, 0, openPage},
    kSeparatorRow,
    {"About", {}, 0,
     [](MainWindow& w, QAction&) {
         MainWindow::showPlainTextDialog(&w, "About", QString::fromUtf8(versionText().c_str()), "OK", "");
     }},
};

// Pairs a table with its length, so that tables of different sizes can stand in one array.
struct RowList
{
    const MenuRow* rows;
    int count;
};

// The compiler deduces N from the array, so adding or removing a row needs no count to be changed
// by hand.
template <int N>
constexpr RowList rowsOf(const MenuRow (&rows)[N])
{
    return {rows, N};
}

// Everything menuTriggered can find. A new table has to be added here as well as in buildMenus,
// otherwise its entries appear but do nothing. Both file tables can be listed whatever the mode,
// since the rows not built have no action that could trigger them.
const RowList kAllRows[] = {rowsOf(kFileNormalRows), rowsOf(kFilePluginRows), rowsOf(kFileCommonRows),
                            rowsOf(kWindowRows),     rowsOf(kEditRows),       rowsOf(kViewRows),
                            rowsOf(kHelpRows)};

// Makes the rows' actions on the owner (a menu, or the window for actions in no menu).
void addMenuRows(MainWindow& window, QWidget* owner, const MenuRow* rows, int count)
{
    for (int i = 0; i < count; ++i) {
        const MenuRow& row = rows[i];
        // Has to come before the separator test, or kNormalSeparatorRow would still draw its line
        // in plug-in mode.
        if (window.fPluginMode && (row.flags & kNormalOnly))
            continue;
        if (row.flags & kSeparator) {
            // The cast is valid only for a menu as owner, which is what every table containing
            // separators is given.
            static_cast<QMenu*>(owner)->addSeparator();
            continue;
        }
        // The window is the parent, not the menu, so the action lives as long as the window does
        // unless it is deleted earlier.
        QAction* action = new QAction(QString::fromUtf8(row.text), &window);
        QList<QKeySequence> keys;
        for (const char* key : row.keys)
            if (key)
                keys.append(QKeySequence(QString::fromUtf8(key)));
        // Qt treats the first key as the primary shortcut and shows that one in the menu; the
        // second works without being shown.
        action->setShortcuts(keys);
        action->setCheckable(row.flags & kCheckable);
        // Either condition hides the action. "Single View" has kPluginHidden and so is visible
        // only outside plug-in mode, while "Remix Up" has kHidden and is made hidden in both.
        action->setVisible(!(row.flags & kHidden) && !(window.fPluginMode && (row.flags & kPluginHidden)));
        action->setEnabled(row.command != nullptr);
        // Remembered so that closing a tool, which enables the blocked actions again, doesn't also
        // enable an entry that has no command.
        if (!row.command)
            window.fUnbuiltActions.append(action);
        if (row.flags & kBlocked)
            window.fToolLockedActions.append(action);
        // The member access binds tighter than .*, so this reads as window.*(row.kept).
        if (row.kept)
            window.*row.kept = action;
        owner->addAction(action);
    }
}

} // namespace

// fPluginMode must have its final value before this runs, since it decides which rows are made at
// all and nothing here adds them later.
void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Added to the style sheet already on the bar, so earlier rules stay in force except where
    // these override them.
    bar->setStyleSheet(bar->styleSheet() + "QMenuBar {background-color: #444444;}"
                                           "QMenuBar::item {padding: 5px 6px; background-color: #444444;}"
                                           "QMenuBar::item:selected { background-color: #888888;}");
    fFileMenu = bar->addMenu("File");
    if (fPluginMode)
        addMenuRows(*this, fFileMenu, kFilePluginRows, int(std::size(kFilePluginRows)));
    else
        addMenuRows(*this, fFileMenu, kFileNormalRows, int(std::size(kFileNormalRows)));
    addMenuRows(*this, fFileMenu, kFileCommonRows, int(std::size(kFileCommonRows)));
    // One connection for each menu covers all its entries, because QMenu emits triggered with the
    // action that was chosen.
    connect(fFileMenu, &QMenu::triggered, this, &MainWindow::menuTriggered);

    // In no menu: their shortcuts work while the window has the focus.
    const int before = actions().count();
    addMenuRows(*this, this, kWindowRows, int(std::size(kWindowRows)));
    // Only the actions from index before onward are new. Connecting from there leaves alone those
    // the window already had; if it had 3 and two are added, indexes 3 and 4 are connected.
    const QList<QAction*> all = actions();
    for (int i = before; i < all.count(); ++i)
        connect(all[i], &QAction::triggered, this, &MainWindow::actionTriggered);

    fEditMenu = bar->addMenu("Edit");
    fEditMenu->setTitle("Edit ");
    addMenuRows(*this, fEditMenu, kEditRows, int(std::size(kEditRows)));
    connect(fEditMenu, &QMenu::triggered, this, &MainWindow::menuTriggered);

    fViewMenu = bar->addMenu("View");
    addMenuRows(*this, fViewMenu, kViewRows, int(std::size(kViewRows)));
    connect(fViewMenu, &QMenu::triggered, this, &MainWindow::menuTriggered);

    fHelpMenu = bar->addMenu("Help ");
    addMenuRows(*this, fHelpMenu, kHelpRows, int(std::size(kHelpRows)));
    connect(fHelpMenu, &QMenu::triggered, this, &MainWindow::menuTriggered);
}

// Called with false while a tool holds the image and with true afterwards. Only rows marked
// kBlocked are in the list; an action that is also in fUnbuiltActions stays disabled in either
// case.
void MainWindow::setToolBlockedActionsEnabled(bool enabled)
{
    for (QAction* action : fToolLockedActions)
        action->setEnabled(enabled && fUnbuiltActions.indexOf(action) < 0);
}

// The common end of all menus and of the window's own shortcuts. curveMenuTriggered is asked
// first, and when it returns true the tables are not searched.
void MainWindow::menuTriggered(QAction* action)
{
    if (!action || curveMenuTriggered(action))
        return;
    const QByteArray text = action->text().toUtf8();
    for (const RowList& list : kAllRows)
        for (int i = 0; i < list.count; ++i) {
            const MenuRow& row = list.rows[i];
            // The text is compared by content, byte for byte in UTF-8. Code that changes an
            // action's text at run time would cut it off from its row. Separators are passed over
            // because their empty text could match an action without a label.
            if (!(row.flags & kSeparator) && text == row.text) {
                // The enabled state is tested again here, since this method can also be called
                // directly. A match ends the search even when the command isn't run.
                if (row.command && action->isEnabled())
                    row.command(*this, *action);
                return;
            }
        }
}

// QAction::triggered doesn't say which action it came from, so sender() supplies it. Outside a
// signal call that is null, which menuTriggered ignores.
void MainWindow::actionTriggered()
{
    menuTriggered(qobject_cast<QAction*>(sender()));
}

void MainWindow::closeMedia()
{
    // Asked before anything is touched, so a refusal leaves the medium, path and tools as they
    // were.
    if (!confirmDocumentClose(fCurrentDocument, nullptr))
        return;
    DocumentTab& document = currentDocument();
    document.fDisplay->closeMedia();
    document.fPath = "";
    document.fTray->clearToolCompound();
    // The tab goes only when there is another one; the last tab stays, as an empty document. The
    // document reference isn't used after this call, as closing the tab may end the document's
    // life.
    if (fDocuments.count >= 2)
        documentTabWantsClosing(document.fTabId);
    updateLayout();
    refreshWindowState();
}

// With a video the step moves by frames. With a photo, or nothing loaded, the same keys walk
// through the folder, where loadAdjacentMedia does nothing if there is no path.
void MainWindow::stepFrame(int step)
{
    if (currentDocument().fDisplay->hasVideo())
        stepVideoFrames(step);
    else
        loadAdjacentMedia(step);
}

void MainWindow::nestOrUnnest(bool nest)
{
    TrayWidget* tray = currentDocument().fTray;
    // The undo state must be taken before the tiles change, or undo would return to the changed
    // sequence.
    tray->pushSequenceUndo();
    if (nest)
        tray->nestSelected();
    else
        tray->unnestSelected();
    trayContentChanged();
}

// Receives the keys that no enabled shortcut has claimed. Tiles are deleted and deselected here,
// and the up and down arrows step through the presets.
void MainWindow::keyPressEvent(QKeyEvent* event)
{
    TrayWidget* tray = currentDocument().fTray;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        // While a tool is open these keys leave the tiles alone, so a tile can't be removed from
        // under it.
        if (fCurrentTool)
            break;
        // Fetched before the undo step, so that pressing Delete with nothing selected doesn't
        // leave an empty entry in the undo history.
        const GrowArray<int> selected = tray->selectedIndices();
        if (selected.count == 0)
            break;
        tray->pushSequenceUndo();
        tray->deleteFilters(selected);
        // Comes before updateDisplayFilters, so that the display isn't drawn from results cached
        // with the deleted filters.
        currentDocument().fDisplay->markCacheDirty();
        refreshTileControls();
        updateDisplayFilters(false);
        refreshWindowState();
        break;
    }
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An open tool has first claim on these keys. The first press asks it to exit and keeps
        // the selection; a press with no tool open clears the selection.
        if (fCurrentTool) {
            toolRequestedExit(fCurrentTool);
            break;
        }
        tray->clearSelection();
        refreshTileControls();
        updateDisplayFilters(false);
        break;
    case Qt::Key_Up:
        previousPresetButtonPressed();
        break;
    case Qt::Key_Down:
        nextPresetButtonPressed();
        break;
    default:
        break;
    }
}
