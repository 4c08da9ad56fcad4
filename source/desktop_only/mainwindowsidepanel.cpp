// The side panel: the Adjustments tab with one button per catalogue filter of the
// program's registry (the buttons show those very instances), the File Browser tab over
// the thumbnail cache, and what the panel's buttons do to the tray.

#include "mainwindow.h"

#include "traywidget.h"
#include "tsmediawidget.h"
#include "tspanelitembigbutton.h"
#include "tspanelitemlistbutton.h"
#include "tstoolpanel.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemod.h"
#include "filters/engine/imagemodcompound.h"
#include "utilities/startupglobals.h"
#include "utilities/xmlpreferences.h"

#include <QApplication>
#include <QFileDialog>

#include <cstdio>
#include <mutex>

namespace {

// Tab numbers and command numbers are separate: both start at 0, but the first names a tab of the
// panel and the second is what a button hands to runCommand.
constexpr int kAdjustmentsTab = 0;
constexpr int kCropCommand = 0;
constexpr int kSpotHealCommand = 1;

// Ties a registry section to its header. The section value also indexes the start and count arrays
// of the registry layout.
struct SectionHeader
{
    RegistrySection section;
    const char* name;
    const char* icon;
};

// In panel order; the Borders header comes right before Utility's.
const SectionHeader kSectionHeaders[] = {
    {kSectionBasics, "Basics", ":/img/tools_icon_basics.png"},
    {kSectionLight, "Advanced Light", ":/img/tools_icon_light.png"},
    {kSectionColor, "Advanced Color", ":/img/tools_icon_color.png"},
    {kSectionPhotographic, "Photographic", ":/img/tools_icon_photographic.png"},
    {kSectionSelectors, "Masks", ":/img/tools_icon_selectors.png"},
    {kSectionUtility, "Utility", ":/img/tools_icon_utility.png"},
};

} // namespace

// Makes the panel, connects its signals, adds the tabs and fills the Adjustments tab from the
// registry. The presets and file buttons come later, from rebuildPresetLists and
// setBrowsingFolder.
void MainWindow::buildSidePanel()
{
    fToolPanel = new TSToolPanel(this);
    connect(fToolPanel, &TSToolPanel::modButtonClicked, this, &MainWindow::modButtonClicked);
    connect(fToolPanel, &TSToolPanel::comIDButtonClicked, this, &MainWindow::comIDButtonClicked);
    connect(fToolPanel, &TSToolPanel::deleteButtonClicked, this, &MainWindow::deleteFavoriteClicked);
    connect(fToolPanel, &TSToolPanel::updateButtonClicked, this, &MainWindow::updateFavoriteClicked);
    connect(fToolPanel, &TSToolPanel::imageModHovered, this, &MainWindow::imageModHovered, Qt::UniqueConnection);
    connect(fToolPanel, &TSToolPanel::fileHovered, this, &MainWindow::filePathHovered, Qt::UniqueConnection);
    connect(fToolPanel, &TSToolPanel::fileButtonClicked, this,
            [this](TSString path) { openMediaFile(QString::fromUtf8(path.c_str())); });
    // Opening the File Browser tab rescans its folder and rebuilds the buttons, so they follow
    // what is on disk by then.
    connect(fToolPanel, &TSToolPanel::tabClicked, this, [this](int tab) {
        if (tab != kFileBrowserTab)
            return;
        setBrowsingFolder(fThumbnailCache.fBrowsingFolder);
        flushThumbnailCache();
    });

    fToolPanel->addTab(kAdjustmentsTab, "Adjustments");
    fToolPanel->addTab(kPresetsTab, "Presets");
    fToolPanel->addTab(kFileBrowserTab, "File Browser");

    // The registry holds every border; those marked for the panel get a button.
    const RegistryLayout& layout = programFilterRegistryLayout();
    const GrowArray<ImageMod*> prototypes = filterRegistry().prototypes();
    fPanelBorders.clear();
    // A section is a run in the prototype list: with start 10 and count 3 it covers indices 10, 11
    // and 12. Only pointers are collected, so the panel shows the registry's own borders.
    for (int i = 0; i < layout.count[kSectionBorders]; ++i) {
        ImageMod* border = prototypes[layout.start[kSectionBorders] + i];
        if (border->fromCatalogue)
            fPanelBorders.append(border);
    }

    fCropButton = fToolPanel->addCommandButton(kAdjustmentsTab, kCropCommand, "Crop/Straighten", false, true);
    fSpotHealButton = fToolPanel->addCommandButton(kAdjustmentsTab, kSpotHealCommand, "Spot Heal", false, true);

    {
        // The preferences are read before the lock is taken, which keeps the lock down to the two
        // assignments that fill the shared font names.
        XmlPreferences& preferences = appPreferences();
        const GrowString lastFont = preferences.getString("LastFont", "");
        const GrowArray<GrowString> recentFonts = preferences.getStringArray("FavoriteFontsList", {});
        const std::lock_guard<std::mutex> lock(fontListLock);
        lastFontName() = lastFont;
        favoriteFontNames() = recentFonts;
    }

    for (const SectionHeader& header : kSectionHeaders) {
        const int start = layout.start[header.section];
        const int count = layout.count[header.section];
        if (count == 0)
            continue;
        // Borders have no entry in the table; their header and buttons are slipped in when the
        // loop reaches Utility.
        if (header.section == kSectionUtility) {
            fToolPanel->addHeader(kAdjustmentsTab, "Borders", ":/img/tools_icon_borders.png");
            for (ImageMod* border : fPanelBorders)
                fToolPanel->addImageModButton(false, kAdjustmentsTab, border, true, false);
        }
        fToolPanel->addHeader(kAdjustmentsTab, header.name, header.icon);
        for (int i = 0; i < count; ++i) {
            ImageMod* filter = prototypes[start + i];
            // Borders arrive with this mark already set or not; the filters of the other sections
            // are all marked here as they get their button.
            filter->fromCatalogue = true;
            fToolPanel->addImageModButton(false, kAdjustmentsTab, filter, true, false);
        }
    }
    fToolPanel->setCurrentTab(kAdjustmentsTab);
}

void MainWindow::setBrowsingFolder(const TSString& folder)
{
    // The tab may be rebuilt from inside one of its own buttons' presses: read the
    // folder before anything is cleared.
    const TSString path = withTrailingSlash(folder);
    // The parameter may be a reference to this very field, as when the tab is clicked, so only the
    // local copy is used from here on.
    fThumbnailCache.fBrowsingFolder = path;
    fThumbnailCache.rescanFolder();
    // Raised before the test below, so a visible tab gets its thumbnails now and a hidden one
    // leaves the work to a later flush.
    fThumbnailWorkPending = true;
    if (fToolPanel->currentTab == kFileBrowserTab)
        flushThumbnailCache();

    // Everything in the tab is rebuilt, the two big buttons included, since clearTab empties it as
    // a whole.
    fToolPanel->clearTab(kFileBrowserTab);
    fToolPanel->addFileBigButton(
        [this](bool append) {
            std::printf("wants append %i\n", append ? 1 : 0);
            showFilesQuicklook(append);
        },
        "Quicklook", true, false);
    fToolPanel->addFileBigButton([this](bool) { chooseBrowsingFolder(); }, "Choose Folder...", false, true);
    for (const TSString& entry : fThumbnailCache.entries())
        if (entry.fileExists())
            fToolPanel->addFileButton(entry);
    fToolPanel->headerToggled(nullptr);
}

// Cancelling changes neither the folder nor the preference, so callers that need a folder must
// test for one afterwards.
void MainWindow::chooseBrowsingFolder()
{
    XmlPreferences& preferences = appPreferences();
    const GrowString start = preferences.getString("LastMediaLoadPath", "");
    const QString chosen = QFileDialog::getExistingDirectory(this, "Choose Browsing Folder",
                                                             QString::fromUtf8(start.c_str()),
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    // Kept in a named variable because constData() points into it and is used twice below. The
    // slash makes /home/pictures into /home/pictures/.
    const QByteArray folder = (chosen + "/").toUtf8();
    setBrowsingFolder(TSString(folder.constData()));
    preferences.setString("LastMediaLoadPath", GrowString(folder.constData()), false);
}

// A click on the star only toggles the star and never touches the tray. Any other click applies
// the button's filter and makes it the current preset if it is one.
void MainWindow::modButtonClicked(TSPanelItemListButton* button, bool append, bool star)
{
    if (star) {
        fToolPanel->toggleStarred(button);
        return;
    }
    ImageMod* filter = button->linkedImageMod();
    if (!filter)
        return;
    // Shift does two things: it appends even without the plus, and it keeps a preset whole as one
    // compound instead of spreading its filters over the tray.
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    applyPreset(filter, append || shift, true, shift);
    setCurrentPreset(filter);
}

void MainWindow::comIDButtonClicked(TSPanelItemBigButton* button, bool append)
{
    int command = button->commandId;
    // The plus of the presets tab's buttons asks for their appending forms.
    if (append && (command == 2 || command == 4))
        ++command;
    runCommand(command);
}

// Puts a filter or preset into the tray, then brings the display and controls up to date. The side
// panel's clicks, the preset stepping and the chosen filter previews all come through here.
void MainWindow::applyPreset(ImageMod* filter, bool append, bool select, bool keepWhole)
{
    DocumentTab& document = currentDocument();
    TrayWidget& tray = *document.fTray;
    // The undo step is pushed before anything changes, so that it holds the tray as it was. A tray
    // without an undo stack is not marked as modified here.
    if (tray.fUndoStack) {
        tray.fModified = true;
        tray.pushSequenceUndo();
    }
    tray.clearSelection();

    const int kind = filter->kind();
    // Plain filters and borders are always added to what is there. Other kinds replace the tray's
    // filters unless appending was asked for.
    if (kind == kKindPlain || kind == kKindBorder)
        append = true;
    else if (!append)
        tray.clearFilters(true);

    // Tells addFilter whether the filter is one of the program's prototypes or comes from
    // elsewhere, such as a saved preset.
    const bool prototype = prototypeFilters().indexOf(filter) >= 0;
    auto* compound = dynamic_cast<ImageModCompound*>(filter);
    if (!compound || keepWhole) {
        const int index = tray.addFilter(tray.fShownCompound, filter, append, prototype);
        // A negative index means nothing was added, so there is nothing to select.
        if (select && index >= 0)
            tray.setSelection(GrowArray<int>{index});
    } else {
        // A preset's filters take the tray's place, the tray its name.
        if (!append)
            tray.setFilterName(compound->title());
        for (const ImageMod* sub : compound->subFilters)
            tray.addFilter(tray.fShownCompound, sub, false, prototype);
    }
    // Follows the last change to the filters, so the nodes are rebuilt once for the whole preset
    // and not once for each subfilter.
    tray.rebuildNodes();

    document.fDisplay->markCacheDirty();
    refreshTileControls();
    updateDisplayFilters(false);
    refreshWindowState();
}

// The presets tab's current entry comes with the presets.
int MainWindow::setCurrentPreset(ImageMod* filter)
{
    const GrowArray<ImageMod*> presets = fToolPanel->presetImageMods();
    for (int i = 0; i < presets.count; ++i)
        if (presets[i] == filter) {
            fCurrentPresetIndex = i;
            break;
        }
    return fCurrentPresetIndex;
}

void MainWindow::stepPreset(int step)
{
    const GrowArray<ImageMod*> presets = fToolPanel->presetImageMods();
    const int n = presets.count;
    if (n == 0)
        return;
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // n: from index 0 of 5 a step of -1 gives -1, then 4, and from index 4 a step of 1 gives 0.
    fCurrentPresetIndex = ((fCurrentPresetIndex + step) % n + n) % n;
    // Applied without appending, so a stepped-to preset replaces the one before it, and nothing is
    // selected.
    applyPreset(presets[fCurrentPresetIndex], false, false, false);
}

void MainWindow::nextPresetButtonPressed()
{
    stepPreset(1);
}

void MainWindow::previousPresetButtonPressed()
{
    stepPreset(-1);
}

// Unlike a click in the panel, this ignores Shift: a chosen preset is always spread into its
// filters.
void MainWindow::filterPreviewChosen(ImageMod* filter, bool append)
{
    applyPreset(filter, append, true, false);
    setCurrentPreset(filter);
}
