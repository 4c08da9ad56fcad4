// Saving the current document: a still (or one frame of a video) is rendered and written
// at once, a video becomes a job on the render queue; the options dialog every save uses;
// the colour-profile warning; and the progress shown while the queues work. Texts that
// hold file names are shown as plain text.

#include "mainwindow.h"

#include "dialogwindow.h"
#include "savesizewindow.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "tspushbutton.h"
#include "tsrenderqueuewindow.h"
#include "widgetglue.h"

#include "filters/engine/imagemodcompound.h"
#include "filters/engine/filterstackrender.h"
#include "media/fileformats.h"
#include "media/mediainfo.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/xmlpreferences.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <mutex>

namespace {

// Goes through the plain text dialog, so that a file name holding markup characters is shown
// literally.
void message(QWidget* parent, const char* title, const QString& text)
{
    MainWindow::showPlainTextDialog(parent, title, text, "OK", "");
}

// The first extension of a blank-separated list.
GrowString firstExtension(const GrowString& list)
{
    // takeToken eats the string it works on, hence the copy. An empty list gives an empty
    // extension.
    GrowString rest = list;
    return rest.takeToken(false);
}

// Compares whole tokens without regard to case: JPEG is found in "jpg jpeg" at the second token,
// while "jp" is not found at all. The loop ends at the first empty token.
bool listHoldsExtension(const GrowString& list, const GrowString& extension)
{
    GrowString rest = list;
    for (GrowString token = rest.takeToken(false); token.length() > 0; token = rest.takeToken(false))
        if (QString::fromUtf8(token.c_str()).compare(QString::fromUtf8(extension.c_str()), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The four references carry the starting values in and the chosen ones out. On cancel none of them
// is written, which saveMedia relies on when it stores them before looking at the result.
bool MainWindow::askSaveOptions(int& width, int& height, int& quality, int& formatIndex,
                                const GrowArray<GrowString>& formatNames,
                                const GrowArray<FileFormatOption>& formatOptions, bool lockFormat, bool unlinkSize)
{
    SaveSizeWindow dialog(this);
    dialog.setValues(width, height, quality, GrowString());
    dialog.form.postfixLabel->hide();
    dialog.form.postfixField->hide();
    dialog.fKeepAspect = !unlinkSize;
    dialog.setFileTypes(formatNames, SaveSizeWindow::qualityFlagsFor(formatOptions), formatIndex);
    if (lockFormat) {
        // When saving over a file the format must stay that of the file, so its box can be seen
        // but not changed.
        dialog.form.extensionBox->setEnabled(false);
        dialog.form.label->setEnabled(false);
    }
    dialog.adjustSize();
    centerOnPrimaryScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    width = dialog.fWidth;
    height = dialog.fHeight;
    formatIndex = dialog.form.extensionBox->currentIndex();
    // A format without a quality setting leaves the caller's value alone, so the remembered
    // quality survives such a save.
    if (dialog.selectedTypeUsesQuality())
        quality = dialog.fQuality;
    return true;
}

// Only informs: the save goes on whatever the user does with the message. With onlyForVideo set it
// stays silent for stills; otherwise it warns whenever the tray holds a colour profile filter.
void MainWindow::colorProfileVideoWarning(bool onlyForVideo)
{
    if (fDocuments.count == 0)
        return;
    DocumentTab& document = currentDocument();
    if (onlyForVideo && !document.fDisplay->hasVideo())
        return;
    const GrowArray<ImageMod*> sorted = sortFiltersByStage(document.fTray->fRootCompound.subFilters);
    if (findFilterByTag(sorted, kTagColorProfile))
        message(this, "Color Profile Warning",
                "Custom color profiles cannot be applied to video files on save. Any videos will be saved without "
                "the custom color profile applied.");
}

// Returns true once a still is written or a video job is queued, so for a video the file does not
// exist yet at that point. Each refusal, cancel or failure returns false. With frameOnly a video
// is treated as a still of its current frame.
bool MainWindow::saveMedia(bool frameOnly, bool saveAs)
{
    if (!frameOnly)
        colorProfileVideoWarning(true);
    DocumentTab& document = currentDocument();
    TSMediaWidget* display = document.fDisplay;
    if (!display->hasMedia()) {
        message(this, "No File Loaded", "No file loaded to save.");
        return false;
    }
    const bool isVideo = display->hasVideo();
    if (!saveAs && isVideo) {
        message(this, "Can't Save Over Video", "You must use Save As when saving a video.");
        return false;
    }
    // This one flag picks the preference keys, the format table and the way of writing, so one
    // frame of a video shares its settings with images and not with videos.
    const bool videoSave = isVideo && !frameOnly;
    const char* qualityKey = videoSave ? "LastVideoSaveQuality" : "LastImageSaveQuality";
    const char* formatKey = videoSave ? "LastVidSaveExtensionStr" : "LastImgSaveExtensionStr";
    const char* pathKey = videoSave ? "LastVidSavePathStr" : "LastImgSavePathStr";
    XmlPreferences& preferences = appPreferences();

    const QSize size = display->outputSize(true, true, true);
    int width = size.width();
    int height = size.height();
    int quality = preferences.getInt(qualityKey, 85);
    GrowArray<GrowString> names;
    GrowArray<GrowString> extensions;
    GrowArray<FileFormatOption> options;
    if (videoSave)
        getSaveVideoFormatTable(names, extensions, &options);
    else
        getSaveImageFormatTable(names, extensions, &options);
    // A remembered name counts only if this save's own table lists it; a name found in neither
    // preference falls back to the first format.
    int formatIndex = names.indexOf(preferences.getString("LastImgSaveExtensionStr", ""));
    if (formatIndex < 0)
        formatIndex = names.indexOf(preferences.getString("LastVidSaveExtensionStr", ""));
    if (formatIndex < 0)
        formatIndex = 0;

    // Saving over the original replaces the remembered format with the first table entry that
    // lists the file's own extension. A source of more than 8 bits also needs output code 7, the
    // one written with 16 bits, so a 16-bit file passes over an entry with code 6 even if the
    // extension fits.
    if (!saveAs) {
        const GrowString extension = document.fPath.fileExtension();
        const bool deep = display->bitDepth() > 8;
        formatIndex = -1;
        for (int i = 0; i < names.count && formatIndex < 0; ++i)
            if (listHoldsExtension(extensions[i], extension) && (!deep || options[i].outputCode == 7))
                formatIndex = i;
        if (formatIndex < 0) {
            message(this, "Can't Save Format",
                    "You must use Save As instead, Tindralux can't save in this image's format.");
            return false;
        }
    }

    const bool accepted = askSaveOptions(width, height, quality, formatIndex, names, options, !saveAs, false);
    GrowString extension = "jpg";
    int outputCode = 6;
    // An index outside the table, such as the -1 of an empty combo box, keeps the jpg defaults
    // above and stores nothing.
    if (formatIndex >= 0 && formatIndex < names.count) {
        extension = firstExtension(extensions[formatIndex]);
        outputCode = options[formatIndex].outputCode;
        // Stored even when the dialog was cancelled; the values are then the ones it was opened
        // with.
        preferences.setInt(qualityKey, quality, true);
        preferences.setString(formatKey, names[formatIndex], true);
    }
    if (!accepted)
        return false;

    // Only the ending changes: a remembered photo.png with jpg chosen is suggested as photo.jpg.
    const GrowString suggested = preferences.getString(pathKey, "").withoutExtension() + "." + extension;
    GrowString target;
    if (saveAs) {
        target = chooseSaveFileNameWithExtension(this, "Save File As", suggested.c_str(), extension.c_str()).c_str();
    } else if (showPlainTextDialog(this, "Confirm Overwrite",
                                   QString("You have chosen to save over your original file (")
                                       + QString::fromUtf8(document.fPath.c_str())
                                       + "). Do you want to continue and overwrite your original file?",
                                   "Overwrite", "Cancel")
               == 1) {
        target = document.fPath;
    }
    // Both ways of backing out end here: a cancelled file dialog and a declined overwrite each
    // leave the target empty.
    if (target.length() == 0)
        return false;

    TrayWidget* tray = document.fTray;
    if (!videoSave) {
        preferences.setString("LastImgSavePathStr", target, true);
        // Asked for only when a single video frame is saved and the tray has no colour profile
        // filter; stills pass false.
        const bool toSrgb = frameOnly && isVideo && tray->colorProfileFilter() == nullptr;
        // The image stays locked until the render has finished reading it. A null image skips the
        // render and counts as a failed save.
        FloatImage* source = display->lockImage();
        MediaInfo info = display->mediaInfo();
        info.fBitDepth = outputCode == 7 ? 16 : 8;
        // Clears any reason left by earlier work, so that the error shown below can only name one
        // from this save.
        clearFailureReason();
        const bool saved = source
                           && fRenderQueue.renderAndSaveImage(*source, info, target, width, height,
                                                              tray->filtersForRendering(false, true), quality, toSrgb);
        display->unlockImage();
        if (!saved)
            showProcessingError(this, true);
        else if (!frameOnly || !isVideo) // one frame of a clip does not save the clip's edit
            markDocumentSaved(document);
        return saved;
    }

    // The encoder would write the file the job reads its frames from.
    if (pathsNameSameFile(target.c_str(), document.fPath.c_str())) {
        message(this, "Can't Save Over Video", "You must save a video to a new file, not over its own source.");
        return false;
    }
    preferences.setString("LastVidSavePathStr", target, true);
    // The job gets the document's start and end times, so only the chosen stretch is saved.
    fRenderQueue.addVideoJob(document.fPath, target, width, height, display->videoLoaderMode(),
                             tray->filtersForRendering(false, true), quality, outputCode, &document.fStartTime,
                             &document.fEndTime, true);
    fRenderQueue.start();
    // Every half second this timer runs processingInfoTimerFired, which shows the progress,
    // reports a failure and stops the timer again.
    fProcessingInfoTimer->start(500);
    // Marked when the job is queued, not when the file is complete.
    markDocumentSaved(document);
    return true;
}

// While either queue is busy, refreshes the status and the queue window and returns. The first
// tick with both idle reports a failed render, clears the display, stops the timer and settles a
// waiting close.
void MainWindow::processingInfoTimerFired()
{
    const bool renderBusy = fRenderQueue.isBusy();
    const bool previewBusy = fPreviewQueue.isBusy();
    if (renderBusy || previewBusy) {
        // The button is raised only when it first appears, since doing so at each tick would undo
        // a press in progress.
        if (fCancelProcessingButton->isHidden()) {
            fCancelProcessingButton->setDown(false);
            fCancelProcessingButton->show();
        }
        fProcessingInfoLabel->show();
        // A running preview takes precedence, matching the cancel button, which stops the preview
        // first.
        const GrowString status = previewBusy ? fPreviewQueue.statusText() : fRenderQueue.statusText();
        showProcessingText(QString::fromUtf8(status.c_str()));
        GrowArray<GrowString> names;
        GrowArray<int> indices;
        {
            // The pending lists are rebuilt and copied under the lock; the window is filled from
            // the copies after it is released.
            const std::lock_guard<std::mutex> hold(fRenderQueue.statusMutex);
            fRenderQueue.refreshPendingList();
            names = fRenderQueue.pendingNames;
            indices = fRenderQueue.pendingIndices;
        }
        // The first entry shows the running status in place of its name.
        if (names.count > 0)
            names[0] = fRenderQueue.statusText();
        if (fRenderQueueWindow)
            fRenderQueueWindow->queueWidget->setItems(names, indices);
        return;
    }
    int failed = 0;
    {
        // Read after both queues have gone idle, so it holds the outcome of the finished work.
        const std::lock_guard<std::mutex> hold(fRenderQueue.statusMutex);
        failed = fRenderQueue.errorFlag;
    }
    if (failed == 1)
        showProcessingError(this);
    fCancelProcessingButton->setDown(false);
    fCancelProcessingButton->hide();
    fProcessingInfoLabel->hide();
    fProcessingInfoTimer->stop();
    fProcessingInfoText.clear();
    fProcessingInfoLabel->clear();
    if (fRenderQueueWindow)
        fRenderQueueWindow->queueWidget->setItems(GrowArray<GrowString>(), GrowArray<int>());
    // Closing waited for the video saved on the way out; a failed one keeps the window.
    if (fCloseAfterExport && failed != 1)
        QTimer::singleShot(0, this, &QWidget::close);
    else
        fCloseAfterExport = false;
}

// A running preview is stopped at once and without a question, leaving the render queue alone.
// Only when no preview runs is the user asked about the render queue.
void MainWindow::cancelProcessingButtonPressed()
{
    {
        // The block ends before the dialog opens, so the queue's worker never waits on this lock
        // while the user decides.
        const std::lock_guard<std::mutex> hold(fPreviewQueue.statusMutex);
        if (fPreviewQueue.busy) {
            fPreviewQueue.cancelState = kCancelAll;
            return;
        }
    }
    if (showDialog(this, "Cancel Processing", "Do you want to cancel all items currently in the processing queue?",
                   "Yes", "No", "")
        == 1) {
        // Taken only after the answer. Setting the state is a request: the button does not wait
        // for the work to end, and the timer tidies up later.
        const std::lock_guard<std::mutex> hold(fRenderQueue.statusMutex);
        fRenderQueue.cancelState = kCancelAll;
        fCloseAfterExport = false; // the video is not written: the window stays
    }
}
