// The workflows on the current document that the menus start: the preferences window,
// the media information dialog, baking the tray into the photo and taking a screenshot
// as the document's new still.

#include "mainwindow.h"

#include "batchprocessing.h"
#include "documentrenders.h"
#include "mediainfodialog.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "windowplacement.h"
#include "xmlpreferenceswindow.h"

#include "media/videoloader.h"
#include "platform/failurereason.h"
#include "utilities/xmlpreferences.h"

#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

// The unlock runs even when no loader came back, so each lock is paired. Only the answer leaves
// here, never the pointer, which is not to be used after the unlock.
bool displayHoldsVideo(TSMediaWidget* display)
{
    const bool video = display->lockVideoLoader() != nullptr;
    display->unlockVideoLoader();
    return video;
}

} // namespace

void MainWindow::showPreferences()
{
    // One preferences window at most: an earlier one is replaced by a freshly built one. Deleting
    // null does nothing, so the first call needs no test.
    delete fPreferencesWindow;
    fPreferencesWindow = new XmlPreferencesWindow(this, &appPreferences());
    addStandardPreferenceRows(fPreferencesWindow);
    placeOverWindow(fPreferencesWindow, this);
    fPreferencesWindow->show();
    fPreferencesWindow->raise();
}

void MainWindow::showMediaInfo()
{
    DocumentTab& document = currentDocument();
    TSMediaWidget* display = document.fDisplay;
    if (!display || !display->hasMedia()) {
        showDialog(this, "No Media Loaded", "No media is currently loaded.", "OK", "", "");
        return;
    }
    delete fMediaInfoDialog;
    // Reset at once, so that no later delete meets a freed pointer.
    fMediaInfoDialog = nullptr;

    MediaInfoFacts facts;
    facts.path = document.fPath;
    const QSize size = display->mediaSize();
    facts.width = size.width();
    facts.height = size.height();
    facts.bitDepth = display->bitDepth();
    facts.info = display->mediaInfo();
    // A photo gives no loader here, so the video facts keep their defaults. The facts are copied
    // out under the lock, and the dialog opens only after the unlock.
    if (VideoLoader* loader = display->lockVideoLoader()) {
        facts.isVideo = true;
        facts.frameRate = loader->framesPerSecond();
        facts.duration = loader->duration();
    }
    display->unlockVideoLoader();

    fMediaInfoDialog =
        makeMediaInfoDialog(this, mediaInfoLines(facts), facts.info, GrowString(styleSheet().toUtf8().constData()));
    fMediaInfoDialog->adjustSize();
    placeOverWindow(fMediaInfoDialog, this);
    // Blocks until the dialog is closed, which is why it can be deleted right after.
    fMediaInfoDialog->exec();
    delete fMediaInfoDialog;
    fMediaInfoDialog = nullptr;
}

void MainWindow::bakeAdjustments()
{
    DocumentTab& document = currentDocument();
    // The order counts: the display is tested for null before it is asked for media or locked.
    if (!document.fDisplay || !document.fDisplay->hasMedia() || displayHoldsVideo(document.fDisplay)) {
        showDialog(this, "Bake Adjustments", "You must have a photo loaded in order to bake adjustments.", "OK", "",
                   "");
        return;
    }
    clearFailureReason();
    if (!bakeTrayIntoPhoto(*document.fDisplay, *document.fTray)) {
        showProcessingError(this, true);
        return;
    }
    // Reached only after a successful bake; a failure leaves the window as it was.
    updateDisplayFilters(false);
    refreshWindowState();
    updateLayout();
    refreshTileControls();
}

void MainWindow::screenshotTimerFired()
{
    // Stopping the timer makes this run once per start even if the timer repeats. In a direct call
    // there is no sender, and the cast gives null.
    if (auto* timer = qobject_cast<QTimer*>(sender()))
        timer->stop();
    QImage grab;
    // Window 0 stands for the whole screen. Without a primary screen the image stays null and is
    // passed on as such.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        grab = screen->grabWindow(0).toImage();
    // Comes after the grab, so that a hidden main window stays out of the picture, and before the
    // failure check, so that it returns in either case.
    show();
    DocumentTab& document = currentDocument();
    if (!showScreenshot(*document.fDisplay, *document.fTray, grab)) {
        showDialog(this, "Capture Desktop Screenshot", "The desktop could not be captured.", "OK", "", "");
        return;
    }
    // The new still has no file behind it. On failure the old path is kept.
    document.fPath = "";
    updateDisplayFilters(false);
    refreshWindowState();
    updateLayout();
    refreshTileControls();
}

void MainWindow::batchProcessFolder()
{
    colorProfileVideoWarning(false);
    BatchPlan plan;
    if (!runBatchWizard(this, appPreferences(), plan))
        return;
    DocumentTab& document = currentDocument();
    // Only a video has a loader mode to pass on; with a photo or no display the jobs get 1.
    const int orientation =
        document.fDisplay && displayHoldsVideo(document.fDisplay) ? document.fDisplay->videoLoaderMode() : 1;
    queueBatchJobs(fRenderQueue, plan, document.fTray->filtersForRendering(false, false), orientation);
    fRenderQueue.start();
    fProcessingInfoTimer->start(500);
}
