// The tray's filters in and out of files: filter documents and LUTs loaded into the
// tray, the tray exported as either, and the answer to the plug-in host. Each works on
// the current document's whole tray (its root compound), in render order.

#include "mainwindow.h"

#include "filters/engine/filtercatalogue.h"
#include "filters/engine/filterdocument.h"
#include "filters/engine/filterregistry.h"
#include "filters/engine/imagemodcompound.h"
#include "filters/utility/filterfiles.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "pluginrequestreader.h"
#include "traywidget.h"
#include "utilities/xmlpreferences.h"
#include "widgetglue.h"

#include <cstdio>
#include <string>

GrowArray<ImageMod*> MainWindow::prototypeFilters() const
{
    programFilterRegistryLayout(); // fills the registry on first use
    return filterRegistry().prototypes();
}

void MainWindow::showLoadFilterDialog()
{
    XmlPreferences& preferences = appPreferences();
    const TSString start(preferences.getString("LastFilterLoadDir", "").c_str());
    const TSString path = chooseOpenFileName(this, "Load Filter", start, {"tlf", "cube"});
    if (path.empty())
        return;
    // The whole path of the chosen file is stored, and it goes back to the chooser as the starting
    // point next time.
    preferences.setString("LastFilterLoadDir", path.c_str(), false);
    loadFilterFile(GrowString(path.c_str()), true);
}

void MainWindow::loadFilterSlot(QString path, bool clearTray)
{
    // An empty path together with clearTray asks for an empty tray: the filters and the name go,
    // and no file is read.
    if (path.isEmpty() && clearTray) {
        TrayWidget& tray = *currentDocument().fTray;
        tray.clearFilters(true);
        tray.setFilterName(GrowString(""));
        trayContentChanged();
        return;
    }
    loadFilterFile(GrowString(path.toUtf8().constData()), clearTray);
}

void MainWindow::loadFilterSlot(QString path)
{
    // For a signal that carries just a path; the loaded filter replaces the tray's content.
    loadFilterSlot(path, true);
}

void MainWindow::loadFilterFile(const GrowString& path, bool clearTray)
{
    TrayWidget& tray = *currentDocument().fTray;
    // The undo step is taken before the tray is cleared, so it still holds the tiles about to be
    // replaced.
    if (tray.fUndoStack) {
        tray.fModified = true;
        tray.pushSequenceUndo();
    }
    if (clearTray)
        tray.clearFilters(true);
    // Starts as success, so an empty path, for which nothing is read, raises no error message
    // below.
    int status = kDocumentRead;
    if (path.length() > 0) {
        const GrowArray<ImageMod*> loaded = readFilterFile(path, prototypeFilters(), &status);
        // The loaded filters belong to this loop, which deletes each one after passing it to the
        // tray. The nodes are rebuilt once, after the last filter.
        for (ImageMod* filter : loaded) {
            tray.addFilter(&tray.fRootCompound, filter, false, false);
            delete filter;
        }
    }
    tray.setFilterName(path.fileName());
    tray.rebuildNodes();
    trayContentChanged();
    // The message waits until the tray and the display are up to date. What could be read from a
    // damaged file stays in the tray.
    if (status != kDocumentRead)
        showDialog(this, "Filter Load Error",
            "This filter may have loaded incorrectly. It may either be damaged or have come from a newer version of "
            "Tindralux.",
            "OK", "", "");
}

void MainWindow::showExportFilterDialog(bool asLut)
{
    // The question about left-out tiles comes before the file chooser, so a cancel ends the export
    // before a name is asked for.
    if (asLut && !confirmLutLeavesOut())
        return;
    const char* key = asLut ? "LastLutExportDir" : "LastFilterExportDir";
    const char* extension = asLut ? "cube" : "tlf";
    XmlPreferences& preferences = appPreferences();
    TSString path = chooseSaveFileName(this, asLut ? "Save Filter LUT" : "Save Filter",
        TSString(preferences.getString(key, "").c_str()), {extension});
    if (path.empty())
        return;
    // The extension is settled before the path is stored and written, so both use the same name.
    path.ensureExtension(extension);
    preferences.setString(key, path.c_str(), true);
    writeTrayToFile(GrowString(path.c_str()), asLut, nullptr);
}

bool MainWindow::confirmLutLeavesOut()
{
    GrowArray<GrowString> leftOut;
    // Just the titles in leftOut are wanted here. The copies that come back with them belong to
    // the caller and are deleted at once.
    for (ImageMod* copy : colorMapCopies(filtersInWritingOrder(currentDocument().fTray->fRootCompound.subFilters),
                                         &leftOut))
        delete copy;
    if (leftOut.count == 0)
        return true;
    QString text = "A LUT holds changes of colour only. These tiles depend on the place of a pixel, its neighbours "
                   "or the time, and are left out of it:\n";
    for (const GrowString& title : leftOut)
        text += "\n" + QString::fromUtf8(title.c_str());
    // Export is the one answer that gives 1. Cancelling, closing the box or asking off the GUI
    // thread gives 0, which stops the export.
    return showPlainTextDialog(this, "Tiles Left Out Of The LUT", text, "Export", "Cancel") == 1;
}

void MainWindow::showFilterSaveError(const GrowString& path)
{
    // The reason is fetched here and not passed in, so this must be called straight after the
    // failed write.
    showPlainTextDialog(this, "Filter Save Error",
        QString("The filter could not be written to ") + QString::fromUtf8(path.c_str()) + ": "
            + QString::fromStdString(failureReason()),
        "OK", "");
}

bool MainWindow::writeTrayToFile(const GrowString& path, bool asLut, ImageModCompound** readBack)
{
    // Set first, so that a failed write leaves the caller with null and not with an old pointer.
    if (readBack)
        *readBack = nullptr;
    if (!writeFilterStack(currentDocument().fTray->fRootCompound.subFilters, path, asLut)) {
        showFilterSaveError(path);
        return false;
    }
    // The compound is built from the file just written, so it holds what the file holds, not the
    // live tray. The caller owns it.
    if (readBack)
        *readBack = new ImageModCompound(path, prototypeFilters(), nullptr);
    return true;
}

void MainWindow::sendToPluginHost()
{
    std::string line;
    GrowString replyPath;
    if (!pluginReply(currentDocument().fTray->fRootCompound.subFilters, fPluginRequestId, line, replyPath)) {
        showFilterSaveError(replyPath);
        return;
    }
    // The reply is printed through "%s", since a percent sign in it would otherwise be read as a
    // format.
    std::fprintf(stdout, "%s", line.c_str());
    // Standard output to a pipe is buffered in blocks; without the flush the reply could stay in
    // this process while the host waits.
    std::fflush(stdout);
}

void MainWindow::startPluginReader()
{
    // makePluginChannel must have run before; without a channel no reader is started.
    if (fPluginChannel)
        startPluginStdinReader(fPluginChannel);
}

void MainWindow::makePluginChannel()
{
    PluginRequestHandlers handlers;
    // The handlers hold a plain pointer to the window, so they must not be called once it is gone.
    handlers.loadFilter = [this](const QString& path) { loadFilterSlot(path, true); };
    handlers.openMedia = [this](const QString& path) { openMediaFile(path); };
    // The id is kept until sendToPluginHost puts it in its reply.
    handlers.setRequestId = [this](const GrowString& id) { fPluginRequestId = id; };
    fPluginChannel = std::make_shared<PluginRequestChannel>(this, handlers, stdout);
}
