// Loading a photo or a video into the current document: the one operation every way of
// opening a file ends in, the load dialog, and stepping to the next or previous medium
// of the folder.

#include "mainwindow.h"

#include "traywidget.h"
#include "tsmediawidget.h"
#include "tsshuttlecontrol.h"
#include "webaddresses.h"
#include "widgetglue.h"

#include "filters/utility/imagemodcolorprofile.h"
#include "media/fileformats.h"
#include "media/floatimagefile.h"
#include "media/multiimageloadersaver.h"
#include "media/videoloadermulti.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "utilities/floatimage.h"
#include "utilities/xmlpreferences.h"

namespace {

// This is the test loadAdjacentMedia uses to skip other files in a folder. It accepts the same two
// categories that openMediaFile has branches for, so a file that passes here also has a loader
// there.
bool isMediaPath(const GrowString& path)
{
    return isFileOfCategory(path, kFileCategoryOpenImage) || isFileOfCategory(path, kFileCategoryOpenVideo);
}

// The save dialog keeps the user's last save folder; only the file name follows the
// medium just loaded.
void rememberSaveName(const char* key, const GrowString& loadedPath)
{
    XmlPreferences& preferences = appPreferences();
    // The stored value is a whole file path, so the folder is cut from it. With "/out/a.jpg"
    // stored and "/in/b.png" loaded, the new value is "/out/b.png". The parts are joined without a
    // separator, which relies on directory() ending in one.
    const GrowString previous = preferences.getString(key, "");
    // Before any save the dialog starts beside the loaded file, not at the root.
    const GrowString folder = previous.length() > 0 ? previous.directory() : loadedPath.directory();
    preferences.setString(key, folder + loadedPath.fileName(), true);
}

std::vector<TSString> mediaExtensions()
{
    std::vector<TSString> extensions;
    for (const GrowString& extension : getOpenImageExtensionList())
        extensions.emplace_back(extension.c_str());
    for (const GrowString& extension : getOpenVideoExtensionList())
        extensions.emplace_back(extension.c_str());
    return extensions;
}

} // namespace

// Returns true only when the medium was loaded. Both outcomes go through the same window refresh;
// after a failure the path is empty and a dialog gives the reason, and the shuttle and time range
// are reset only after a success.
bool MainWindow::openMediaFile(QString pathText)
{
    const GrowString path(pathText.toUtf8().constData());
    DocumentTab& document = currentDocument();
    TSMediaWidget& display = *document.fDisplay;
    TrayWidget& tray = *document.fTray;

    bool loaded = false;
    // The loader's own box would come before ours: its reason goes into ours instead.
    std::string reason;
    // A FIFO or a device named by the plug-in host would hold the loader for ever.
    const bool regular = pathIsRegularFile(path.c_str());
    if (!regular)
        reason = failureReason();
    if (regular && isFileOfCategory(path, kFileCategoryOpenImage)) {
        // The former medium goes before the new one is decoded, so a failed decode can't bring it
        // back.
        display.closeMedia();
        // Made on the heap because a successful load hands it to the display; the failure branch
        // has to delete it itself.
        FloatImage* image = new FloatImage();
        MediaInfo info;
        const ImageLoaderMessageCapture capture;
        // Without this, a reason left by an earlier operation could be shown as the cause of this
        // failure.
        clearFailureReason();
        const bool decoded = loadFloatImageFromFile(path.c_str(), *image, &info);
        // The recorded failure reason comes first, and the captured loader message is used only
        // when there is none. After a success the text is simply not used.
        reason = !failureReason().empty() ? failureReason() : capture.message();
        if (decoded) {
            display.setImage(image, &info); // the display owns the image and the properties now
            rememberSaveName("LastImgSavePathStr", path);
            delete tray.fDefaultColorProfile;
            tray.fDefaultColorProfile = makeWorkingProfileFilter(&info);
            loaded = true;
        } else {
            delete image;
        }
    } else if (regular && isFileOfCategory(path, kFileCategoryOpenVideo)) {
        display.closeMedia();
        VideoLoaderMulti* loader = new VideoLoaderMulti();
        clearFailureReason();
        // Ownership works as for the image: setVideo receives the loader on success, and the other
        // branch deletes it.
        if (loader->open(path)) {
            display.setVideo(loader);
            rememberSaveName("LastVidSavePathStr", path);
            delete tray.fDefaultColorProfile;
            // A video gets no default profile. The null also keeps the tray from holding the
            // pointer just deleted.
            tray.fDefaultColorProfile = nullptr;
            loaded = true;
        } else {
            reason = failureReason();
            delete loader;
        }
    }

    if (loaded) {
        // The path must be settled before the refresh below, where setBrowsingFolder takes its
        // folder from it.
        document.fPath = path;
        tray.clearToolCompound();
    } else {
        document.fPath = GrowString();
    }

    updateDisplayFilters(false);
    refreshWindowState();
    updateLayout();
    refreshTileControls();
    setBrowsingFolder(TSString(document.fPath.c_str()).directory());

    if (!loaded) {
        // A reason "no access" becomes " (no access)" after the file name; an empty reason adds
        // nothing, not even the brackets.
        const QString why = reason.empty() ? QString() : " (" + QString::fromStdString(reason) + ")";
        showPlainTextDialog(this, "Can't Load File",
                            "Tindralux can't open " + pathText + why +
                                ". You may need to install drivers for this file format or update your operating "
                                "system. For help, visit " +
                                kSupportWebAddress + ".",
                            "OK", "");
        return false;
    }

    TSShuttleControl& shuttle = *document.fShuttle;
    shuttle.value = shuttle.minimum;
    shuttle.inPoint = shuttle.minimum;
    shuttle.outPoint = shuttle.maximum;
    shuttle.markerDragged = TSShuttleControl::kMarkerNone;
    shuttle.updateDisplay(false);
    document.fStartTime.value = 0;
    document.fEndTime.value = 0;
    // Null means the medium is not a video. The unlock is called in both branches, so each lock is
    // paired even when no loader came back.
    if (VideoLoader* video = display.lockVideoLoader()) {
        document.fDuration = video->duration();
        document.fEndTime = document.fDuration;
        // The start keeps value 0 but takes the end's timescale, so both ends of the range count
        // in the same units.
        document.fStartTime.timescale = document.fEndTime.timescale;
        display.unlockVideoLoader();
        shuttle.mapToShownRange = true;
        shuttle.shownMinimum = 0.0f;
        // Value over timescale gives seconds: 600 at a timescale of 25 is 24. The division is done
        // in double before narrowing to float, and a timescale of zero or less gives 0 instead of
        // a division by zero.
        shuttle.shownMaximum = document.fDuration.timescale > 0
                                   ? static_cast<float>(static_cast<double>(document.fDuration.value) /
                                                        static_cast<double>(document.fDuration.timescale))
                                   : 0.0f;
        shuttle.updateDisplay(false);
    } else {
        display.unlockVideoLoader();
    }
    appPreferences().setString("LastMediaLoadPath", path, false);
    markDocumentSaved(document);
    return true;
}

void MainWindow::showLoadMediaDialog()
{
    const GrowString last = appPreferences().getString("LastMediaLoadPath", "");
    // Until some load has been remembered, the dialog starts from the current document's path,
    // which may be empty too.
    const GrowString start = last.length() > 0 ? last : currentDocument().fPath;
    const TSString chosen = chooseOpenFileName(this, "Load Image", start.c_str(), mediaExtensions());
    if (chosen.empty())
        return;
    if (openMediaFile(QString::fromUtf8(chosen.c_str())))
        appPreferences().setString("LastMediaLoadPath", chosen.c_str(), false);
}

// Only the sign of the step counts: above zero goes forward, anything else backward, by one medium
// each call.
void MainWindow::loadAdjacentMedia(int step)
{
    const GrowString path = currentDocument().fPath;
    if (path.length() == 0)
        return;
    const std::vector<TSString> entries = qtListDirectory(path.directory().c_str());
    const int n = static_cast<int>(entries.size());
    // The search stops at the first entry whose text equals the current path exactly. A file that
    // has since left the folder isn't found, and nothing is loaded.
    int p = -1;
    for (int i = 0; i < n && p < 0; ++i)
        if (entries[i] == path.c_str())
            p = i;
    if (p < 0)
        return;
    for (int i = 1; i < n; ++i) {
        // Wraps round at both ends. Adding n keeps the backward index from going negative, as i
        // stays below n: with n = 5, p = 0 and i = 1 it is (5 + 0 - 1) % 5 = 4, the last entry.
        // Since i runs from 1 to n - 1, the current file itself is never reloaded.
        const int index = step > 0 ? (n + p + i) % n : (n + p - i) % n;
        const GrowString candidate(entries[index].c_str());
        if (isMediaPath(candidate)) {
            // The walk ends at the first candidate even if it fails to load, so one keypress shows
            // at most one error dialog.
            openMediaFile(QString::fromUtf8(candidate.c_str()));
            return;
        }
    }
}
