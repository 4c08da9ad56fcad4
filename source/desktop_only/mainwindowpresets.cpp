// The presets: the default presets installed at start, the presets tab built from the
// presets folder, and saving, updating, deleting and keeping session presets.

#include "mainwindow.h"

#include "dialogwindow.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/utility/filterfiles.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "presetlists.h"
#include "traywidget.h"
#include "tspanelitemlistbutton.h"
#include "tspreviewchooser.h"
#include "tstoolpanel.h"
#include "utilities/filterarchive.h"
#include "utilities/files.h"
#include "utilities/xmlpreferences.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>

namespace {

constexpr int kMaxPresetNameLength = 26;

// The row a starred copy stands for; the row itself otherwise.
TSPanelItemListButton* originalRow(TSToolPanel& panel, TSPanelItemListButton* row)
{
    // starredCopies and starredRows run in parallel: the copy at index i stands for the row at
    // index i, so both must grow and shrink together. A button found as copy 2 yields row 2.
    for (int i = 0; i < panel.starredCopies.count; ++i)
        if (panel.starredCopies[i] == row)
            return panel.starredRows[i];
    return row;
}

// The presets quicklook holds the presets' filters while it is open.
void closePresetsQuicklook(TSPreviewChooser* quicklook)
{
    // A null or hidden quicklook is left alone, so callers need no test of their own. They must
    // call this before they remove presets, while the filters it holds still exist.
    if (quicklook && quicklook->isVisible())
        quicklook->closeButtonPressed();
}

QString titleOf(const ImageMod* filter)
{
    return QString::fromUtf8(filter->title().c_str());
}

} // namespace

// Both flags are cleared first, so an early return for a missing settings or documents folder
// reads as nothing installed and nothing older.
void MainWindow::installDefaultFilters(bool& installed, bool& older)
{
    installed = false;
    older = false;
    const GrowString settings = settingsFolderPath();
    const TSString documents = documentsFolder(TSString());
    if (settings.length() == 0 || documents.empty())
        return;
    // The documents folder gets its closing slash here, while the settings folder is passed on as
    // it is. A version that was never stored counts as kDefaultFiltersVersion.
    const DefaultPresetsInstallation done = installDefaultPresets(settings, GrowString((documents + "/").c_str()),
        appPreferences().getFloat("DefaultFiltersVersion", kDefaultFiltersVersion));
    installed = done.installed;
    older = done.older;
}

// An empty result means there is no settings folder, and code that writes must test for it. The
// name is appended directly, so the settings path has to end in a slash.
GrowString MainWindow::presetsFolder() const
{
    const GrowString settings = settingsFolderPath();
    return settings.length() > 0 ? settings + "Presets/" : GrowString();
}

void MainWindow::rebuildPresetLists()
{
    // Qt stacks override cursors, so this needs the matching restore below; a return added between
    // the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fillPresetsTab(*fToolPanel, presetsFolder(), appPreferences().getStringArray("StarredFilterList", {}),
        prototypeFilters());
    QApplication::restoreOverrideCursor();
}

// Writes the tray to a file named after the chosen name, then hands the compound returned by
// writeTrayToFile to the panel. Cancelling or a failed write leaves the panel as it was.
void MainWindow::saveFavoriteFilterPrompt()
{
    GrowString name;
    DialogWindow ask("Choose Preset Name", "Enter a name for this style", "Save", "Cancel", this, "Preset Name",
        &name);
    ask.form.inputField->setMaxLength(kMaxPresetNameLength);
    ask.adjustSize();
    centerOnPrimaryScreen(&ask);
    if (ask.exec() != QDialog::Accepted)
        return;
    if (name.length() == 0) {
        showDialog(this, "Name Filter", "No filter name was chosen", "OK", "", "");
        return;
    }
    const GrowString folder = presetsFolder();
    const GrowString path = folder + presetFileName(name);
    if (folder.length() == 0) {
        setFailureReason("there is no settings folder");
        showFilterSaveError(path);
        return;
    }
    if (pathIsFile(path.c_str())
        && !showDialog(this, "Filter Overwrite Warning", "A filter already exists with that name. Overwrite filter?",
            "Overwrite", "Cancel", ""))
        return;
    ensureDirectory(folder);
    ImageModCompound* preset = nullptr;
    if (!writeTrayToFile(path, false, &preset))
        return;
    // The preset shows the name as typed, not the file name derived from it.
    preset->setName(name.c_str());
    fToolPanel->addPreset("My Presets", preset, true);
    if (fToolPanel->currentTab != kPresetsTab)
        fToolPanel->setCurrentTab(kPresetsTab);
    fToolPanel->setHeaderCollapsed(kPresetsTab, "My Presets", false);
}

// Session presets get no file: copies of the tray's filters go into a new compound that is handed
// to the panel.
void MainWindow::addSessionPreset()
{
    const GrowArray<ImageMod*> filters = filtersInWritingOrder(currentDocument().fTray->fRootCompound.subFilters);
    if (filters.count == 0) {
        showDialog(this, "No Adjustments", "There are no current adjustments to save as a session preset.", "OK", "",
            "");
        return;
    }
    auto* preset = new ImageModCompound((GrowString("Session Preset ") + fSessionPresetCounter).c_str());
    preset->addCopiesOf(filters);
    fToolPanel->addPreset("Session Presets", preset, false);
    if (fToolPanel->currentTab != kPresetsTab)
        fToolPanel->setCurrentTab(kPresetsTab);
    fToolPanel->setHeaderCollapsed(kPresetsTab, "Session Presets", false);
    if (fSessionPresetCounter == 1)
        showDialog(this, "Session Preset",
            "Your current adjustments have been saved as a temporary preset in the Sessions Presets section as "
            "Session Preset 1, and each following session preset will be saved with an increasing index. These "
            "presets will be auto-deleted when you close Tindralux, or when you choose Clear Session Presets from "
            "the menu.",
            "OK", "", "");
    // Raised last, because the title and the one-time notice both read the old value. Clearing
    // does not reset it: after presets 1 and 2 are cleared, the next one is number 3.
    ++fSessionPresetCounter;
}

void MainWindow::clearSessionPresets()
{
    const int choice = showDialog(this, "Clear Session Presets",
        "Are you sure you want to clear all session presets? This action cannot be undone.", "Continue", "Cancel", "");
    std::printf("clear presets choice %i\n", choice);
    if (!choice)
        return;
    closePresetsQuicklook(fPresetsQuicklook);
    fToolPanel->removePresetSection("Session Presets");
}

void MainWindow::deleteFavoriteClicked(TSPanelItemListButton* button)
{
    TSPanelItemListButton* row = originalRow(*fToolPanel, button);
    if (!showPlainTextDialog(this, "Delete Style",
            "Are you sure you want to permanently delete the preset " + titleOf(row->filter)
                + "? This action cannot be undone.",
            "Delete", "Cancel"))
        return;
    closePresetsQuicklook(fPresetsQuicklook);
    // The starred copy goes first, while the row it stands for still exists.
    if (row->starred)
        fToolPanel->removeStarred(row);
    // Read before removeItem takes the row away. A preset with an empty path has no file and only
    // leaves the panel.
    const GrowString source = row->filter->sourcePath();
    if (source.length() > 0)
        removeFile(source.c_str());
    fToolPanel->removeItem(row);
}

// Rewrites the preset's file from the tray, then moves the written result into the compound the
// row already holds, so pointers to that compound stay valid.
void MainWindow::updateFavoriteClicked(TSPanelItemListButton* button)
{
    TSPanelItemListButton* row = originalRow(*fToolPanel, button);
    if (!showPlainTextDialog(this, "Update Style",
            "Are you sure you want to permanently update the preset " + titleOf(row->filter)
                + " to what is currently in your adjustment tray? This action cannot be undone.",
            "Update", "Cancel"))
        return;
    auto* preset = dynamic_cast<ImageModCompound*>(row->filter);
    if (!preset || preset->sourcePath().length() == 0)
        return;
    ImageModCompound* written = nullptr;
    // A failed write returns before the preset in memory is touched.
    if (!writeTrayToFile(preset->sourcePath(), false, &written))
        return;
    preset->copySettingsFrom(*written);
    // The old subfilters must go before the list is overwritten, since nothing would point to them
    // afterwards.
    preset->deleteSubFilters();
    preset->subFilters = written->subFilters;
    // The filters now belong to preset; emptying this list keeps the delete below from taking them
    // along.
    written->subFilters = GrowArray<ImageMod*>();
    preset->filePath = written->filePath;
    delete written;
    row->update();
}
