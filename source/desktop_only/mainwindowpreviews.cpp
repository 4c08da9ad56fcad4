// The hover previews beside the side panel, the presets quicklook and the files
// quicklook.

#include "mainwindow.h"

#include "hoverpreviews.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "tspreviewchooser.h"
#include "tspreviewchoosernew.h"
#include "tstoolpanel.h"
#include "tstooltipbox.h"

// The pending flag is shared with setBrowsingFolder, which raises it after a rescan. While the
// File Browser tab is hidden, the flag waits for the next flush, be it from a hover or from the
// quicklook.
void MainWindow::flushThumbnailCache()
{
    ::flushThumbnailCache(fThumbnailCache, fThumbnailWorkPending);
}

void MainWindow::filePathHovered(TSString path)
{
    flushThumbnailCache();
    showFileHover(*fHoverBox, fThumbnailCache, path, fThumbnailPixels, fHoverThumbnail, fToolPanel->x());
}

void MainWindow::imageModHovered(ImageMod* filter, bool append)
{
    DocumentTab& document = currentDocument();
    showFilterHover(*fHoverBox, filter, append, *document.fDisplay, *document.fTray, fGeometryPreview,
                    fToolPanel->x());
    // With a null filter there is nothing to preview, so the display's filters are refreshed too,
    // as after a change to the tray.
    if (!filter)
        updateDisplayFilters(false);
}

void MainWindow::showPresetsQuicklook(bool append)
{
    DocumentTab& document = currentDocument();
    ::showPresetsQuicklook(*fPresetsQuicklook, fToolPanel->presetSections(), append, *document.fDisplay,
                           *document.fTray, fGeometryPreview, width(), height());
}

void MainWindow::showFilesQuicklook(bool withCurrentAdjustments)
{
    flushThumbnailCache();
    if (fThumbnailCache.fBrowsingFolder.empty())
        chooseBrowsingFolder();
    // Tested again because the folder dialog may have been cancelled, which leaves the folder
    // empty.
    if (fThumbnailCache.fBrowsingFolder.empty())
        return;
    updateLayout();
    fFileStrip->choiceAction = [this](const TSString& path) {
        openMediaFile(QString::fromUtf8(path.c_str()));
        flushThumbnailCache();
    };
    // Without the current adjustments the strip gets an empty filter list; with them, the list is
    // taken once, at opening.
    const GrowArray<ImageMod*> filters =
        withCurrentAdjustments ? currentDocument().fTray->filtersForRendering(false, true) : GrowArray<ImageMod*>();
    fFileStrip->setFolder(&fThumbnailCache, filters);
    fFileStrip->show();
    fFileStrip->setFocus();
    fFileStrip->raise();
}
