/*
 * Drives the main window's slideshow and still-over-sound wizards through their modal dialogs,
 * then reads the written video back with the probe and the loader. A wizard call does not return
 * until its dialogs are answered, so a test first pairs dialog titles with Steps, hands the list
 * to AnswersByTitle, and only then starts the wizard. The steps report what they saw by writing
 * into the test's locals through references, which is why those locals are declared before the
 * answers. Paths and quality are also checked in the application preferences, which are shared
 * state that outlasts a single test.
 */
#include "mainwindow.h"

#include "dialogwindow.h"
#include "mainwindowtesting.h"
#include "previewtesting.h"
#include "savesizewindow.h"
#include "widgettesting.h"

#include "media/tsmedialoader.h"
#include "platform/failurereason.h"
#include "utilities/files.h"
#include "utilities/intimage.h"
#include "utilities/xmlpreferences.h"

#include "tessavoy_std_core/media/mediaprobe.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using Step = ModalScript::Step;

// The settings: the duration typed, the "Image Processing" choice picked by index.
Step settings(const char* seconds, int processing = 0)
{
    return [=](QWidget* window) {
        auto* field = window->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        // Five seconds must be on offer each time the dialog opens, even when an earlier run in
        // the same window typed another duration.
        EXPECT_EQ(field->text(), "5");
        field->setText(seconds);
        // setText does not emit editingFinished, so the signal is raised by hand; otherwise a
        // handler waiting for it would not learn of the new duration.
        QMetaObject::invokeMethod(field, "editingFinished");
        const QList<QComboBox*> boxes = window->findChildren<QComboBox*>();
        ASSERT_EQ(boxes.size(), 2);
        // The processing choice is the second combo box found. It has to start at "Use Current
        // Adjustments", also after a run that picked index 1.
        EXPECT_EQ(boxes[1]->currentText(), "Use Current Adjustments");
        boxes[1]->setCurrentIndex(processing);
        // setCurrentIndex changes the box without emitting activated, which Qt keeps for a choice
        // made by the user, so that signal is sent here as well.
        QMetaObject::invokeMethod(boxes[1], "activated", Q_ARG(int, processing));
        QTest::mouseClick(window->findChild<QPushButton*>(), Qt::LeftButton);
    };
}

// The options window: the size it offered kept, the new size typed when given. The
// quality is set, whatever an earlier test left stored.
Step options(QSize& offered, QSize typed = QSize())
{
    // The offered size is written through a reference and must outlive the step; the typed size is
    // copied. A default QSize is -1 by -1 and so not valid, which makes the step keep the size on
    // offer.
    return [&offered, typed](QWidget* window) {
        auto* dialog = qobject_cast<SaveSizeWindow*>(window);
        ASSERT_NE(dialog, nullptr);
        // Read before anything is typed, so that it holds the dialog's own proposal and not the
        // test's values.
        offered = QSize(dialog->fWidth, dialog->fHeight);
        EXPECT_EQ(dialog->form.extensionBox->currentText(), "h.264 (mov)");
        if (typed.isValid()) {
            dialog->form.widthField->setText(QString::number(typed.width()));
            // Filling a field from code does not count as typing for QLineEdit (textEdited stays
            // silent), so the dialog's handler is called directly with the text just set. Height
            // and quality are done the same way.
            dialog->widthEdited(dialog->form.widthField->text());
            dialog->form.heightField->setText(QString::number(typed.height()));
            dialog->heightEdited(dialog->form.heightField->text());
        }
        dialog->form.qualityField->setText("90");
        dialog->qualityEdited("90");
        dialog->accept();
    };
}

// The last text of the progress dialog, read when it hides. With a frame given, presses
// its "Cancel" once the writing has passed that frame.
struct ProgressWatch : QObject
{
    // Returns the step for the progress dialog, which only attaches the watch and leaves the
    // dialog open. The step and the timer's lambda both hold this object's address, so the watch
    // has to outlive the wizard run.
    Step step(int cancelAfterFrame = 0)
    {
        return [this, cancelAfterFrame](QWidget* window) {
            dialog = qobject_cast<DialogWindow*>(window);
            ASSERT_TRUE(dialog);
            dialog->installEventFilter(this);
            // With the default of 0 the timer never starts and the video is written to its end.
            if (cancelAfterFrame > 0) {
                QObject::connect(&poll, &QTimer::timeout, [this, cancelAfterFrame] {
                    if (dialog && dialog->isVisible() && frameShown() > cancelAfterFrame) {
                        poll.stop();
                        // The timer is stopped before the click because the dialog may stay
                        // visible past the next timeout, and the button should be pressed only
                        // once.
                        QTest::mouseClick(dialog->form.okButton, Qt::LeftButton);
                    }
                });
                poll.start(1);
            }
        };
    }
    // Takes the frame number out of the progress text: "Writing frame 41 of 600" splits into five
    // words and the third gives 41. It reads the live label until the dialog has hidden, then the
    // text kept from that moment. Other wording, or no dialog at all, gives 0.
    int frameShown() const
    {
        const QStringList words = lastText.isEmpty() && dialog ? dialog->form.dialogText->text().split(' ')
                                                               : lastText.split(' ');
        return words.size() == 5 && words[0] == "Writing" ? words[2].toInt() : 0;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The hide event is the last moment caught here at which the labels can be read, since the
        // dialog may be deleted before the wizard returns.
        if (event->type() == QEvent::Hide && watched == dialog.data()) {
            lastText = dialog->form.dialogText->text();
            buttonText = dialog->form.okButton->text();
        }
        // False lets the event go on to the dialog, so watching does not change how it behaves.
        return false;
    }

    // A QPointer turns null when the dialog is deleted, which keeps the timer's check valid and
    // lets a test see that the dialog is gone.
    QPointer<DialogWindow> dialog;
    QString lastText;
    QString buttonText;
    QTimer poll;
};

// The centre pixel of the first frame, black when there is none.
QColor firstFrameCentre(const std::string& path)
{
    std::unique_ptr<TSMediaLoader> loader(TSMediaLoader::create());
    IntImage frame;
    std::vector<int> audio;
    VideoLoaderSaverTime time;
    if (!loader->open(path) || loader->readVideoFrameSkippingAudio(frame, time, audio) != kMediaDelivered)
        return QColor(0, 0, 0);
    // Four channels are filled in as fractions of one; the first three are used as red, green and
    // blue.
    double centre[4];
    frame.pixelNormalized(frame.width / 2, frame.height / 2, centre);
    return QColor::fromRgbF(centre[0], centre[1], centre[2]);
}

// Counts by decoding to the end instead of relying on a frame count in the header. Gives -1 when
// the file does not open, which differs from 0 for a file without a readable frame. Any result
// other than a delivered frame ends the count.
int countVideoFrames(const std::string& path)
{
    std::unique_ptr<TSMediaLoader> loader(TSMediaLoader::create());
    if (!loader->open(path))
        return -1;
    IntImage frame;
    std::vector<int> audio;
    int frames = 0;
    VideoLoaderSaverTime time;
    while (loader->readVideoFrameSkippingAudio(frame, time, audio) == kMediaDelivered)
        frames++;
    return frames;
}

// Four photos of different shapes and colours in a temporary folder, and an open main window. The
// constructor cannot use ASSERT to stop the test, so tests check written and window themselves.
struct SlideshowFixture
{
    SlideshowFixture()
    {
        const QSize sizes[] = {{40, 30}, {30, 40}, {64, 48}, {20, 20}};
        for (int i = 0; i < 4; i++) {
            names.push_back("p" + std::to_string(i) + ".jpg");
            // writePicture stands before the && so that it runs for all four photos even after one
            // failed, while written stays false from the first failure on. The red value tells the
            // photos apart: 0, 60, 120 and 180.
            written = writePicture(folder.file(names.back()), sizes[i].width(), sizes[i].height(),
                                   QColor(60 * i, 100, 200)) && written;
        }
        window = openWindow();
    }
    TempFolder folder;
    std::vector<std::string> names;
    bool written = true;
    // Declared last and therefore destroyed first, so the window is gone before the folder its
    // files came from.
    std::unique_ptr<MainWindow> window;
};

// The wizard up to the progress dialog: the photos, the settings with the duration, a
// 65 x 49 frame and the output's name.
std::vector<std::pair<std::string, Step>> slideshowSteps(SlideshowFixture& f, const char* seconds, QSize& offered,
                                                         const std::string& output, ProgressWatch* progress,
                                                         int cancelAfterFrame = 0, int processing = 0)
{
    // The order is that of the wizard. "Choose Output File" appears twice, first as a message to
    // accept and then as the file dialog, with the save options between them.
    std::vector<std::pair<std::string, Step>> steps = {
        {"Choose Slideshow Files", acceptWindow},
        {"Choose multiple files for slideshow", chooseFiles(f.folder.path, f.names)},
        {"Adjust Settings", acceptWindow},
        {"Slideshow Settings", settings(seconds, processing)},
        {"Choose Output File", acceptWindow},
        {"Choose Save Options", options(offered, QSize(65, 49))},
        {"Choose Output File", chooseFile(output)},
    };
    // Without a watch no step is listed for the progress dialog; with one, the optional cancel
    // frame is passed on to it.
    if (progress)
        steps.emplace_back("Saving Video", progress->step(cancelAfterFrame));
    return steps;
}

// Four photos at 2.5 seconds and 30 frames per second make 4 x 2.5 x 30 = 300 frames, expected
// both in the progress text and in the decoded file.
TEST(MainWindowVideos, ASlideshowOfFourPhotosHoldsEachForItsDurationAtThirtyFramesPerSecond)
{
    SlideshowFixture f;
    ASSERT_TRUE(f.written);
    ASSERT_TRUE(f.window);
    QSize offered;
    ProgressWatch progress;
    AnswersByTitle answers(slideshowSteps(f, "2.5", offered, f.folder.file("show"), &progress));
    f.window->createSlideshow();
    EXPECT_TRUE(answers.finished());
    EXPECT_EQ(offered, QSize(1920, 1080));
    EXPECT_EQ(progress.lastText, "Writing frame 300 of 300");
    // The label as it was when the dialog hid, so the button still read "Cancel" after the last
    // frame.
    EXPECT_EQ(progress.buttonText, "Cancel");
    EXPECT_TRUE(progress.dialog.isNull()) << "the progress dialog goes with the command";

    // The name was chosen as "show" without an extension; the .mov comes from the format picked in
    // the options, and the stored path has to include it.
    const std::string written = f.folder.file("show.mov");
    EXPECT_EQ(std::string(appPreferences().getString("LastVidSavePathStr", "").c_str()), written);
    const MediaProbe probe = probeMedia(written);
    ASSERT_TRUE(probe.opened);
    // 65 x 49 was typed, and both odd sides come out one lower, as even numbers.
    EXPECT_EQ(QSize(probe.video.width, probe.video.height), QSize(64, 48));
    EXPECT_NEAR(av_q2d(probe.video.frameRate), 30.0, 0.01);
    EXPECT_FALSE(probe.audio.present);
    EXPECT_EQ(countVideoFrames(written), 300);
}

// The tray holds a filter adding 50 levels. With index 0 the grey of 100 passes through it and
// comes out as 150; with index 1 it stays 100.
TEST(MainWindowVideos, TheSlideshowRunsThePhotosThroughTheTrayOnlyWhenAsked)
{
    const struct
    {
        int processing;
        int grey;
    } cases[] = {{0, 150}, {1, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processing);
        // A new fixture for each case gives a window whose tray has only the one filter added
        // below.
        SlideshowFixture f;
        ASSERT_TRUE(f.window);
        // Replaces the four photos in the list, so the first frame of the video has to be the flat
        // grey one.
        f.names = {"flat.png"};
        ASSERT_TRUE(writePicture(f.folder.file("flat.png"), 64, 48, QColor(100, 100, 100)));
        AddLevelFilter brighter(50.0f);
        DocumentTab& document = f.window->currentDocument();
        document.fTray->addFilter(&document.fTray->fRootCompound, &brighter, false, false);
        QSize offered;
        AnswersByTitle answers(slideshowSteps(f, "1", offered, f.folder.file("flat"), nullptr, 0, c.processing));
        f.window->createSlideshow();
        EXPECT_TRUE(answers.finished());
        const QColor centre = firstFrameCentre(f.folder.file("flat.mov"));
        // The video is lossy and goes through a colour conversion, hence the margin of 6 levels.
        // It is far below the 50 that separate the two cases, and the black returned for an
        // unreadable file fails both.
        EXPECT_NEAR(centre.red(), c.grey, 6);
        EXPECT_NEAR(centre.green(), c.grey, 6);
    }
}

// Four photos at 5 seconds make 600 frames, enough to press "Cancel" after frame 40 while many are
// still to come.
TEST(MainWindowVideos, CancelWhileSavingLeavesAShorterValidSlideshow)
{
    SlideshowFixture f;
    ASSERT_TRUE(f.written);
    ASSERT_TRUE(f.window);
    QSize offered;
    ProgressWatch progress;
    AnswersByTitle answers(slideshowSteps(f, "5", offered, f.folder.file("cut"), &progress, 40));
    f.window->createSlideshow();
    EXPECT_TRUE(answers.finished());
    // The dialog has hidden by now, so this is the number in its last text. The file must hold
    // exactly that many frames, which ties the progress shown to the frames really written and
    // proves that the shortened file can be decoded.
    const int cancelledAt = progress.frameShown();
    EXPECT_GT(cancelledAt, 40);
    EXPECT_LT(cancelledAt, 600);
    EXPECT_EQ(countVideoFrames(f.folder.file("cut.mov")), cancelledAt);
}

TEST(MainWindowVideos, ASlideshowThatCannotBeWrittenSaysSoAndLeavesNothing)
{
    SlideshowFixture f;
    ASSERT_TRUE(f.written);
    ASSERT_TRUE(f.window);
    QSize offered;
    ShownDialog shown;
    std::vector<std::pair<std::string, Step>> steps =
        slideshowSteps(f, "1", offered, f.folder.file("missing/show.mp4"), nullptr);
    steps.emplace_back("Error Saving Video", [&shown](QWidget* window) {
        auto* dialog = qobject_cast<DialogWindow*>(window);
        ASSERT_TRUE(dialog);
        shown.text = dialog->form.dialogText->text();
        shown.format = dialog->form.dialogText->textFormat();
        dialog->accept();
    });
    AnswersByTitle answers(steps);
    f.window->createSlideshow();
    EXPECT_TRUE(answers.finished());
    EXPECT_EQ(shown.text, "There was an error saving this video. (No such file or directory)");
    // Plain text keeps characters in a system message or path from being read as markup.
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_FALSE(fs::exists(f.folder.file("missing")));
}

// A photo in the window and a short sound track to hold it for.
struct StillFixture
{
    StillFixture()
    {
        const std::string photo = folder.file("photo.png");
        window = openWindow();
        // The chain stops at the first failure, so ready is true only when the window opened, the
        // photo was written and loaded, and the document settled.
        ready = window && writePicture(photo, 80, 60) && window->openMediaFile(QString::fromStdString(photo))
                && settleCurrent(*window);
    }
    // A clip of the seconds of sound; with a picture track of as long when video is set.
    bool writeSound(const std::string& path, double seconds, const char* video = nullptr)
    {
        TestClipSettings clip;
        clip.path = path;
        clip.videoCodec = video;
        clip.audioCodec = "pcm_s16le";
        clip.sampleRate = 44100;
        clip.audioSeconds = seconds;
        // Used for the picture track, at 25 frames for each second of sound: 2.0 seconds give 50
        // frames. The cast drops a fraction of a frame.
        clip.frames = int(seconds * 25);
        return writeTestClip(clip);
    }

    TempFolder folder;
    std::unique_ptr<MainWindow> window;
    bool ready = false;
};

// A held picture needs no more than one frame a second, so 3 seconds of sound give 3 frames, or 4
// when a last one is added to cover the end.
TEST(MainWindowVideos, AStillOverASoundTrackIsOneFramePerSecondWithTheAudio)
{
    StillFixture f;
    ASSERT_TRUE(f.ready);
    const std::string sound = f.folder.file("song.wav");
    ASSERT_TRUE(f.writeSound(sound, 3.0));
    QSize offered;
    ProgressWatch progress;
    AnswersByTitle answers({{"Choose Audio Source", acceptWindow},
                            {"Choose Audio File", chooseFile(sound)},
                            {"Choose Output File", acceptWindow},
                            {"Choose Save Options", options(offered)},
                            {"Choose Output File", chooseFile(f.folder.file("held"))},
                            {"Saving Video", progress.step()}});
    f.window->createVideoWithAudio();
    EXPECT_TRUE(answers.finished());
    // The size on offer is that of the open photo, and since no other is typed it is also the size
    // of the video.
    EXPECT_EQ(offered, QSize(80, 60));
    EXPECT_TRUE(progress.lastText.startsWith("Processing: ")) << progress.lastText.toStdString();
    // Despite its name the preference holds the full path of the sound file, not just its folder.
    EXPECT_EQ(std::string(appPreferences().getString("LastAudioLoadDir", "").c_str()), sound);

    const std::string written = f.folder.file("held.mov");
    const MediaProbe probe = probeMedia(written);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(QSize(probe.video.width, probe.video.height), QSize(80, 60));
    ASSERT_TRUE(probe.audio.present);
    EXPECT_NEAR(probe.audio.seconds, 3.0, 0.1);
    // The last frame may start up to a second before the sound ends, so a picture track that much
    // shorter still counts as covering it.
    EXPECT_GE(probe.video.seconds + 1.0, probe.audio.seconds) << "the picture covers the sound";
    const int frames = countVideoFrames(written);
    EXPECT_GE(frames, 3);
    EXPECT_LE(frames, 4);
}

// Covers two refusals: a window without a picture stops at once with "File Not Loaded", and a
// source without sound stops after the audio file is chosen, before an output file is asked for.
TEST(MainWindowVideos, AStillNeedsAPictureAndASourceWithSound)
{
    TempFolder folder;
    {
        auto empty = openWindow();
        ASSERT_TRUE(empty);
        ShownDialog shown;
        // Armed before the call, because the wizard does not return until this dialog has been
        // closed.
        acceptNextDialog(shown);
        empty->createVideoWithAudio();
        EXPECT_EQ(shown.title, "File Not Loaded");
    }
    StillFixture f;
    ASSERT_TRUE(f.ready);
    // Plants a stale reason after the photo has loaded. Were it picked up, "(Permission denied)"
    // would show in the error text compared below.
    setFailureReason("Permission denied");
    TestClipSettings silent;
    silent.path = f.folder.file("silent.mp4");
    ASSERT_TRUE(writeTestClip(silent));
    QString failedText;
    QString errorText;
    // Builds a step that copies the dialog's text into the given string and then accepts it. The
    // text is read first because the dialog may not outlive its closing.
    const auto text = [](QString& into) {
        return [&into](QWidget* window) {
            into = qobject_cast<DialogWindow*>(window)->form.dialogText->text();
            acceptWindow(window);
        };
    };
    AnswersByTitle answers({{"Choose Audio Source", acceptWindow},
                            {"Choose Audio File", chooseFile(silent.path)},
                            {"Loading Audio Failed", text(failedText)},
                            {"Error Saving Video", text(errorText)}});
    f.window->createVideoWithAudio();
    EXPECT_TRUE(answers.finished());
    EXPECT_EQ(answers.titles.back(), "Error Saving Video");
    EXPECT_EQ(failedText, "The file chosen for the audio track failed to load or has no audio track included.");
    // The file opened: no reason of an earlier failure is added.
    EXPECT_EQ(errorText, "There was an error saving this video. You may need to use a different source file for the "
                         "audio track.");
    // The choice is remembered even though the file could not be used.
    EXPECT_EQ(std::string(appPreferences().getString("LastAudioLoadDir", "").c_str()), silent.path);
}

// The source is a .mov with a picture track, so that the wizard's own output format can name the
// very same file. No progress dialog is among the steps, and the file's bytes are compared before
// and after.
TEST(MainWindowVideos, AStillVideoOntoItsAudioSourceIsRefusedBeforeWriting)
{
    StillFixture f;
    ASSERT_TRUE(f.ready);
    const std::string sound = f.folder.file("song.mov");
    ASSERT_TRUE(f.writeSound(sound, 2.0, "mpeg4"));
    const std::string before = testsupport::readFile(sound);
    QSize offered;
    ShownDialog shown;
    AnswersByTitle answers({{"Choose Audio Source", acceptWindow},
                            {"Choose Audio File", chooseFile(sound)},
                            {"Choose Output File", acceptWindow},
                            {"Choose Save Options", options(offered)},
                            {"Choose Output File",
                             [&](QWidget* window) {
                                 // The file dialog asks before it names an existing file.
                                 answerNextModal<QMessageBox>([&](QMessageBox* box) {
                                     acceptNextDialog(shown);
                                     box->button(QMessageBox::Yes)->click();
                                 });
                                 chooseFile(sound)(window);
                             }}});
    f.window->createVideoWithAudio();
    EXPECT_TRUE(answers.finished());
    EXPECT_EQ(shown.title, "Can't Save Over Video");
    EXPECT_EQ(testsupport::readFile(sound), before);
}

// Starts both wizards from their menu actions in a window with no picture. The slideshow is given
// up at the file dialog and the video stops at "File Not Loaded", so three dialogs in this order
// show that each action reached its own wizard.
TEST(MainWindowVideos, TheFileMenuStartsBoth)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    const auto trigger = [&](const char* text) {
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == text && action->isEnabled())
                return action->trigger(), true;
        return false;
    };
    AnswersByTitle answers({{"Choose Slideshow Files", acceptWindow},
                            {"Choose multiple files for slideshow", rejectWindow},
                            {"File Not Loaded", acceptWindow}});
    EXPECT_TRUE(trigger("Create Slideshow..."));
    EXPECT_TRUE(trigger("Create Video Using Audio File..."));
    EXPECT_TRUE(answers.finished());
    EXPECT_EQ(answers.titles.size(), 3u);
}

// The options window: the quality it offered kept, a new one typed when given.
Step qualityOptions(QString& offered, const char* typed = nullptr)
{
    return [&offered, typed](QWidget* window) {
        auto* dialog = qobject_cast<SaveSizeWindow*>(window);
        ASSERT_NE(dialog, nullptr);
        // Taken before any typing, so it is the stored or default quality. Unlike the other
        // options step, this one leaves the quality alone unless a new one is given.
        offered = dialog->form.qualityField->text();
        if (typed) {
            dialog->form.qualityField->setText(typed);
            dialog->qualityEdited(typed);
        }
        dialog->accept();
    };
}

TEST(MainWindowVideos, BothWizardsStartAtQualityEightyFiveAndKeepTheQualityChosen)
{
    TempFolder folder;
    const std::string grey = folder.file("grey.png");
    ASSERT_TRUE(writePicture(grey, 64, 48, QColor(100, 100, 100)));
    TestClipSettings clip;
    clip.path = folder.file("song.wav");
    clip.videoCodec = nullptr;
    clip.audioCodec = "pcm_s16le";
    clip.sampleRate = 44100;
    clip.audioSeconds = 1.0;
    ASSERT_TRUE(writeTestClip(clip));
    const std::string song = clip.path;
    appPreferences().setInt("WorkingColorProfile", 0, false);
    auto window = openWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(grey)));
    ASSERT_TRUE(settleCurrent(*window));

    // The steps of one run up to the output file, which is chosen or refused.
    const auto wizardSteps = [&](bool slideshow, Step options, Step output) {
        std::vector<std::pair<std::string, Step>> steps;
        if (slideshow)
            steps = {{"Choose Slideshow Files", acceptWindow},
                     {"Choose multiple files for slideshow", chooseFiles(folder.path, {"grey.png"})},
                     {"Adjust Settings", acceptWindow},
                     {"Slideshow Settings", settings("1", 1)}};
        else
            steps = {{"Choose Audio Source", acceptWindow}, {"Choose Audio File", chooseFile(song)}};
        steps.emplace_back("Choose Output File", acceptWindow);
        steps.emplace_back("Choose Save Options", std::move(options));
        steps.emplace_back("Choose Output File", std::move(output));
        return steps;
    };
    for (const bool slideshow : {true, false}) {
        SCOPED_TRACE(slideshow ? "slideshow" : "still with audio");
        // The answers live for one run only, so finished() tells whether that run used up its own
        // steps.
        const auto run = [&](std::vector<std::pair<std::string, Step>> steps) {
            AnswersByTitle answers(std::move(steps));
            if (slideshow)
                window->createSlideshow();
            else
                window->createVideoWithAudio();
            EXPECT_TRUE(answers.finished());
        };
        // Never stored: a value of another kind reads as missing.
        appPreferences().setValue("LastVideoSaveQuality", "", "string", false);
        QString offered;
        const std::string written = folder.file(slideshow ? "show" : "held");
        run(wizardSteps(slideshow, qualityOptions(offered), chooseFile(written)));
        EXPECT_EQ(offered, "85");
        const QColor centre = firstFrameCentre(written + ".mov");
        EXPECT_NEAR(centre.red(), 100, 4) << "a flat grey comes back as it went in";
        // Accepting the options stores the quality even when the user left it as offered.
        EXPECT_EQ(appPreferences().getInt("LastVideoSaveQuality", -1), 85);

        // A quality typed is kept for the next time, even when the file dialog is refused.
        run(wizardSteps(slideshow, qualityOptions(offered, "40"), rejectWindow));
        // A second preferences object reads the file from disk, which shows that the 40 was saved
        // and is not just held in memory.
        XmlPreferences stored(settingsFolderPath() + "TindraluxPrefs.xml");
        EXPECT_EQ(stored.getInt("LastVideoSaveQuality", -1), 40);
        run(wizardSteps(slideshow, qualityOptions(offered), rejectWindow));
        EXPECT_EQ(offered, "40");
    }
}

} // namespace
