// The preview video: a short stretch of the current clip rendered through the tray into
// a small WMV on the preview queue, then played looped and muted in its own window.

#include "mainwindow.h"

#include "documentrenders.h"
#include "windowplacement.h"
#include "screendevicepixelratio.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "videowidget.h"

#include "utilities/files.h"
#include "utilities/xmlpreferences.h"

#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace {

constexpr int kPreviewCodecWmv = 5;

} // namespace

bool MainWindow::previewVideo()
{
    {
        // A second press stops the preview that renders, without waiting for it.
        const std::lock_guard<std::mutex> hold(fPreviewQueue.statusMutex);
        if (fPreviewQueue.busy) {
            fPreviewQueue.cancelState = kCancelAll;
            return false;
        }
    }
    DocumentTab& document = currentDocument();
    TSMediaWidget* display = document.fDisplay;
    if (!display || !display->hasVideo()) {
        showDialog(this, "No Video Loaded", "No video loaded to preview.", "OK", "", "");
        return false;
    }
    // A relative folder would put the preview wherever the program was started.
    if (!previewFolderIsUsable(settingsFolderPath())) {
        showProcessingError(this);
        return false;
    }
    if (fPreviewVideoWindow) {
        if (fPreviewVideoWindow->isVisible())
            fPreviewVideoWindow->close();
        delete fPreviewVideoWindow;
        fPreviewVideoWindow = nullptr;
    }

    XmlPreferences& preferences = appPreferences();
    VideoLoaderSaverTime start;
    VideoLoaderSaverTime end;
    if (!previewVideoRange(preferences.getInt("PreviewVideoLength", 1), display->currentFrameTime(),
                           document.fStartTime, document.fEndTime, display->videoDuration(), start, end))
        return false;

    const QSize output = display->outputSize(true, true, false);
    const QRectF shown = display->imageRect();
    int width = 0;
    int height = 0;
    previewVideoSize(preferences.getInt("PreviewVideoSize", 0), output.width(), output.height(),
                     static_cast<int>(shown.width() * screenDevicePixelRatio),
                     static_cast<int>(shown.height() * screenDevicePixelRatio), width, height);

    fPreviewVideoWindow = new VideoWidget();
    fPreviewVideoWindow->resize(static_cast<int>(width / screenDevicePixelRatio),
                                static_cast<int>(height / screenDevicePixelRatio));

    fPreviewQueue.cancelAll(true);
    fPreviewQueue.addVideoJob(document.fPath, previewVideoPath(), width, height, display->videoLoaderMode(),
                              document.fTray->filtersForRendering(true, true), 100, kPreviewCodecWmv, &start, &end,
                              false);
    fPreviewQueue.start();
    fProcessingInfoTimer->start(500);
    fPreviewProcessorTimer->start(500);
    return true;
}

void MainWindow::previewVideoButtonPressed()
{
    if (fPreviewQueue.isBusy())
        fPreviewQueue.cancelAll(true);
    previewVideo();
}

void MainWindow::previewProcessorTimerFired()
{
    if (fPreviewQueue.isBusy())
        return;
    fPreviewProcessorTimer->stop();
    if (!fPreviewVideoWindow)
        return;
    VideoWidget& window = *fPreviewVideoWindow;
    // Over the main window: the screen's corner may lie far from it, on another screen.
    placeOverWindow(&window, this);
    window.show();
    window.raise();
    window.resetPlaylist();
    window.playlist->addMedia(QUrl::fromLocalFile(QString::fromUtf8(previewVideoPath().c_str())));
    window.playlist->setPlaybackMode(QMediaPlaylist::CurrentItemInLoop);
    window.player->play();
}
