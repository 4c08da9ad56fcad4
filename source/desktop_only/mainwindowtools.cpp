// The on-image tools over the current display, the buttons below the tray, the graph
// views, the pixel inspector's samples, drops on the window and what closing removes.

#include "mainwindow.h"

#include "traywidget.h"
#include "tsfullscreencontrol.h"
#include "tshistogramwidget.h"
#include "tshistogramwindow.h"
#include "tsmediawidget.h"
#include "tspixelinfowidget.h"
#include "tspixelinfowindow.h"
#include "tsrenderqueuewindow.h"
#include "tstabbar.h"
#include "tstoolpanel.h"
#include "tstoolwidgetcrop.h"
#include "tstoolwidgetretouch.h"
#include "widgetglue.h"
#include "windowplacement.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/utility/imagemodcrop.h"
#include "filters/utility/imagemodsize2.h"
#include "media/fileformats.h"
#include "utilities/files.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHoverEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// A missing setting, or one without float data, counts as 0, so callers can pass the result of a
// lookup by name unchecked.
float floatOrZero(const ImageModVariable* variable)
{
    const ImageModVariableDataFloat* value = variable ? variable->floatData() : nullptr;
    return value ? value->value : 0.0f;
}

// A crop that cuts nothing away: no aspect imposed, no margin, no angle.
bool cropHasNoEffect(const ImageMod* filter)
{
    // Any other kind of filter gives false, so toolRequestedExit keeps it.
    const auto* crop = dynamic_cast<const ImageModCrop*>(filter);
    if (!crop)
        return false;
    if (crop->aspect.selectedRatio() > 0.0f)
        return false;
    for (const char* margin : {"cp0", "cp1", "cp2", "cp3"})
        if (floatOrZero(crop->variableNamed(margin)) != 0.0f)
            return false;
    return floatOrZero(crop->straightenVariable) == 0.0f;
}

} // namespace

void MainWindow::openCropTool()
{
    // The tool is made on first use and kept, so the exit signal is connected once and not again
    // at each opening.
    if (!fCropTool) {
        fCropTool = new TSToolWidgetCrop();
        connect(fCropTool, &TSToolWidget::requestToolExit, this, &MainWindow::toolRequestedExit);
    }
    openTool(fCropTool);
}

void MainWindow::openSpotHealTool()
{
    DocumentTab& document = currentDocument();
    if (document.fDisplay->hasVideo()) {
        showDialog(this, "Can't Spot Heal Videos", "Spot Heal can only be used on photos.", "OK", "", "");
        return;
    }
    if (!fSpotHealTool) {
        fSpotHealTool = new TSToolWidgetRetouch(document.fTray);
        connect(fSpotHealTool, &TSToolWidget::requestToolExit, this, &MainWindow::toolRequestedExit);
    }
    // The tool is reused between documents, so it must be pointed at the current tray each time,
    // not just when it is made.
    fSpotHealTool->setTray(document.fTray);
    openTool(fSpotHealTool);
}

// Puts a tool over the current display. For the crop tool it first saves an undo state, finds or
// adds the crop to edit and works out the aspect to impose; then any tool gets its filter, its
// place, its controls and a fresh render. A request is ignored while another tool is open or no
// media is loaded.
void MainWindow::openTool(TSToolWidget* tool)
{
    DocumentTab& document = currentDocument();
    if (!tool || fCurrentTool || !document.fDisplay->hasMedia())
        return;
    setToolBlockedActionsEnabled(false);
    fCurrentTool = tool;
    tool->setParent(document.fDisplay);
    document.fDisplay->clearDisplay();

    ImageMod* edited = nullptr;
    GrowArray<ImageMod*> switchedOff;
    if (tool == fCropTool) {
        TrayWidget& tray = *document.fTray;
        // The undo state is saved before addFilter, so that undoing also takes back a crop added
        // here.
        if (tray.fUndoStack) {
            tray.fModified = true;
            tray.pushSequenceUndo();
        }
        // A pinned crop already in the tool compound stays and is the one edited.
        ImageModCrop offered;
        offered.pinned = true;
        const int index = tray.addFilter(&tray.fToolCompound, &offered, false, false);
        // If no usable index comes back, edited stays null and the tool begins without a filter.
        if (index >= 0 && index < tray.fToolCompound.subFilters.count)
            edited = tray.fToolCompound.subFilters[index];

        // A ratio of -1 stands unless the output size fixes the shape. An output of 1920 by 1080
        // gives about 1.78; a height of 0 gives 0, which is not imposed.
        float ratio = -1.0f;
        bool mayTurnOver = true;
        const QSize media = document.fDisplay->mediaSize();
        if (const auto* size = dynamic_cast<const ImageModSize2*>(tray.fRootCompound.findByTags({kTagOutputSize}))) {
            const float w = size->outputWidth(static_cast<float>(media.width()), static_cast<float>(media.height()));
            const float h = size->outputHeight(static_cast<float>(media.width()), static_cast<float>(media.height()));
            const float imposed = h > 0.0f ? w / h : 0.0f;
            if (imposed > 0.0f && size->fixesAspect()) {
                ratio = imposed;
                mayTurnOver = size->aspectFollowsOrientation();
            }
        }
        fCropTool->setAspectRatio(ratio, mayTurnOver);
        document.fDisplay->setZoom(0.0f, 0.0f, 0.0f);

        // Filters drawn on the image would hide the crop: off for the hand-over below.
        GrowArray<ImageMod*> leaves;
        appendLeafFilters(tray.filtersForRendering(false, true), leaves);
        for (ImageMod* filter : leaves)
            if (filter->enabled && filter->placedOnImage()) {
                filter->enabled = false;
                switchedOff.append(filter);
            }
    }
    tool->beginEditing(edited);
    updateLayout(); // sizes the tool to the display and hands it the image rectangle
    buildTileControls(tool->variables, nullptr, tool);
    // Qt hides a widget when it gets a new parent, so the tool must be shown again; raising it
    // puts it above the display's other children.
    tool->show();
    tool->raise();
    updateDisplayFilters(false);
    refreshWindowState();
    // The render asked for above works on its own copies of the filters, so the originals can be
    // switched on again at once. The order matters: switched on any earlier, they would be copied
    // as enabled.
    for (ImageMod* filter : switchedOff)
        filter->enabled = true;
}

void MainWindow::toolRequestedExit(TSToolWidget* tool)
{
    // A request from a tool that is no longer the open one is ignored, so a repeated exit signal
    // does no second clean-up.
    if (!tool || tool != fCurrentTool)
        return;
    currentDocument().fDisplay->clearDisplay();
    setToolBlockedActionsEnabled(true);
    tool->endEditing(); // still over its display
    tool->hide();
    // The tool is taken off the display because Qt deletes child widgets with their parent, and
    // this one is kept for the next opening.
    tool->setParent(nullptr);
    if (tool == fCropTool) {
        // A crop that does nothing goes, from the tool compound and from the tiles.
        TrayWidget& tray = *currentDocument().fTray;
        // Goes from the end, so that removing an item doesn't shift the ones still to be looked
        // at.
        for (int i = tray.fToolCompound.subFilters.count - 1; i >= 0; --i) {
            ImageMod* filter = tray.fToolCompound.subFilters[i];
            if (filter->tags.indexOf(kTagCrop) < 0 || !cropHasNoEffect(filter))
                continue;
            if (tray.fRootCompound.removeSubFilter(filter))
                tray.rebuildNodes();
            tray.fToolCompound.removeAt(i);
        }
        currentDocument().fDisplay->setZoom(0.0f, 0.0f, 0.0f);
    }
    // Cleared before the panel is rebuilt, because layoutTileControls uses it to choose the bottom
    // line: with the tool still set, the row would be measured from the tray area.
    fCurrentTool = nullptr;
    buildTileControls(GrowArray<ImageModVariable*>(), nullptr, nullptr);
    updateLayout();
    updateDisplayFilters(false);
    refreshWindowState();
}

// The tool fills the whole display, while the image may cover only part of it, so the image's
// rectangle is passed separately.
void MainWindow::placeOpenTool()
{
    if (!fCurrentTool)
        return;
    TSMediaWidget* display = currentDocument().fDisplay;
    fCurrentTool->setGeometry(display->rect());
    fCurrentTool->setImageRect(display->imageRect());
}

void MainWindow::onImageRepositioned()
{
    const auto* display = qobject_cast<TSMediaWidget*>(sender());
    // With several displays visible, another one may send this signal; its image rectangle must
    // not reach a tool that lies over a different display.
    if (fCurrentTool && display && fCurrentTool->parentWidget() == display)
        fCurrentTool->setImageRect(display->imageRect());
    placeOnImageControls();
}

void MainWindow::stepVideoFrames(int frames)
{
    TSMediaWidget* display = currentDocument().fDisplay;
    if (display->hasVideo())
        display->nudgeFrames(frames);
    updateDisplayFilters(false);
}

void MainWindow::setVideoStartPoint()
{
    setShuttleInPoint();
}

void MainWindow::setVideoEndPoint()
{
    setShuttleOutPoint();
}

void MainWindow::runCommand(int command)
{
    DocumentTab& document = currentDocument();
    // The numbers are the callers' command codes, so they must keep their meaning. Codes without a
    // case, such as 4 to 6, do nothing.
    switch (command) {
    case 0: openCropTool(); break;
    case 1: openSpotHealTool(); break;
    case 2: showPresetsQuicklook(false); break;
    case 3: showPresetsQuicklook(true); break;
    case 7: document.fDisplay->rotateImage90(false); break;
    case 8: document.fDisplay->rotateImage90(true); break;
    case 9:
        if (document.fDisplay->hasMedia())
            revealInFileManager(TSString(document.fPath.c_str()));
        else
            showDialog(this, "No Media Loaded", "No media is currently loaded.", "OK", "", "");
        break;
    case 10: openFolderInShell(TSString((settingsFolderPath() + "Presets/").c_str())); break;
    case 11: saveFavoriteFilterPrompt(); break;
    case 12: addSessionPreset(); break;
    default: break;
    }
}

void MainWindow::remixShownFilters(float step)
{
    TrayWidget& tray = *currentDocument().fTray;
    bool changed = false;
    GrowArray<ImageMod*>& shown = tray.fShownCompound->subFilters;
    for (int i = shown.count - 1; i >= 0; --i) {
        const GrowArray<ImageModVariable*> variables = shown[i]->remixVariables();
        if (variables.count == 0)
            continue;
        // One undo state covers the whole remix. It is saved just before the first value changes,
        // so a tray with nothing to remix gets no undo entry.
        if (!changed) {
            tray.pushAdjustFilterUndo();
            refreshWindowState();
        }
        changed = true;
        for (ImageModVariable* variable : variables) {
            // Read before ensureFloat, so a setting without float data starts from 0. The step is
            // added with no limit applied here: 0.25 with a step of 0.5 becomes 0.75.
            const float value = floatOrZero(variable);
            variable->ensureFloat()->value = value + step;
        }
    }
    if (!changed)
        return;
    // Bypass is switched off so that the remixed result is what the display shows.
    tray.fBypass = false;
    tray.fBypassOverlay->hide();
    updateDisplayFilters(false);
    refreshTileControls();
}

void MainWindow::previewButtonPressed()
{
    TrayWidget& tray = *currentDocument().fTray;
    tray.fBypass = !tray.fBypass;
    tray.updateBypassOverlay();
    tray.fBypassOverlay->setVisible(tray.fBypass);
    if (tray.fBypass)
        tray.fBypassOverlay->raise();
    refreshTileControls();
    updateDisplayFilters(false);
}

void MainWindow::deleteNodesButtonPressed()
{
    DocumentTab& document = currentDocument();
    TrayWidget& tray = *document.fTray;
    if (tray.fUndoStack) {
        tray.fModified = true;
        tray.pushSequenceUndo();
    }
    // A first press keeps the pinned tiles; once only they are left, they go too.
    bool allPinned = true;
    // One unpinned tile is enough to make this false, and the pinned ones are then kept. An empty
    // tray leaves it true.
    for (const ImageMod* filter : tray.fShownCompound->subFilters)
        allPinned = allPinned && filter->pinned;
    tray.removeAllTiles(!allPinned);
    document.fDisplay->markCacheDirty();
    refreshTileControls();
    updateDisplayFilters(false);
    refreshWindowState();
}

// Choosing the kind already on view closes the window; choosing another switches the graph in
// place. The window is given a position only when it was hidden, so one the user has moved stays
// where it is.
void MainWindow::toggleHistogramView(int kind)
{
    TSMediaWidget* display = currentDocument().fDisplay;
    TSHistogramWindow* window = display->fHistogramWindow;
    if (window->isVisible() && window->fHistogram->graphType() == kind) {
        window->hide();
    } else {
        window->fHistogram->setGraphType(kind);
        if (!window->isVisible())
            placeClearOf(window, toolWindows());
        window->show();
        window->raise();
    }
    display->requestRender(false, false);
}

void MainWindow::toggleToolWindow(QWidget* window)
{
    if (!window)
        return;
    if (window->isVisible()) {
        window->hide();
        return;
    }
    placeClearOf(window, toolWindows());
    window->show();
    window->raise();
}

std::vector<QWidget*> MainWindow::toolWindows() const
{
    std::vector<QWidget*> windows = {fPixelInspectorWindow, fRenderQueueWindow};
    for (const DocumentTab& document : fDocuments)
        windows.push_back(document.fDisplay->fHistogramWindow);
    return windows;
}

// Pixel inspector -------------------------------------------------------------------

void MainWindow::activateDocumentAt(int x, int y)
{
    if (fViewMode == 0)
        return;
    int found = -1;
    // There is no early exit, so if two displays overlap at the point, the later document wins.
    for (int i = 0; i < fDocuments.count; ++i)
        if (fDocuments[i].fDisplay->geometry().contains(x, y))
            found = i;
    if (found < 0 || found == fCurrentDocument)
        return;
    const int tabId = fDocuments[found].fTabId;
    // Selecting the tab updates the bar; documentTabChosen is then called directly to switch the
    // document itself.
    fTabBar->selectTab(tabId);
    documentTabChosen(tabId);
}

int MainWindow::documentUnderDisplayPoint(QPoint inDisplayArea) const
{
    for (int i = 0; i < fDocuments.count; ++i) {
        const TSMediaWidget* display = fDocuments[i].fDisplay;
        if (display->isVisible() && display->geometry().contains(inDisplayArea))
            return i;
    }
    return -1;
}

// Maps the pointer from window to display area to display, and reads the pixel there. With the
// pointer at 10, 10 in the display area, the point read is 8, 8. Off every visible display it
// returns a default sample, and -1 in document when that isn't null.
PixelSample MainWindow::sampleUnderPointer(QPoint inWindow, int* document)
{
    // The point 2 px up and left of the pointer's tip.
    const QPoint inArea = fDisplayArea->mapFrom(this, inWindow) - QPoint(2, 2);
    const int index = documentUnderDisplayPoint(inArea);
    if (document)
        *document = index;
    if (index < 0)
        return PixelSample();
    TSMediaWidget* display = fDocuments[index].fDisplay;
    const QPoint at = display->mapFrom(fDisplayArea, inArea);
    return display->pixelAtWidgetPos(at.x(), at.y());
}

bool MainWindow::event(QEvent* event)
{
    // Moves with a mouse button down are skipped, so dragging a slider neither samples pixels nor
    // sets the row sliding. The event goes on to QMainWindow in every case.
    if (event->type() == QEvent::HoverMove && QApplication::mouseButtons() == Qt::NoButton) {
        const QPoint pos = static_cast<QHoverEvent*>(event)->pos();
        samplePixelInspector(pos);
        slideTileControls(pos.x(), pos.y());
        // Must come after slideTileControls, which compares the new height with this old one to
        // tell whether the pointer is moving up or down.
        fLastPointerY = pos.y();
    }
    return QMainWindow::event(event);
}

// Decides whether the row should start to slide; nodeControlAnimationTimerFired does the moving.
// Hiding needs autohide on, a row the pointer has already visited, and an upward move above the
// hide line. Coming back needs a downward move below the show line.
void MainWindow::slideTileControls(int x, int y)
{
    if (!hasTileControls() || !fToolPanel || x >= fToolPanel->x())
        return;
    if (!fControlsAutohideArmed && fControlsSlideOffset == 0.0f && tileControlsContain(QPoint(x, y)))
        fControlsAutohideArmed = true;
    if (fNodeControlAnimationTimer->isActive())
        return;
    float factor = 0.0f;
    if (fAutohideControls && fControlsAutohideArmed && y < fControlsHideLine && fControlsSlideOffset == 0.0f
        && y < fLastPointerY)
        factor = 1.0f / 15.0f;
    else if (y > fControlsShowLine && fControlsSlideOffset != 0.0f && y > fLastPointerY)
        factor = -1.0f / 15.0f; // back in, whatever the autohide switch says
    if (factor == 0.0f || fCurrentTool)
        return;
    // The window's height below the hide line is crossed in about 15 ticks of 30 milliseconds.
    // With 152 pixels the step is 10, or -10 on the way back, since the cast drops the fraction.
    fControlsSlideStep = static_cast<int>(static_cast<float>(height() - fControlsHideLine) * factor);
    fNodeControlAnimationTimer->start(30);
}

bool MainWindow::tileControlsContain(QPoint inWindow) const
{
    for (int i = 0; i < fTileControls.count; ++i)
        if (fTileControls[i].control->geometry().contains(inWindow)
            || (i < fControlLabels.count && fControlLabels[i]->geometry().contains(inWindow)))
            return true;
    return false;
}

void MainWindow::nodeControlAnimationTimerFired()
{
    fControlsSlideOffset += static_cast<float>(fControlsSlideStep);
    // At least a pixel a tick, the sign kept (a step of 0 goes down).
    if (fControlsSlideStep == 0)
        fControlsSlideStep = 1;
    // The row is out once it has moved from the hide line's height to the area's bottom. With a
    // bottom of 800 and a hide line of 682 the limit is 118, so steps of 10 end on the twelfth
    // tick, cut from 120 to 118.
    const float limit = static_cast<float>(fDisplayArea->geometry().bottom() - fControlsHideLine);
    if (fControlsSlideStep > 0 && fControlsSlideOffset > limit) {
        fControlsSlideOffset = limit;
        fNodeControlAnimationTimer->stop();
    } else if (fControlsSlideStep < 0 && fControlsSlideOffset <= 0.0f) {
        fControlsSlideOffset = 0.0f;
        fNodeControlAnimationTimer->stop();
    }
    layoutTileControls(false);
}

void MainWindow::samplePixelInspector(QPoint pos)
{
    if (!fPixelInspectorWindow || !fPixelInspectorWindow->isVisible())
        return;
    TSPixelInfoWidget* inspector = fPixelInspectorWindow->fInfoWidget;
    const PixelSample sample = sampleUnderPointer(pos, nullptr);
    if (sample.valid)
        inspector->setCurrentSample(sample);
    else if (inspector->currentSample.valid)
        inspector->clearCurrentSample();
    else
        return;
    inspector->updateLabels();
    inspector->update();
}

// The first taker gets the click: an open tool, a visible on-image control, another display that
// is to become current, a selection to clear, and last the pixel inspector. Each of these ends the
// handling, so one click does one thing.
void MainWindow::onEmptyClick()
{
    auto* clicked = qobject_cast<TSMediaWidget*>(sender());
    if (fCurrentTool)
        return;
    // On-image controls over the display take the clicks they want.
    if (clicked)
        for (const TSFullScreenControl* control : clicked->findChildren<TSFullScreenControl*>())
            if (control->isVisible())
                return;
    if (fViewMode != 0 && clicked && clicked != currentDocument().fDisplay) {
        const QPoint centre = clicked->geometry().center();
        activateDocumentAt(centre.x(), centre.y());
        return;
    }
    TrayWidget& tray = *currentDocument().fTray;
    // The click clears the selection only while the row is in its home place. With the controls
    // slid out the selection stays, and the click can take a pixel sample instead.
    if (tray.selectedIndices().count > 0 && fControlsSlideOffset <= 0.0f) {
        tray.clearSelection();
        refreshTileControls();
        updateDisplayFilters(false);
        return;
    }
    if (!fPixelInspectorWindow || !fPixelInspectorWindow->isVisible())
        return;
    int index = -1;
    const PixelSample sample = sampleUnderPointer(mapFromGlobal(QCursor::pos()), &index);
    if (index < 0 || !sample.valid)
        return;
    // The newest point goes in front and the oldest falls off past three. The tab's id is stored
    // rather than the document's index, which changes when other tabs close or move.
    fRecentPixelPoints.insertAt(0, RecentPixelPoint{sample.x, sample.y, fDocuments[index].fTabId});
    if (fRecentPixelPoints.count > 3)
        fRecentPixelPoints.count = 3;
    displayFinishedUpdating();
}

void MainWindow::displayFinishedUpdating()
{
    if (!fPixelInspectorWindow || !fPixelInspectorWindow->isVisible())
        return;
    GrowArray<TSPixelInfoWidget::RecentSample> samples;
    // The index advances only when a point is kept, because removeAt moves the next one into the
    // same place.
    for (int i = 0; i < fRecentPixelPoints.count;) {
        const RecentPixelPoint point = fRecentPixelPoints[i];
        const int index = documentIndexForTab(point.tabId);
        // With a single display in view, only points of the current document count; points of
        // other documents are then dropped for good by the validity test below.
        const bool shown = index >= 0 && (index == fCurrentDocument || fViewMode != 0);
        PixelSample sample;
        if (shown) {
            TSMediaWidget* display = fDocuments[index].fDisplay;
            if (display->lockImage()) {
                // Output pixels, re-read at their centres as fractions of the output.
                const QSize size = display->outputPixelSize();
                // Adding half a pixel aims at the middle: pixel 0 of an output 4 wide is read at
                // 0.5 / 4 = 0.125, not on its edge. The size test keeps the division from running
                // on 0.
                if (size.width() > 0 && size.height() > 0)
                    sample = display->pixelAtImagePos((static_cast<float>(point.x) + 0.5f) / size.width(),
                                                      (static_cast<float>(point.y) + 0.5f) / size.height());
                display->unlockImage();
            }
        }
        if (!sample.valid) {
            fRecentPixelPoints.removeAt(i);
            continue;
        }
        samples.append(TSPixelInfoWidget::RecentSample{sample.x, sample.y, sample.r, sample.g, sample.b, sample.a});
        ++i;
    }
    TSPixelInfoWidget* inspector = fPixelInspectorWindow->fInfoWidget;
    inspector->setRecentSamples(samples);
    inspector->updateLabels();
    inspector->update();
}

// Leaving the window ends a hover over the side panel as leaving the panel does, so the
// hover box closes.
void MainWindow::leaveEvent(QEvent* event)
{
    if (fToolPanel && fToolPanel->hoverPreviews && fToolPanel->hoveredItem) {
        // Cleared before the signal goes out, so anything it calls already finds no hovered item.
        fToolPanel->hoveredItem = nullptr;
        emit fToolPanel->imageModHovered(nullptr, false);
    }
    QMainWindow::leaveEvent(event);
}

// Drops and closing -------------------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // With several displays in view, the document under the pointer becomes current first, so the
    // file opens where it was dropped.
    if (fViewMode != 0) {
        const QPoint at = fDisplayArea->mapFrom(this, event->pos());
        activateDocumentAt(at.x(), at.y());
    }
    // A copy is reported back to the drag's source whatever it proposed, so a source offering a
    // move isn't told to remove its file.
    event->setDropAction(Qt::CopyAction);
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // The local file the URL names, decoded whole ("#" and "%" stay part of the name).
    const QString path = urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
    const GrowString file(path.toUtf8().constData());
    // Only the first URL is used. One that isn't a local file leaves the path empty, fails both
    // tests and ends at the message below.
    if (!path.isEmpty() &&
        (isFileOfCategory(file, kFileCategoryOpenImage) || isFileOfCategory(file, kFileCategoryOpenVideo))) {
        if (!fPluginMode && openMediaFile(path))
            event->accept();
        return;
    }
    // Lower-cased, so "Look.CUBE" counts as "cube"; with several dots the part after the last one
    // is taken.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!path.isEmpty() && (extension == "cube" || extension == "tlf")) {
        // The keys are read from the event and from the application, and Shift in either one
        // counts.
        const bool shift = ((event->keyboardModifiers() | QApplication::keyboardModifiers()) & Qt::ShiftModifier) != 0;
        loadFilterSlot(path, !shift);
        event->accept();
        return;
    }
    showDialog(this, "Load Image Error", "That file type is not supported.", "OK", "", "");
}
