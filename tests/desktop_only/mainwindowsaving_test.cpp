/*
 * Drives the main window's saving from the first dialog to the finished file, for photos and for
 * videos. Since saveMedia blocks in modal dialogs, each test sets up its answers beforehand, with
 * the answer to a later dialog set up inside the handler of the one before it. Photo tests can
 * check the result as soon as the call returns, while video saves go on in the render queue and
 * are waited for. To look at a queue in mid-job, the video tests swap in an encoder that stops
 * after a given frame until it is released.
 */
#include "mainwindow.h"

#include "dialogwindow.h"
#include "mainwindowtesting.h"
#include "savesizewindow.h"
#include "traywidget.h"
#include "tspushbutton.h"
#include "tsrenderqueuewindow.h"
#include "widgettesting.h"

#include "filters/engine/processingqueue.h"
#include "filters/tone/imagemodexposure.h"
#include "filters/utility/imagemodcolorprofile.h"
#include "filters/utility/imagemodexactsize.h"
#include "media/videoloadermulti.h"
#include "media/videosaverwindows.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/platform/rawheiffixtures.h"
#include "tessavoy_std_core/platform/stillfixtures.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/xmlpreferences.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the options dialog offered.
struct OfferedOptions
{
    // Stays empty if the options dialog never came up, so comparing it with a format name also
    // proves that the dialog was shown.
    QString type;
    // Starts as true so that finding it false means a disabled box was really seen.
    bool typeEnabled = true;
};

// Accepts the options dialog, recording it, then hands the next dialog to then.
template <typename Next>
void acceptOptionsThen(OfferedOptions& offered, std::function<void(Next*)> then)
{
    // The dialog opens after this function has returned, so the handler keeps its own copy of
    // then. The record is held by reference and must outlive the dialog.
    answerNextModal<SaveSizeWindow>([&offered, then](SaveSizeWindow* dialog) {
        offered.type = dialog->form.extensionBox->currentText();
        offered.typeEnabled = dialog->form.extensionBox->isEnabled();
        // Set up before accept, because the next dialog can open as soon as this one closes.
        answerNextModal<Next>(then);
        dialog->accept();
    });
}

} // namespace

// Goes as far as the overwrite question and declines it, then compares the file's bytes to prove
// that nothing was written.
TEST(MainWindowSaving, SaveOverOriginalTakesTheFormatOfTheFileAndAsksBeforeOverwriting)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("pic.tif");
    ASSERT_TRUE(writePicture(photo, 40, 30));
    const std::string before = testsupport::readFile(photo);
    auto window = windowWith(photo);
    ASSERT_TRUE(window);

    OfferedOptions offered;
    QString title;
    QString text;
    // Starts at a value other than the expected one. Plain text matters because the message
    // contains a path, whose characters must not be read as markup.
    Qt::TextFormat format = Qt::AutoText;
    acceptOptionsThen<DialogWindow>(offered, [&](DialogWindow* dialog) {
        title = dialog->windowTitle();
        text = dialog->form.dialogText->text();
        format = dialog->form.dialogText->textFormat();
        dialog->reject();
    });
    // The second argument picks the route: false saves over the original, true is Save As.
    window->saveMedia(false, false);
    EXPECT_EQ(offered.type, "Tiff Image");
    EXPECT_FALSE(offered.typeEnabled) << "the original's format is fixed";
    EXPECT_EQ(title, "Confirm Overwrite");
    EXPECT_EQ(text.toStdString(), "You have chosen to save over your original file (" + photo
                                      + "). Do you want to continue and overwrite your original file?");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(testsupport::readFile(photo), before) << "cancelled: nothing written";
}

// The suggested path takes its folder and base name from the last save and its extension from the
// chosen format: pic.tif with PNG-16 becomes pic.png.
TEST(MainWindowSaving, SaveAsStartsFromTheStoredFormatAndTheLastPathWithItsExtension)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("source.png");
    ASSERT_TRUE(writePicture(photo, 40, 30));
    auto window = windowWith(photo);
    ASSERT_TRUE(window);
    appPreferences().setString("LastImgSaveExtensionStr", "PNG-16 Image", false);
    appPreferences().setString("LastImgSavePathStr", (folder.file("pic.tif")).c_str(), false);

    OfferedOptions offered;
    QString suggested;
    // Given without an extension, so the window has to add the one of the format: out becomes
    // out.png, in the file and in the stored path.
    const std::string target = folder.file("out");
    acceptOptionsThen<QFileDialog>(offered, [&](QFileDialog* dialog) {
        suggested = dialog->selectedFiles().value(0);
        dialog->selectFile(QString::fromStdString(target));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window->saveMedia(false, true);
    EXPECT_EQ(offered.type, "PNG-16 Image");
    EXPECT_EQ(suggested.toStdString(), folder.file("pic.png"));
    const QImage saved(QString::fromStdString(target + ".png"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(40, 30));
    // QImage keeps such pixels as four channels of 16 bits, which makes 64; an 8-bit picture would
    // give 32 at most.
    EXPECT_EQ(saved.depth(), 64) << "16 bits a channel";
    EXPECT_EQ(std::string(appPreferences().getString("LastImgSavePathStr", "").c_str()), target + ".png");
}

TEST(MainWindowSaving, AWriteThatFailsSaysSo)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("source.png");
    ASSERT_TRUE(writePicture(photo, 40, 30));
    auto window = windowWith(photo);
    ASSERT_TRUE(window);
    appPreferences().setString("LastImgSaveExtensionStr", "Jpeg Image", false);

    OfferedOptions offered;
    // The folder named missing is never created, so no file can be opened there.
    const std::string target = folder.file("missing/out.jpg");
    ShownDialog shown;
    acceptOptionsThen<QFileDialog>(offered, [&](QFileDialog* dialog) {
        // Prepared before the file dialog closes, since the error message follows from inside the
        // same saveMedia call.
        acceptNextDialog(shown);
        dialog->selectFile(QString::fromStdString(target));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window->saveMedia(false, true);
    EXPECT_EQ(shown.title, "Processing Error");
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Asks for 65535 x 65535, which is 4,294,836,225 pixels and more than a signed 32-bit integer can
// count. The refusal must name the size and leave no file behind.
TEST(MainWindowSaving, AnOutputTooLargeToMakeIsRefusedWithItsSize)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("source.png");
    ASSERT_TRUE(writePicture(photo, 40, 30));
    auto window = windowWith(photo);
    ASSERT_TRUE(window);
    TrayWidget* tray = window->currentDocument().fTray;
    ImageModExactSize exact;
    // The exact size filter takes its two output dimensions from variables 0 and 1; both get the
    // same value here, so their order does not matter.
    exact.variableAt(0)->ensureFloat()->value = 65535.0f;
    exact.variableAt(1)->ensureFloat()->value = 65535.0f;
    ASSERT_GE(tray->addFilter(tray->fShownCompound, &exact, false, false), 0);
    window->updateDisplayFilters(false);
    appPreferences().setString("LastImgSaveExtensionStr", "Jpeg Image", false);

    OfferedOptions offered;
    const std::string target = folder.file("out.jpg");
    ShownDialog shown;
    acceptOptionsThen<QFileDialog>(offered, [&](QFileDialog* dialog) {
        acceptNextDialog(shown);
        dialog->selectFile(QString::fromStdString(target));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window->saveMedia(false, true);
    EXPECT_EQ(shown.title, "Processing Error");
    EXPECT_EQ(shown.text, "There was an error processing your media. You may need to try another location, format, "
                          "size, or quality setting. (The output size 65535 x 65535 is too large.)");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(MainWindowSaving, NothingLoadedNothingSaved)
{
    auto window = openWindow();
    ShownDialog shown;
    // This message must be the first dialog to come, as no answer is prepared for an options or
    // file dialog.
    acceptNextDialog(shown);
    window->saveMedia(false, true);
    EXPECT_EQ(shown.title, "No File Loaded");
    EXPECT_EQ(shown.text, "No file loaded to save.");
}

// Tries both routes to the source file, the direct one and Save As with the source picked by hand.
// The bytes are compared once at the end, so they cover both attempts.
TEST(MainWindowSaving, AVideoIsNeverSavedOverItsOwnSource)
{
    testsupport::TempFolder folder;
    TestClipSettings clip;
    clip.path = folder.file("clip.mp4");
    ASSERT_TRUE(writeTestClip(clip));
    const std::string before = testsupport::readFile(clip.path);
    auto window = windowWith(clip.path);
    ASSERT_TRUE(window);

    {
        SCOPED_TRACE("Save Over Original, with a colour-profile tile");
        TrayWidget* tray = window->currentDocument().fTray;
        const ImageModColorProfile profile;
        ASSERT_GE(tray->addFilter(tray->fShownCompound, &profile, false, false), 0);
        ShownDialog warning;
        ShownDialog refusal;
        answerNextModal<DialogWindow>([&](DialogWindow* dialog) {
            warning.title = dialog->windowTitle();
            // The refusal comes after the warning is accepted, so its answer is set up here and
            // not before the call.
            acceptNextDialog(refusal);
            dialog->accept();
        });
        window->saveMedia(false, false);
        EXPECT_EQ(warning.title, "Color Profile Warning") << "the warning comes first";
        EXPECT_EQ(refusal.title, "Can't Save Over Video");
        // Takes the profile tile out again, or its warning would also come up in the Save As part.
        tray->clearFilters(false);
    }
    {
        SCOPED_TRACE("Save As onto the source");
        appPreferences().setString("LastVidSaveExtensionStr", "h.264 (mp4)", false);
        OfferedOptions offered;
        ShownDialog shown;
        acceptOptionsThen<QFileDialog>(offered, [&](QFileDialog* dialog) {
            // The file dialog asks before it names an existing file.
            answerNextModal<QMessageBox>([&](QMessageBox* box) {
                // The fourth dialog in the chain: options, file dialog, the question about
                // replacing the file, then the refusal. Agreeing to replace the file must not be
                // enough to get past the check.
                acceptNextDialog(shown);
                box->button(QMessageBox::Yes)->click();
            });
            dialog->selectFile(QString::fromStdString(clip.path));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        window->saveMedia(false, true);
        EXPECT_EQ(offered.type, "h.264 (mp4)");
        EXPECT_EQ(shown.title, "Can't Save Over Video");
        EXPECT_FALSE(window->fRenderQueue.isBusy()) << "no job was queued";
        EXPECT_EQ(window->fRenderQueue.jobs.count, 0);
    }
    EXPECT_EQ(testsupport::readFile(clip.path), before);
}

// Needs only the format the options dialog offers, so the overwrite question that follows is
// declined.
TEST(MainWindowSaving, SaveOverOriginalOfASixteenBitTiffKeepsSixteenBits)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("deep.tif");
    QImage deep(40, 30, QImage::Format_RGBA64);
    deep.fill(QColor(90, 120, 150));
    ASSERT_TRUE(deep.save(QString::fromStdString(photo)));
    auto window = windowWith(photo);
    ASSERT_TRUE(window);
    // Makes sure the picture was really loaded with more than 8 bits; otherwise the format offered
    // below would prove nothing.
    ASSERT_GT(window->currentDocument().fDisplay->bitDepth(), 8);

    OfferedOptions offered;
    acceptOptionsThen<DialogWindow>(offered, [](DialogWindow* dialog) { dialog->reject(); });
    window->saveMedia(false, false);
    EXPECT_EQ(offered.type, "Tiff-16 Image");
}

// Saves a photo with camera metadata through the menu action and reads the metadata back with
// Exiv2, both for warnings and for the values of the tags.
TEST(MainWindowSaving, ACanonPhotoSavedAsAJpegReadsBackWithoutWarningsAndKeepsItsMakerNote)
{
    stills::TempFolder folder;
    const std::string photo = folder.path("canon.jpg");
    stills::writeCanonJpeg(photo);
    auto window = windowWith(photo);
    ASSERT_TRUE(window);
    const std::string target = folder.path("edited");
    OfferedOptions offered;
    // Written out instead of using acceptOptionsThen, because the format is picked in the dialog
    // here and not taken from the stored preference.
    answerNextModal<SaveSizeWindow>([&](SaveSizeWindow* dialog) {
        dialog->form.extensionBox->setCurrentText("Jpeg Image");
        answerNextModal<QFileDialog>([&](QFileDialog* files) {
            files->selectFile(QString::fromStdString(target));
            QMetaObject::invokeMethod(files, "accept");
        });
        dialog->accept();
    });
    window->fSaveAsAction->trigger();
    const std::string saved = target + ".jpg";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(stills::exiv2WarningsReading(saved), std::vector<std::string>());
    const Exiv2::ExifData exif = stills::readExif(saved);
    for (const auto& [key, value] : stills::kCameraTags)
        EXPECT_EQ(stills::exifText(exif, key), value) << key;
    EXPECT_EQ(stills::exifText(exif, "Exif.Canon.FirmwareVersion"), "Firmware Version 1.0.0");
    EXPECT_EQ(stills::exifText(exif, "Exif.Canon.OwnerName"), "Test Owner");
}

// The window can open HEIC but not write it, so the direct save has to end with a message that
// points to Save As. Only that one dialog is answered.
TEST(MainWindowSaving, SaveOverOriginalOfAHeicPhotoIsRefusedBeforeAnyDialog)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("phone.heic");
    ASSERT_TRUE(stills::writeTurnedHeif(photo, heif_compression_HEVC, 16, 16, {}))
        << "libheif here has no HEVC encoder";
    const std::string before = testsupport::readFile(photo);
    auto window = windowWith(photo);
    ASSERT_TRUE(window);

    ShownDialog shown;
    acceptNextDialog(shown);
    window->saveMedia(false, false);
    EXPECT_EQ(shown.title, "Can't Save Format");
    EXPECT_EQ(shown.text, "You must use Save As instead, Tindralux can't save in this image's format.");
    EXPECT_EQ(testsupport::readFile(photo), before);
}

namespace {

// Shared by a holding encoder and the test: the encoder stops after frame holdAt
// until released.
struct EncoderHold
{
    // Guards the counters and flags below, which the encoder and the test's thread both touch. The
    // exception is holdAt, which is set before the encoder gets the object.
    std::mutex mutex;
    std::condition_variable changed;
    int holdAt = -1; // -1: never
    int written = 0;
    // Not reset on release, so it means that the encoder has reached the hold, not that it still
    // waits there.
    bool held = false;
    bool released = false;

    // May be called more than once, as a test and then TearDown do. If it comes before the encoder
    // reaches its frame, the encoder passes that frame without stopping.
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        // Called after the lock is given up, so the woken encoder does not run straight into a
        // held mutex.
        changed.notify_all();
    }
    bool isHeld()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return held;
    }
};

// The real encoder, held inside a frame's write while the test looks at the window.
class HoldingSaver : public VideoSaverWindows
{
public:
    explicit HoldingSaver(std::shared_ptr<EncoderHold> hold) : fHold(std::move(hold)) { }
    bool writeVideoFrame(const FloatImage& image, VideoLoaderSaverTime time) override
    {
        // The real write comes first and a failed one is not counted, so with holdAt 5 the fifth
        // frame has already gone to the encoder when the hold begins.
        if (!VideoSaverWindows::writeVideoFrame(image, time))
            return false;
        std::unique_lock<std::mutex> lock(fHold->mutex);
        // The count starts at 1 here and only grows, so it meets holdAt at most once and never
        // meets -1.
        if (++fHold->written == fHold->holdAt) {
            fHold->held = true;
            fHold->changed.notify_all();
            // Waiting gives up the mutex, which lets isHeld and release get in. The condition is
            // checked again after each wake-up, so a stray one does not let the encoder go.
            fHold->changed.wait(lock, [this] { return fHold->released; });
        }
        return true;
    }

private:
    std::shared_ptr<EncoderHold> fHold;
};

// Puts a holding encoder into the queue and hands back its hold.
std::shared_ptr<EncoderHold> holdQueue(ProcessingQueue& queue, int holdAt,
                                       std::vector<std::shared_ptr<EncoderHold>>& holds)
{
    auto hold = std::make_shared<EncoderHold>();
    hold->holdAt = holdAt;
    queue.setVideoLoaderSaver(new VideoLoaderMulti(), new HoldingSaver(hold));
    // Recorded so that TearDown can release it even when a failed assertion ends the test early.
    holds.push_back(hold);
    return hold;
}

// "Save As..." of the current video to target, the options dialog accepted as offered.
void saveVideoAs(MainWindow& window, const std::string& target)
{
    appPreferences().setString("LastVidSaveExtensionStr", "h.264 (mp4)", false);
    // A local is enough because the dialogs are answered before saveMedia returns; the job itself
    // may still be running in the render queue after that.
    OfferedOptions offered;
    acceptOptionsThen<QFileDialog>(offered, [target](QFileDialog* dialog) {
        dialog->selectFile(QString::fromStdString(target));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window.saveMedia(false, true);
}

// What could be read of a video. If the file does not open, the greys stay empty and the size
// stays 0.
struct ReadBack
{
    bool opened = false;
    std::vector<float> greys; // the centre sample of each frame's first channel
    int width = 0;
    int height = 0;
};

// Reads until the loader returns something other than a frame, so a damaged end looks the same as
// a normal one; the callers therefore check the number of greys.
ReadBack readVideo(const std::string& path)
{
    ReadBack result;
    VideoLoaderMulti loader;
    result.opened = loader.open(GrowString(path.c_str()));
    FloatImage frame;
    VideoLoaderSaverTime time;
    while (result.opened && loader.readVideoFrame(frame, &time) == kVideoReadVideo) {
        result.width = frame.width;
        result.height = frame.height;
        // A row is interleaved, so the column is multiplied by the channel count: a 256 x 144
        // frame with three channels gives row 72, sample 384.
        result.greys.push_back(frame.row(frame.height / 2)[(frame.width / 2) * frame.channels]);
    }
    loader.close();
    return result;
}

// Accepts every message dialog shown while it lives, keeping the last one's title and
// text; unlike acceptNextDialog it leaves nothing behind when none comes.
struct MessageWatch
{
    // Polls from a timer, which also fires inside the event loop of a modal dialog and so can
    // answer a dialog while the call that opened it is blocked.
    MessageWatch()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            // The cast lets options and file dialogs through untouched, so a watch can run beside
            // the answers saveVideoAs prepares.
            if (auto* dialog = qobject_cast<DialogWindow*>(QApplication::activeModalWidget())) {
                shown.title = dialog->windowTitle();
                shown.text = dialog->form.dialogText->text();
                ++count;
                dialog->accept();
            }
        });
        poll.start(1);
    }
    // The connection belongs to this timer and ends with it, so the handler cannot use a watch
    // that is gone.
    QTimer poll;
    ShownDialog shown;
    int count = 0;
};

// Well above the fifth frame, where the render job is held, so a cancelled file is clearly shorter
// than a complete one.
constexpr int kVideoFrames = 20;

// Gives each test a window with a short clip loaded and settled. Tests put holding encoders into
// the queues, and the fixture keeps their holds so that the window can be closed whatever happens.
class MainWindowVideoSaving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        av_log_set_level(AV_LOG_ERROR);
        clip.path = folder.file("clip.mp4");
        clip.frames = kVideoFrames;
        clip.firstFrame = 8; // mid greys, which Exposure brightens plainly
        ASSERT_TRUE(writeTestClip(clip));
        window = windowWith(clip.path);
        ASSERT_TRUE(window);
        ASSERT_TRUE(settleCurrent(*window));
    }
    // The window waits for its queues: nothing may still be held.
    void TearDown() override
    {
        // Must come before the window is destroyed: a queue whose encoder is still held would
        // never finish, and the window would wait for it forever.
        for (auto& hold : holds)
            hold->release();
        window.reset();
    }

    testsupport::TempFolder folder;
    TestClipSettings clip;
    // A job of the preview queue, held after its third frame.
    std::shared_ptr<EncoderHold> holdPreviewJob()
    {
        // The encoder is swapped in before the job is added and started, so the job cannot run
        // with the ordinary one.
        std::shared_ptr<EncoderHold> hold = holdQueue(window->fPreviewQueue, 3, holds);
        window->fPreviewQueue.addVideoJob(GrowString(clip.path.c_str()), GrowString(folder.file("preview.mp4").c_str()),
                                          0, 0, 1, GrowArray<ImageMod*>(), 85, 1, nullptr, nullptr, false);
        window->fPreviewQueue.start();
        return hold;
    }

    std::unique_ptr<MainWindow> window;
    std::vector<std::shared_ptr<EncoderHold>> holds;
};

} // namespace

// Walks through three states: both queues busy, only the render queue busy, and both idle after a
// cancel. The holds stop each job at a known frame, so the states do not depend on timing.
TEST_F(MainWindowVideoSaving, ProgressIsShownWhileItRunsAndACancelInTheQueueWindowLeavesAShorterFile)
{
    // The preview queue holds a job of its own, so both queues are busy at first.
    std::shared_ptr<EncoderHold> preview = holdPreviewJob();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->isHeld(); }, 20000));

    std::shared_ptr<EncoderHold> render = holdQueue(window->fRenderQueue, 5, holds);
    const std::string target = folder.file("out.mp4");
    saveVideoAs(*window, target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return render->isHeld(); }, 20000));
    EXPECT_TRUE(window->fProcessingInfoTimer->isActive());
    EXPECT_EQ(window->fProcessingInfoTimer->interval(), 500);
    QLabel* label = window->fProcessingInfoLabel;
    // Both encoders stand still here, so texts read once remain the ones the label has to show
    // later.
    const QString previewStatus = QString::fromUtf8(window->fPreviewQueue.statusText().c_str());
    const QString renderStatus = QString::fromUtf8(window->fRenderQueue.statusText().c_str());
    ASSERT_TRUE(previewStatus.startsWith("preview.mp4")) << previewStatus.toStdString();
    ASSERT_TRUE(renderStatus.startsWith("out.mp4, ")) << renderStatus.toStdString();
    {
        SCOPED_TRACE("both queues busy");
        // While both queues work, the label shows the preview queue's status rather than the
        // render queue's.
        EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == previewStatus; }, 20000)) << label->text().toStdString();
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(window->fCancelProcessingButton->isVisible());
    }
    // Lets the preview job run to its end while the render job stays at its fifth frame, so the
    // label has to change over.
    preview->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fPreviewQueue.isBusy(); }, 20000));

    TSRenderQueueWidget* queue = window->fRenderQueueWindow->queueWidget;
    window->fRenderQueueWindow->show();
    {
        SCOPED_TRACE("only the render queue busy");
        EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == renderStatus; }, 20000)) << label->text().toStdString();
        ASSERT_EQ(queue->labels.count, 1) << "one row: the running job";
        EXPECT_EQ(queue->labels[0]->text(), renderStatus) << "its name replaced by the status";
    }

    MessageWatch messages;
    // The cancel is clicked while the encoder is held, so the queue knows of it before another
    // frame can be written.
    QTest::mouseClick(queue->cancelButtons[0], Qt::LeftButton);
    render->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fProcessingInfoTimer->isActive(); }, 20000));
    EXPECT_TRUE(label->isHidden());
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(window->fCancelProcessingButton->isHidden());
    EXPECT_EQ(queue->labels.count, 0);
    EXPECT_EQ(messages.count, 0) << "a cancel is no error: " << messages.shown.title.toStdString();

    const ReadBack cancelled = readVideo(target);
    ASSERT_TRUE(cancelled.opened);
    // Five frames were written before the hold and must survive the cancel. The upper bound shows
    // that the job did not simply run to the end.
    EXPECT_GE(static_cast<int>(cancelled.greys.size()), 5);
    EXPECT_LT(static_cast<int>(cancelled.greys.size()), kVideoFrames);
}

// Compares each saved frame with the same frame of the source after the tile's own calculation, so
// both the settings and the frame order are checked.
TEST_F(MainWindowVideoSaving, TheSavedVideoReadsBackWithTheTrayApplied)
{
    TrayWidget* tray = window->currentDocument().fTray;
    const ImageModExposure exposure(1.5f);
    ASSERT_GE(tray->addFilter(tray->fShownCompound, &exposure, false, false), 0);
    // The tile was added by the test's own call, so the signal is sent by hand before waiting for
    // the display to settle.
    emit tray->trayAdjusted();
    ASSERT_TRUE(settleCurrent(*window));

    MessageWatch messages;
    const std::string target = folder.file("out.mp4");
    saveVideoAs(*window, target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fProcessingInfoTimer->isActive(); }, 30000));
    EXPECT_EQ(messages.count, 0) << messages.shown.title.toStdString();

    const ReadBack saved = readVideo(target);
    // Read with the same loader as the saved file, so the loss from the clip's own encoding is
    // already in the values the expectation is built on.
    const ReadBack source = readVideo(clip.path);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.width, clip.width);
    EXPECT_EQ(saved.height, clip.height);
    ASSERT_EQ(saved.greys.size(), source.greys.size());
    for (std::size_t k = 0; k < saved.greys.size(); ++k) {
        // A single grey pixel is enough to work out the expected value, since only one sample of
        // each frame is compared.
        FloatImage grey(1, 1, 3);
        std::fill(grey.buffer, grey.buffer + 3, source.greys[k]);
        // The tile is const, so a copy does the processing; its settings are copied over
        // explicitly so that the same exposure of 1.5 applies.
        std::unique_ptr<ImageMod> own(exposure.clone());
        own->copySettingsFrom(exposure);
        own->processFloat(grey, nullptr);
        // The encoder at quality 85 after the clip's own encoding: up to five levels off
        // (about 2.5 on average), while the tile adds more than 8.
        EXPECT_NEAR(saved.greys[k], grey.buffer[0], 6.0) << "frame " << k;
        // Guards against a tile that had no effect: a source grey of 60 must come back above 68
        // and also lie within 6 of the calculated value.
        EXPECT_GT(saved.greys[k], source.greys[k] + 8.0f) << "brighter, frame " << k << ": " << source.greys[k];
    }
}

// The render job fails while the preview job is held, which separates the moment of the failure
// from the moment it may be reported.
TEST_F(MainWindowVideoSaving, AFailedJobIsReportedOnceBothQueuesAreIdle)
{
    std::shared_ptr<EncoderHold> preview = holdPreviewJob();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->isHeld(); }, 20000));

    MessageWatch messages;
    saveVideoAs(*window, folder.file("missing/out.mp4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fRenderQueue.isBusy(); }, 20000));
    // Two ticks of the progress timer after the failure give the window the chance to report too
    // early, so a count of 0 means that it holds the message back.
    int ticks = 0;
    QObject::connect(window->fProcessingInfoTimer, &QTimer::timeout, [&ticks] { ++ticks; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 20000));
    EXPECT_EQ(messages.count, 0) << "the preview queue still works";
    EXPECT_TRUE(window->fProcessingInfoTimer->isActive());

    preview->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fProcessingInfoTimer->isActive(); }, 20000));
    // Exactly one message, even though the timer kept running after the failure. Its text ends
    // without the size note that an output too large to make gets.
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(messages.shown.title, "Processing Error");
    EXPECT_EQ(messages.shown.text, "There was an error processing your media. You may need to try another location, format, "
                          "size, or quality setting.");
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing/out.mp4")));
}
