// The documents: making, choosing and closing them, the hand-over of a tray's filters
// to its display, and the texts that follow the current document.

#include "mainwindow.h"

#include "qtwidgetdivider.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "tspanelitembigbutton.h"
#include "tsshuttlecontrol.h"
#include "tstabbar.h"
#include "tstabbutton.h"
#include "tstoolwidget.h"
#include "undostack.h"

#include <QLabel>

#include <algorithm>

namespace {

// The shuttle of a clip: positions are fractions of the clip, both ends hard limits.
void configureShuttle(TSShuttleControl& shuttle)
{
    // The range and its hard limits are both 0 to 1, and the in and out points start at the ends,
    // so a new shuttle selects the whole clip.
    shuttle.minimum = 0.0f;
    shuttle.maximum = 1.0f;
    shuttle.lowerLimit = 0.0f;
    shuttle.upperLimit = 1.0f;
    shuttle.lowerLimitOn = true;
    shuttle.upperLimitOn = true;
    shuttle.extendable = false;
    shuttle.inPoint = 0.0f;
    shuttle.outPoint = 1.0f;
    shuttle.mapToShownRange = false;
}

} // namespace

// Tab ids stay fixed while indexes shift. With ids 4, 5 and 6, closing 5 moves id 6 from index 2
// to index 1, so code that holds a tab across a change keeps its id and looks the index up again.
// -1 means that no document has the id.
int MainWindow::documentIndexForTab(int tabId) const
{
    for (int i = 0; i < fDocuments.count; ++i)
        if (fDocuments[i].fTabId == tabId)
            return i;
    return -1;
}

TSMediaWidget* MainWindow::createMediaWidget()
{
    TSMediaWidget* display = new TSMediaWidget(fDisplayArea);
    connect(display, &TSMediaWidget::emptyClickSignal, this, &MainWindow::onEmptyClick);
    connect(display, &TSMediaWidget::frameNudgedSignal, this, &MainWindow::videoShuttleUpdateRequest);
    connect(display, &TSMediaWidget::displayUpdatedSignal, this, &MainWindow::displayFinishedUpdating);
    connect(display, &TSMediaWidget::imageRepositionedSignal, this, &MainWindow::onImageRepositioned);
    return display;
}

void MainWindow::newDocumentTab()
{
    // The record is filled completely before it joins fDocuments, because updateLayout and the
    // refresh methods use its display, tray, shuttle and divider without testing for null.
    DocumentTab document;
    document.fDisplay = createMediaWidget();

    document.fTray = new TrayWidget(fTrayArea);
    connect(document.fTray, &TrayWidget::trayAdjusted, this, &MainWindow::trayContentChanged);
    connect(document.fTray, &TrayWidget::selectionChanged, this, &MainWindow::traySelectionChanged);

    document.fShuttle = new TSShuttleControl(this);
    configureShuttle(*document.fShuttle);
    connect(document.fShuttle, &TSShuttleControl::sliderChanged, this, &MainWindow::shuttleControlAdjusted);
    document.fShuttle->hide();
    // The shuttle is a child of the window itself, so until updateLayout gives it a place it is
    // kept hidden and far outside the visible area.
    document.fShuttle->move(-5000, -5000);

    // The counter just moves on, so an id is not handed out again after its tab has closed.
    document.fTabId = fNextTabId++;

    // Every document gets a divider, the first one included. In a split view the divider of
    // document j lies between panes j - 1 and j, and that of document 0 stays hidden.
    qtWidgetDivider* divider = new qtWidgetDivider(fDisplayArea);
    divider->thickness = 6;
    divider->resize(6, 6);
    divider->setCursor(Qt::SplitHCursor);
    connect(divider, &qtWidgetDivider::widgetsAdjusted, this, &MainWindow::tabDividerAdjusted);
    document.fDivider = divider;

    // The append must precede documentTabChosen, which finds the new document by its id in this
    // list and makes it current.
    fDocuments.append(document);
    fTabBar->addTab(document.fTabId);
    if (fTabBar->tabs.count > 0) {
        fTabBar->selectTab(document.fTabId);
        documentTabChosen(document.fTabId);
    }
    // The shares hold one entry per document, so the old ones no longer fit. With the list empty,
    // updateLayout gives the panes equal lengths.
    fSplitProportions.clear();
    updateLayout();
}

void MainWindow::newTabButtonPressed()
{
    newDocumentTab();
}

// Makes the document of a tab current. An id without a document leaves the current one in place
// and refreshes just the title and labels.
void MainWindow::documentTabChosen(int tabId)
{
    const int index = documentIndexForTab(tabId);
    // A tool open over the document left behind closes first.
    if (fCurrentTool && index != fCurrentDocument)
        toolRequestedExit(fCurrentTool);
    if (index >= 0) {
        fCurrentDocument = index;
        fDocuments[index].fDisplay->invalidateGeometryPreview();
        updateLayout();
        refreshTileControls();
    }
    refreshWindowState();
}

// The display first: deleting it waits for its worker. The default colour-profile filter
// is the window's, not the tray's.
void MainWindow::closeDocumentWidgets(DocumentTab& document)
{
    // This method leaves fDocuments alone. documentTabWantsClosing takes the record out of the
    // list first, so code that walks the documents does not meet the pointers set to null here.
    document.fDisplay->closeMedia();
    delete document.fDisplay;
    document.fDisplay = nullptr;
    document.fTray->clearFilters(false);
    document.fTray->clearToolCompound();
    delete document.fTray->fDefaultColorProfile;
    document.fTray->fDefaultColorProfile = nullptr;
    delete document.fTray;
    document.fTray = nullptr;
    delete document.fShuttle;
    document.fShuttle = nullptr;
    delete document.fDivider;
    document.fDivider = nullptr;
}

// Compares the undo stack's change count with the one remembered at the last save. Saved at 5 and
// now at 7 means unsaved edits; equal counts mean none. In plug-in mode the answer is false, so
// closing asks nothing.
bool MainWindow::hasUnsavedEdits(const DocumentTab& document) const
{
    // Without a medium there is nothing Save could write.
    return !fPluginMode && document.fDisplay->hasMedia() && document.fTray->fUndoStack
           && document.fTray->fUndoStack->changeCount() != document.fSavedChanges;
}

void MainWindow::markDocumentSaved(DocumentTab& document)
{
    if (document.fTray->fUndoStack)
        document.fSavedChanges = document.fTray->fUndoStack->changeCount();
}

// True means the document may close. An index outside the list, such as the -1 of an unknown tab,
// counts as nothing to ask about.
bool MainWindow::confirmDocumentClose(int index, bool* exportQueued)
{
    if (index < 0 || index >= fDocuments.count || !hasUnsavedEdits(fDocuments[index]))
        return true;
    const int tabId = fDocuments[index].fTabId;
    // The document in question is brought to the front, so the user sees what the question is
    // about. Selecting does not change the list, so index stays valid.
    if (index != fCurrentDocument) {
        fTabBar->selectTab(tabId);
        documentTabChosen(tabId);
    }
    switch (askToSaveChanges(this, fDocuments[index].fPath)) {
    case 2:
        return true;
    case 1: {
        const bool video = fDocuments[index].fDisplay->hasVideo();
        // Save As runs on the current document; a cancelled or failed save keeps it open.
        if (!saveMedia(false, true))
            return false;
        // The flag is set to true here but not reset, so a caller can pass the same one for
        // several documents and learn whether a video was among those saved.
        if (video && exportQueued)
            *exportQueued = true;
        return true;
    }
    default:
        return false;
    }
}

void MainWindow::documentTabWantsClosing(int tabId)
{
    // The last document cannot be closed: currentDocument() and updateLayout, which reads
    // fDocuments[0], need at least one.
    if (fDocuments.count < 2)
        return;
    int index = documentIndexForTab(tabId);
    if (!confirmDocumentClose(index, nullptr))
        return;
    // The question and the save run event loops in which the list may change, so the index from
    // before them is looked up again.
    index = documentIndexForTab(tabId);
    // The open tool lies over a display: it closes before any display goes.
    if (fCurrentTool)
        toolRequestedExit(fCurrentTool);
    if (index >= 0) {
        // The copy keeps the widget pointers after removeAt has dropped the record from the list.
        DocumentTab document = fDocuments[index];
        fDocuments.removeAt(index);
        closeDocumentWidgets(document);
        fTabBar->removeTab(tabId);
    } else {
        // No document was found, so index is set one past the end and the selection below falls on
        // the last tab.
        index = fDocuments.count;
    }
    // After the removal the current index may point past the end: closing the last of three while
    // it is current leaves 2, which becomes 1.
    fCurrentDocument = std::min(fCurrentDocument, fDocuments.count - 1);

    // The tab to the left of the closed one is chosen: closing index 2 selects position 1. Closing
    // index 0 selects position 0, the tab that moved up.
    const int select = std::min(std::max(index - 1, 0), fTabBar->tabs.count - 1);
    if (select >= 0) {
        const int selectedId = fTabBar->tabs[select]->id;
        fTabBar->selectTab(selectedId);
        documentTabChosen(selectedId);
    }
    refreshWindowState();
    fSplitProportions.clear();
    updateLayout();
}

// Turns the pane sizes left by a drag into fractions, so the split survives a resize of the
// window. Widths of 300 and 500 give 0.375 and 0.625, which updateLayout multiplies by the length
// it has to share out.
void MainWindow::tabDividerAdjusted(qtWidgetDivider*)
{
    fSplitProportions.clear();
    if (fViewMode != 1 && fViewMode != 2)
        return;
    float total = 0.0f;
    for (const DocumentTab& document : fDocuments)
        total += static_cast<float>(fViewMode == 1 ? document.fDisplay->height() : document.fDisplay->width());
    // Panes without any extent would mean a division by zero. Returning here leaves the list
    // empty, which stands for equal shares.
    if (total <= 0.0f)
        return;
    for (const DocumentTab& document : fDocuments)
        fSplitProportions.append(
            static_cast<float>(fViewMode == 1 ? document.fDisplay->height() : document.fDisplay->width()) / total);
}

void MainWindow::updateDisplayFilters(bool preview)
{
    DocumentTab& document = currentDocument();
    // An open on-image tool adjusts the list before and after the hand-over (the crop
    // tool switches the geometry off so the whole source shows).
    GrowArray<ImageMod*> filters = document.fTray->filtersForRendering(true, true);
    if (fCurrentTool)
        fCurrentTool->beforeRender(filters);
    // The tool and the display work on the same local list, so what beforeRender does to it is
    // what the display receives.
    document.fDisplay->setFilters(filters, preview);
    if (fCurrentTool)
        fCurrentTool->afterRender(filters);
}

void MainWindow::trayContentChanged()
{
    // The cache is marked before the filters are handed over below. A mere change of selection
    // skips this mark and the window state.
    currentDocument().fDisplay->markCacheDirty();
    refreshTileControls();
    updateDisplayFilters(false);
    refreshWindowState();
}

void MainWindow::traySelectionChanged()
{
    refreshTileControls();
    updateDisplayFilters(false);
}

void MainWindow::controlAboutToBeAdjusted(QWidget*)
{
    // The undo step is taken before the control changes its value, so it holds the state to go
    // back to.
    currentDocument().fTray->pushAdjustFilterUndo();
    refreshWindowState();
}

void MainWindow::refreshWindowState()
{
    const DocumentTab& document = currentDocument();
    if (document.fPath.length() == 0)
        setWindowTitle("Tindralux Studio");
    else
        setWindowTitle(QString("Tindralux Studio - ") + QString::fromUtf8(document.fPath.fileName().c_str()));

    // The buttons and labels are tested for null, so this method can run before they have been
    // made.
    if (fCropButton) {
        const bool cropped = document.fTray->fToolCompound.findByTags(GrowArray<int>{kTagCrop}) != nullptr;
        fCropButton->text = cropped ? "Crop/Straighten*" : "Crop/Straighten";
        fCropButton->update();
    }

    if (fTrayNameLabel) {
        fTrayNameLabel->setText(QString::fromUtf8(document.fTray->displayName().c_str()));
        fTrayNameLabel->adjustSize();
    }
    // The processing text starts at the right edge of the tray name, whose width may just have
    // changed.
    if (fTrayNameLabel && fProcessingInfoLabel && fCancelProcessingButton)
        placeProcessingInfo();

    // Tabs are matched to documents by id, so their order in the bar need not follow fDocuments.
    // The sizes are updated before layoutTabs, which places tabs of the new widths.
    for (const DocumentTab& each : fDocuments)
        for (TSTabButton* tab : fTabBar->tabs)
            if (tab->id == each.fTabId) {
                const GrowString name = each.fPath.fileName();
                tab->label = name.length() == 0 ? GrowString("Empty Tab") : name;
                tab->updateSize();
            }
    fTabBar->layoutTabs();
}
