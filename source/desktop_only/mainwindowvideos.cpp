// The two wizards that make a video of pictures: a slideshow of chosen photos, and the
// current picture held for the audio track of another file. Each asks its questions in
// modal steps, then writes on the GUI thread under a modal "Saving Video" dialog whose
// "Cancel" hides it.

#include "mainwindow.h"

#include "dialogwindow.h"
#include "qtmultidatawidget.h"
#include "slideshow.h"
#include "stillaudiovideo.h"
#include "traywidget.h"
#include "tsmediawidget.h"
#include "widgetglue.h"

#include "filters/engine/outputrender.h"
#include "media/fileformats.h"
#include "media/tsmedialoader.h"
#include "media/tsmediasaver.h"
#include "platform/failurereason.h"
#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/xmlpreferences.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSlideshowErrorText = "There was an error saving this video.";
constexpr const char* kStillVideoErrorText =
    "There was an error saving this video. You may need to use a different source file for the audio track.";

void explain(QWidget* parent, const char* title, const char* text)
{
    MainWindow::showDialog(parent, title, text, "Continue", "", "");
}

// The reason comes from the system and may name files: shown as plain text.
void showSaveError(QWidget* parent, const char* designed)
{
    // The reason is not a parameter: messageWithReason gets only the designed text, so a caller
    // must put the reason back with setFailureReason just before calling this, as both wizards do.
    MainWindow::showPlainTextDialog(parent, "Error Saving Video", QString::fromStdString(messageWithReason(designed)),
                                    "OK", "");
}

// The output the user chose: size, quality 0..100 and the format's codec.
struct VideoTarget
{
    // Filled by askVideoTarget only once both of its dialogs are accepted; until then the zero
    // size and empty path stand.
    TSString path;
    int width = 0;
    int height = 0;
    int quality = 0;
    int codec = 1;
};

// The options dialog over the saver's formats, then the file dialog for the chosen
// format's extension; the path is stored at once. False when either is cancelled.
bool askVideoTarget(MainWindow& window, int width, int height, bool unlinkSize, VideoTarget& target)
{
    // The three lists run in parallel: one index names the same format in each, which is why the
    // copies below keep their order.
    std::vector<TSString> extensions;
    std::vector<TSString> names;
    std::vector<FileFormatOption> options;
    TSMediaSaver::getFormats(extensions, &names, &options);
    GrowArray<GrowString> formatNames;
    GrowArray<FileFormatOption> formatOptions;
    for (std::size_t i = 0; i < names.size(); ++i) {
        formatNames.append(GrowString(names[i].c_str()));
        formatOptions.append(options[i]);
    }

    XmlPreferences& preferences = appPreferences();
    int quality = preferences.getInt("LastVideoSaveQuality", 85);
    int index = 0;
    // The dialog works on these variables directly, so after it width, height, quality and index
    // hold the user's choice.
    if (!window.askSaveOptions(width, height, quality, index, formatNames, formatOptions, false, unlinkSize))
        return false;
    // Stored before the file dialog, so a quality accepted here is remembered even when choosing
    // the file is then cancelled.
    preferences.setInt("LastVideoSaveQuality", quality, true);
    // An index outside the list falls back to the first format: with three formats, both -1 and 3
    // become 0.
    if (index < 0 || index >= int(extensions.size()))
        index = 0;
    const TSString path = chooseSaveFileNameWithExtension(
        &window, "Choose Output File", preferences.getString("LastVidSavePathStr", "").c_str(), extensions[index]);
    if (path.empty())
        return false;
    preferences.setString("LastVidSavePathStr", path.c_str(), true);
    target.path = path;
    target.width = width;
    target.height = height;
    target.quality = quality;
    target.codec = options[index].outputCode;
    return true;
}

// Modal and shown without waiting: the writing loop processes the events that repaint it
// and take its "Cancel", which hides it.
std::unique_ptr<DialogWindow> showSavingProgress(QWidget* parent)
{
    auto progress = std::make_unique<DialogWindow>("Saving Video", "Processing", "Cancel", "", parent, "", nullptr);
    // Modality matters beyond looks: the writing loop runs events while it uses the document's
    // filters, and a modal dialog keeps the user's input from the main window meanwhile.
    progress->setModal(true);
    progress->adjustSize();
    centerOnPrimaryScreen(progress.get());
    progress->show();
    // One round of events before the work starts lets the dialog appear; the caller goes straight
    // on to long work.
    QCoreApplication::processEvents();
    return progress;
}

// Video files count as sources too, since createVideoWithAudio tells its loader to skip the
// picture and uses the sound alone.
std::vector<TSString> audioSourceExtensions()
{
    std::vector<TSString> extensions;
    TSMediaLoader::getAudioFormats(extensions, nullptr);
    TSMediaLoader::getVideoFormats(extensions, nullptr);
    return extensions;
}

} // namespace

// Cancelling the choice of photos or of the output returns before anything is written. The
// settings step has no such exit.
void MainWindow::createSlideshow()
{
    XmlPreferences& preferences = appPreferences();
    explain(this, "Choose Slideshow Files", "First, select all images for the slideshow.");
    std::vector<TSString> imageTypes;
    for (const GrowString& extension : getOpenImageExtensionList())
        imageTypes.emplace_back(extension.c_str());
    const std::vector<TSString> photos = chooseOpenFileNames(
        this, "Choose multiple files for slideshow", preferences.getString("LastMediaLoadPath", "").c_str(), imageTypes);
    for (const TSString& photo : photos)
        std::printf("%s\n", photo.c_str());
    if (photos.empty())
        return;

    explain(this, "Adjust Settings", "Next, choose settings for your slideshow.");
    MultiData order("Order Of Images");
    // The position of a choice is its meaning: below, 1 in this row is read as random order and 0
    // in the next as using the current adjustments. Reordering the texts needs the same change
    // there.
    order.setChoices({"File Browser Order", "Random Order"});
    MultiData processing("Image Processing");
    processing.setChoices({"Use Current Adjustments", "No Additional Processing"});
    MultiData duration("Duration Per Image (Seconds)");
    duration.value = MultiDataDecimal{5.0, 1.0, 1000.0};
    // The dialog gets pointers to the local rows, so its edits land in them and are read back
    // after it closes; they must outlive the call.
    std::vector<MultiData*> rows = {&order, &processing, &duration};
    showChoiceDialog(this, "Slideshow Settings", rows);
    SlideshowSettings settings;
    // std::get throws when the row holds another kind of value, so each row must be read as the
    // kind it was set up with above.
    settings.secondsPerImage = static_cast<float>(std::get<MultiDataDecimal>(duration.value).value);
    std::printf("\nsecondsPerFrame: %f", settings.secondsPerImage);
    const bool randomOrder = std::get<MultiDataChoice>(order.value).selected == 1;
    const bool currentAdjustments = std::get<MultiDataChoice>(processing.value).selected == 0;

    std::unique_ptr<TSMediaSaver> saver(TSMediaSaver::create());
    explain(this, "Choose Output File", "Finally, choose where to save the video file.");
    VideoTarget target;
    if (!askVideoTarget(*this, 1920, 1080, true, target))
        return;
    settings.width = target.width;
    settings.height = target.height;
    // The dialog counts quality to 100, the writer takes a fraction: 85 becomes 0.85.
    settings.quality = static_cast<float>(target.quality) * 0.01f;
    settings.codec = target.codec;

    std::unique_ptr<DialogWindow> progress = showSavingProgress(this);
    // Without current adjustments the list is empty, so the photos are written with no filters
    // from the tray.
    const GrowArray<ImageMod*> filters =
        currentAdjustments ? currentDocument().fTray->filtersForRendering(false, true) : GrowArray<ImageMod*>();
    // The sequence refers to photos by position, so the photos list itself keeps the order in
    // which the files were chosen.
    const std::vector<int> sequence = slideshowOrder(int(photos.size()), randomOrder, slideshowSeed());
    // Cleared so that a reason left by an earlier step is not reported as the cause of this save's
    // failure.
    clearFailureReason();
    const int result = writeSlideshow(*saver, target.path, photos, sequence, filters, settings, *progress);
    // Copied before the saver and the dialog are torn down, as either could disturb the stored
    // reason; it is put back just before the message needs it.
    const std::string reason = failureReason();
    saver.reset();
    progress->close();
    progress.reset();
    // Any other result, a cancelled save included, ends without a message.
    if (result == kSlideshowFailed) {
        setFailureReason(reason);
        showSaveError(this, kSlideshowErrorText);
    }
}

// The audio source is opened and checked before the output is asked for, so an unusable file stops
// the wizard early. The picture is rendered in full before the progress dialog appears.
void MainWindow::createVideoWithAudio()
{
    DocumentTab& document = currentDocument();
    TSMediaWidget* display = document.fDisplay;
    if (!display || !display->hasMedia()) {
        showDialog(this, "File Not Loaded",
                   "A photo or video frame has to be loaded in order to convert to a video with audio.", "OK", "", "");
        return;
    }
    XmlPreferences& preferences = appPreferences();
    std::unique_ptr<TSMediaLoader> loader(TSMediaLoader::create());
    explain(this, "Choose Audio Source",
            "First, choose the audio or video file you'd like to use for the final video's audio track.");
    const TSString audio = chooseOpenFileName(this, "Choose Audio File",
                                              preferences.getString("LastAudioLoadDir", "").c_str(),
                                              audioSourceExtensions());
    if (audio.empty())
        return;
    std::printf("chose audio file %s\n", audio.c_str());
    // The whole file path is stored, before the file is opened, so a file that fails to load is
    // still the starting point next time.
    preferences.setString("LastAudioLoadDir", audio.c_str(), true);

    // Must come before open, which is when the loader acts on it.
    loader->setSkipVideo(true);
    if (!loader->open(audio) || !loader->hasAudio()) {
        // The first dialog runs its own event loop, during which the reason could change, so it is
        // kept here and restored for the second dialog, which shows it.
        const std::string reason = failureReason();
        showDialog(this, "Loading Audio Failed",
                   "The file chosen for the audio track failed to load or has no audio track included.", "OK", "", "");
        setFailureReason(reason);
        showSaveError(this, kStillVideoErrorText);
        return;
    }

    const QSize size = display->outputSize(true, true, true);
    int width = size.width();
    int height = size.height();
    // Adjusts both numbers in place, but only for the size the dialog starts with; the size used
    // for writing is the one the user accepts.
    limitVideoSize(width, height);
    std::unique_ptr<TSMediaSaver> saver(TSMediaSaver::create());
    explain(this, "Choose Output File", "Next, choose where to save the video file.");
    VideoTarget target;
    if (!askVideoTarget(*this, width, height, false, target))
        return;
    // The writer would replace the file it reads its audio from, or the document's own.
    if (stillVideoOutputIsRefused(target.path, audio, TSString(document.fPath.c_str()))) {
        showDialog(this, "Can't Save Over Video", "You must save a video to a new file, not over its own source.",
                   "OK", "", "");
        return;
    }

    // An empty size field leaves 0: no picture to write.
    const int pictureWidth = target.width - target.width % 2;
    // Both sides are rounded down to even numbers: 1081 becomes 1080. A side of 1 becomes 0 and
    // fails the test for at least 2 below.
    const int pictureHeight = target.height - target.height % 2;
    const bool sized = pictureWidth >= 2 && pictureHeight >= 2;
    // Starts at 0 by 0 and stays so when nothing is rendered, which the size check before writing
    // relies on.
    IntImage picture(0, 0, IntImage::RGB, IntImage::Depth8);
    if (sized) {
        GrowArray<ImageMod*> filters = document.fTray->filtersForRendering(false, true);
        // The lock can yield no image; rendering is then skipped, but the unlock still runs to
        // pair with the lock.
        if (FloatImage* source = display->lockImage())
            renderToOutputImage(*source, picture, pictureWidth, pictureHeight, filters, false, nullptr);
        display->unlockImage();
        applyImageProfile(picture, imageProfileFilter(filters));
    }

    std::unique_ptr<DialogWindow> progress = showSavingProgress(this);
    clearFailureReason();
    // Writes only when rendering gave exactly the wanted size; otherwise the save counts as failed
    // and the writer is never called. The sized test is needed as well: a target of 0 by 0 would
    // match the unrendered picture.
    const int result = picture.width == pictureWidth && picture.height == pictureHeight && sized
                           ? writeStillWithAudio(*saver, *loader, target.path, picture,
                                                 static_cast<float>(target.quality) / 100.0f, target.codec, *progress)
                           : kStillVideoFailed;
    const std::string reason = failureReason();
    progress->close();
    progress.reset();
    // The saver goes before the loader it drew its audio from, and both are gone before an error
    // message waits for the user.
    saver.reset();
    loader.reset();
    if (result == kStillVideoFailed) {
        setFailureReason(reason);
        showSaveError(this, kStillVideoErrorText);
    }
}
