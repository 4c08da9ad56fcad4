/*
 * Collects a folder's media and the user's saving choices into one BatchPlan, then turns that plan
 * into queue jobs. The wizard fills the plan step by step, running an options step just for the
 * kinds of file it found, and a cancelled step ends it with the plan part filled. Queueing first
 * works out all destinations in one pass and then pairs them with the sources by position, so both
 * passes must walk images and then videos in the same order. The preference store carries folders,
 * quality, format and postfix from one run to the next.
 */
#include "batchprocessing.h"

#include "mainwindow.h"
#include "savesizewindow.h"
#include "widgetglue.h"

#include "filters/engine/processingqueue.h"
#include "media/fileformats.h"
#include "platform/filesystem.h"
#include "utilities/tsstring.h"
#include "utilities/xmlpreferences.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The bytes are UTF-8 here and toQt decodes them as UTF-8, so a folder name with accents survives
// the trip through GrowString and back.
GrowString fromQt(const QString& text)
{
    return GrowString(text.toUtf8().constData());
}

QString toQt(const GrowString& text)
{
    return QString::fromUtf8(text.c_str());
}

// Cancelling the dialog makes Qt return a null string, which arrives here as an empty GrowString;
// the wizard tests for length 0 to detect it.
GrowString chooseFolder(QWidget* parent, const char* caption, const GrowString& start)
{
    return fromQt(QFileDialog::getExistingDirectory(parent, caption, toQt(start), QFileDialog::ShowDirsOnly));
}

bool hasExtensionOf(const GrowString& path, const GrowArray<GrowString>& extensions)
{
    const TSString extension = TSString(path.fileExtension().c_str());
    for (const GrowString& known : extensions)
        if (extension.equalsIgnoreCase(known.c_str()))
            return true;
    return false;
}

// The table entry may list several extensions separated by spaces: "jpg jpeg" gives "jpg". Without
// a space, find returns npos and substr keeps the whole text.
GrowString firstExtension(const GrowString& extensions)
{
    const std::string all = extensions.c_str();
    return GrowString(all.substr(0, all.find(' ')).c_str());
}

// One options step; false when cancelled.
bool runOptionsStep(QWidget* parent, XmlPreferences& store, bool video, BatchKindOptions& options)
{
    const char* qualityKey = video ? "LastVideoSaveQuality" : "LastImageSaveQuality";
    GrowArray<GrowString> names;
    GrowArray<GrowString> extensions;
    GrowArray<FileFormatOption> formatOptions;
    if (video)
        getSaveVideoFormatTable(names, extensions, &formatOptions);
    else
        getSaveImageFormatTable(names, extensions, &formatOptions);

    SaveSizeWindow window(parent);
    window.setValues(0, 0, store.getInt(qualityKey, 85), store.getString("LastBatchPostfix", "_batch"));
    // The plan has no field for a size, so the width and height rows are hidden and the zeros
    // passed above go unseen.
    for (QWidget* sizeRow : {(QWidget*)window.form.widthLabel, (QWidget*)window.form.widthField,
                             (QWidget*)window.form.heightLabel, (QWidget*)window.form.heightField})
        sizeRow->hide();
    window.setAcceptButton("Next", "continue");
    // The names come from one kind's table, so a remembered name of the other kind is normally not
    // found there and the second lookup gets its turn. With neither found, the first format is
    // preselected.
    int start = names.indexOf(store.getString("LastImgSaveExtensionStr", ""));
    if (start < 0)
        start = names.indexOf(store.getString("LastVidSaveExtensionStr", ""));
    window.setFileTypes(names, SaveSizeWindow::qualityFlagsFor(formatOptions), start < 0 ? 0 : start);

    if (video)
        MainWindow::showDialog(parent, "Video Saving Options", "Next, set the saving options for videos.", "Next",
                               "", "");
    else
        MainWindow::showDialog(parent, "Image Saving Options", "Next, set the saving options for images.", "Next",
                               "", "");
    if (window.exec() != QDialog::Accepted)
        return false;

    // The index is -1 when nothing is selected. It goes on to address names, extensions and
    // formatOptions, which are parallel arrays, so it has to be in range first.
    const int chosen = window.form.extensionBox->currentIndex();
    if (chosen < 0 || chosen >= names.count)
        return false;
    // A format without a quality setting keeps the stored number, so writing it back below leaves
    // the user's last real choice unchanged.
    options.quality = store.getInt(qualityKey, 85);
    if (window.selectedTypeUsesQuality())
        options.quality = window.fQuality;
    options.extension = firstExtension(extensions[chosen]);
    options.postfix = batchPostfix(fromQt(window.form.postfixField->text()));
    options.bitDepth = formatOptions[chosen].outputCode == 7 ? 16 : 8;
    if (video)
        options.codec = formatOptions[chosen].outputCode;

    // Reached after acceptance, so a cancelled step stores nothing. Both kinds share the postfix
    // key: what was typed for images is prefilled in the video step that follows.
    store.setInt(qualityKey, options.quality, false);
    store.setString(video ? "LastVidSaveExtensionStr" : "LastImgSaveExtensionStr", names[chosen], false);
    store.setString("LastBatchPostfix", options.postfix, false);
    return true;
}

} // namespace

// Appends without clearing, so the caller passes empty arrays. The image list is tried first, and
// a file whose extension is in both lists is queued once, as an image.
void listBatchFolder(const GrowString& folder, GrowArray<GrowString>& images, GrowArray<GrowString>& videos)
{
    const GrowArray<GrowString> imageExtensions = getOpenImageExtensionList();
    const GrowArray<GrowString> videoExtensions = getOpenVideoExtensionList();
    for (const TSString& entry : qtListDirectory(TSString(folder.c_str()))) {
        if (!pathIsFile(entry))
            continue;
        const GrowString path(entry.c_str());
        if (hasExtensionOf(path, imageExtensions))
            images.append(path);
        else if (hasExtensionOf(path, videoExtensions))
            videos.append(path);
    }
}

GrowString batchPostfix(const GrowString& typed)
{
    std::string postfix = typed.c_str();
    for (char& c : postfix) {
        // Plain char may be signed, which would make UTF-8 bytes from 0x80 up negative and so less
        // than 0x20. Unsigned, they pass untouched, while "a/b" becomes "a_b".
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F)
            c = '_';
    }
    return GrowString(postfix.c_str());
}

// The loop tries n = 2, 3 and so on until a name is free. With postfix "_batch" and extension
// "jpg", sources a.png and a.bmp give "a_batch.jpg" and "a_batch (2).jpg". The disk check can't
// see that clash because neither output exists yet, hence the search in destinations, which both
// kinds share.
GrowArray<GrowString> batchDestinationPaths(const BatchPlan& plan)
{
    GrowArray<GrowString> destinations;
    auto add = [&](const GrowArray<GrowString>& sources, const BatchKindOptions& options) {
        for (const GrowString& source : sources) {
            const GrowString stem = plan.outputFolder + "/" + source.fileName().withoutExtension() + options.postfix;
            const GrowString dot = GrowString(".") + options.extension;
            GrowString path = stem + dot;
            for (int n = 2; pathIsFile(path.c_str()) || pathIsDirectory(path.c_str()) ||
                            destinations.indexOf(path) >= 0;
                 n++)
                path = stem + " (" + n + ")" + dot;
            destinations.append(path);
        }
    };
    add(plan.images, plan.imageOptions);
    add(plan.videos, plan.videoOptions);
    return destinations;
}

bool runBatchWizard(QWidget* parent, XmlPreferences& store, BatchPlan& plan)
{
    plan = BatchPlan();
    MainWindow::showDialog(parent, "Choose Input Folder",
                           "First, select the folder containing the files you want to batch process.", "Next", "", "");
    const GrowString input = chooseFolder(parent, "Choose Folder To Process", store.getString("LastMediaLoadPath", ""));
    if (input.length() == 0)
        return false;
    // Stored at once, so the folder is remembered even if a later step is cancelled.
    store.setString("LastMediaLoadPath", input, true);

    listBatchFolder(input, plan.images, plan.videos);
    if (plan.images.count == 0 && plan.videos.count == 0) {
        MainWindow::showDialog(parent, "No media found", "No media was found to batch process.", "OK", "", "");
        return false;
    }
    if (plan.images.count > 0 && !runOptionsStep(parent, store, false, plan.imageOptions))
        return false;
    if (plan.videos.count > 0 && !runOptionsStep(parent, store, true, plan.videoOptions))
        return false;

    MainWindow::showDialog(parent, "Choose Output Folder",
                           "Finally, select the folder where you want to save your batch processed files.", "Next",
                           "", "");
    plan.outputFolder = chooseFolder(parent, "Choose Output Folder", store.getString("LastBatchSaveDir", ""));
    if (plan.outputFolder.length() == 0)
        return false;
    store.setString("LastBatchSaveDir", plan.outputFolder, true);
    return true;
}

void queueBatchJobs(ProcessingQueue& queue, const BatchPlan& plan, const GrowArray<ImageMod*>& filters,
                    int videoOrientation)
{
    const GrowArray<GrowString> destinations = batchDestinationPaths(plan);
    // One index runs on through both loops, since the destinations hold the images' paths followed
    // by the videos'.
    int next = 0;
    for (const GrowString& image : plan.images)
        queue.addImageJob(image, destinations[next++], filters, plan.imageOptions.quality, plan.imageOptions.bitDepth);
    for (const GrowString& video : plan.videos)
        queue.addVideoJob(video, destinations[next++], -1, -1, videoOrientation, filters, plan.videoOptions.quality,
                          plan.videoOptions.codec, nullptr, nullptr, true);
}
