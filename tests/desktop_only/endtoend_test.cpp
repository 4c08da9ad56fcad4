// The window from start to quit as a user works through it, every step by its menu command
// and every dialog answered as a user would: a photo, a default preset, bake and undo,
// Save As a JPEG, a batch of two photos and a clip, a slideshow, Media Info, Preferences,
// quit; and a clip trimmed and saved. Then the files it wrote are read back.

#include "mainwindow.h"

#include "mainwindowtesting.h"
#include "savesizewindow.h"
#include "traywidget.h"
#include "tsshuttlecontrol.h"
#include "tstoolpanel.h"
#include "widgettesting.h"
#include "xmlpreferenceswindow.h"

#include "filters/engine/imagemod.h"
#include "media/videoloadermulti.h"
#include "utilities/files.h"
#include "utilities/floatimage.h"
#include "utilities/xmlpreferences.h"

#include "tessavoy_std_core/media/mediaprobe.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Step = ModalScript::Step;

constexpr int kPhotoWidth = 64;
constexpr int kPhotoHeight = 48;

ImageMod* presetTitled(MainWindow& window, const char* title)
{
    for (ImageMod* preset : window.fToolPanel->presetImageMods())
        if (preset->title() == GrowString(title))
            return preset;
    return nullptr;
}

// The centre sample of the document's photo (red).
float sourceCentre(TSMediaWidget& display)
{
    FloatImage* source = display.lockImage();
    const float red = source ? source->row(source->height / 2)[(source->width / 2) * source->channels] : -1.0f;
    display.unlockImage();
    return red;
}

// The options window: the file type chosen by name, a small size typed when given.
Step saveOptions(const char* type, QSize size = QSize())
{
    return [=](QWidget* window) {
        auto* options = qobject_cast<SaveSizeWindow*>(window);
        ASSERT_NE(options, nullptr);
        if (type)
            options->form.extensionBox->setCurrentText(type);
        if (size.isValid()) {
            options->form.widthField->setText(QString::number(size.width()));
            options->widthEdited(options->form.widthField->text());
            options->form.heightField->setText(QString::number(size.height()));
            options->heightEdited(options->form.heightField->text());
        }
        options->accept();
    };
}

// The slideshow's settings with one second a photo.
void oneSecondEach(QWidget* window)
{
    auto* duration = window->findChild<QLineEdit*>();
    ASSERT_NE(duration, nullptr);
    duration->setText("1");
    QMetaObject::invokeMethod(duration, "editingFinished");
    QTest::mouseClick(window->findChild<QPushButton*>(), Qt::LeftButton);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(WindowEndToEnd, APhotoThroughPresetBakeSaveBatchAndSlideshowToQuit)
{
    // No colour management: the saved pixels are the tray's values as they are.
    appPreferences().setInt("WorkingColorProfile", 0, false);
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, kPhotoWidth, kPhotoHeight, QColor(90, 120, 150)));
    auto window = openWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    ASSERT_TRUE(settleCurrent(*window));
    DocumentTab& document = window->currentDocument();
    TrayWidget& tray = *document.fTray;

    // A default preset, expanded into its three tiles.
    ImageMod* preset = presetTitled(*window, "Lift and Punch");
    ASSERT_NE(preset, nullptr);
    window->applyPreset(preset, false, true, false);
    ASSERT_EQ(tray.fRootCompound.subFilters.count, 3);
    ASSERT_TRUE(settleCurrent(*window));

    // Bake puts the tiles into the photo; one undo takes them out again.
    trigger(*window, "Bake Adjustments");
    EXPECT_EQ(tray.fRootCompound.subFilters.count, 0);
    EXPECT_NE(sourceCentre(*document.fDisplay), 90.0f);
    trigger(*window, "Undo");
    EXPECT_EQ(tray.fRootCompound.subFilters.count, 3);
    EXPECT_EQ(sourceCentre(*document.fDisplay), 90.0f);
    ASSERT_TRUE(settleCurrent(*window));
    const QImage shown = document.fDisplay->displayImage();
    ASSERT_EQ(shown.size(), QSize(kPhotoWidth, kPhotoHeight)) << "shown pixel for pixel";
    const QRgb rendered = shown.pixel(kPhotoWidth / 2, kPhotoHeight / 2);
    ASSERT_NE(rendered, qRgb(90, 120, 150));

    // Save As a JPEG.
    const std::string saved = folder.file("saved");
    {
        AnswersByTitle answers({{"Choose Save Options", saveOptions("Jpeg Image")}, {"Save File As", chooseFile(saved)}});
        ASSERT_TRUE(window->fSaveAsAction->isEnabled());
        window->fSaveAsAction->trigger();
        EXPECT_EQ(answers.titles.size(), 2u);
    }

    // A batch of two photos and a clip, with the tray's tiles.
    const fs::path input = folder.path / "in";
    const fs::path output = folder.path / "out";
    fs::create_directory(input);
    fs::create_directory(output);
    ASSERT_TRUE(writePicture((input / "a.png").string(), 40, 30, QColor(90, 120, 150)));
    ASSERT_TRUE(writePicture((input / "b.jpg").string(), 30, 40, QColor(200, 60, 60)));
    TestClipSettings clip;
    clip.path = (input / "clip.mov").string();
    clip.frames = 5;
    ASSERT_TRUE(writeTestClip(clip));
    {
        AnswersByTitle answers({{"Choose Input Folder", acceptWindow},
                                {"Choose Folder To Process", chooseFile(input.string())},
                                {"Image Saving Options", acceptWindow},
                                {"Choose Save Options", saveOptions("PNG Image")},
                                {"Video Saving Options", acceptWindow},
                                {"Choose Save Options", saveOptions("h.264 (mp4)")},
                                {"Choose Output Folder", acceptWindow},
                                {"Choose Output Folder", chooseFile(output.string())}});
        trigger(*window, "Batch Process Folder...");
        EXPECT_TRUE(answers.finished());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fRenderQueue.isBusy(); }, 60000));
    EXPECT_EQ(window->fRenderQueue.errorFlag, 0);

    // A slideshow of the two batch photos, a second each, in a small frame.
    const std::string show = folder.file("show");
    {
        AnswersByTitle answers({{"Choose Slideshow Files", acceptWindow},
                                {"Choose multiple files for slideshow", chooseFiles(input, {"a.png", "b.jpg"})},
                                {"Adjust Settings", acceptWindow},
                                {"Slideshow Settings", oneSecondEach},
                                {"Choose Output File", acceptWindow},
                                {"Choose Save Options", saveOptions(nullptr, QSize(66, 50))},
                                {"Choose Output File", chooseFile(show)}});
        trigger(*window, "Create Slideshow...");
        EXPECT_TRUE(answers.finished());
    }

    // Media Info lists the photo; Preferences opens its window.
    QStringList facts;
    answerNextModal<QDialog>([&](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            facts << label->text();
        dialog->accept();
    });
    trigger(*window, "Media Info");
    EXPECT_TRUE(facts.contains(QString::fromStdString(photo))) << facts.join("|").toStdString();
    EXPECT_TRUE(facts.contains(QString("%1x%2").arg(kPhotoWidth).arg(kPhotoHeight)));
    trigger(*window, "Preferences...");
    ASSERT_TRUE(window->fPreferencesWindow);
    EXPECT_TRUE(window->fPreferencesWindow->isVisible());
    window->fPreferencesWindow->close();

    // Quit: the window closes and keeps its state in the settings.
    EXPECT_TRUE(window->close());
    window.reset();

    // Read back what was written.
    const QImage jpeg(QString::fromStdString(saved + ".jpg"));
    ASSERT_FALSE(jpeg.isNull());
    EXPECT_EQ(jpeg.size(), QSize(kPhotoWidth, kPhotoHeight));
    EXPECT_LE(channelDistance(jpeg.pixel(kPhotoWidth / 2, kPhotoHeight / 2), rendered), 3)
        << "the tray's result, as shown";

    const QImage first(QString::fromStdString((output / "a_batch.png").string()));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(40, 30));
    EXPECT_LE(channelDistance(first.pixel(20, 15), rendered), 1) << "the same colour through the same tiles";
    EXPECT_EQ(QImage(QString::fromStdString((output / "b_batch.png").string())).size(), QSize(30, 40));
    const MediaProbe batchClip = probeMedia((output / "clip_batch.mp4").string());
    ASSERT_TRUE(batchClip.opened);
    EXPECT_EQ(QSize(batchClip.video.width, batchClip.video.height), QSize(64, 48));

    const MediaProbe slideshow = probeMedia(show + ".mov");
    ASSERT_TRUE(slideshow.opened);
    EXPECT_EQ(QSize(slideshow.video.width, slideshow.video.height), QSize(66, 50));
    EXPECT_NEAR(av_q2d(slideshow.video.frameRate), 30.0, 0.01);

    XmlPreferences stored(settingsFolderPath() + "TindraluxPrefs.xml");
    EXPECT_EQ(std::string(stored.getString("LastImgSavePathStr", "").c_str()), saved + ".jpg");
    EXPECT_EQ(std::string(stored.getString("LastBatchSaveDir", "").c_str()), output.string());
    EXPECT_EQ(std::string(stored.getString("LastVidSavePathStr", "").c_str()), show + ".mov");
}

// A clip trimmed on its shuttle, the in point by the menu and the out point by its key,
// saved as an mp4: the file holds the frames from the one shown at the in point to the
// one shown at the out point, and the sound of that stretch, in step with the picture.
TEST(WindowEndToEnd, ATrimmedClipIsSavedFromItsInPointToItsOutPointWithItsSound)
{
    appPreferences().setInt("WorkingColorProfile", 0, false);
    av_log_set_level(AV_LOG_ERROR);
    testsupport::TempFolder folder;
    constexpr int kFrames = 91; // three seconds and a frame at 30 per second
    constexpr int kRate = 44100;
    TestClipSettings clip;
    clip.path = folder.file("clip.mp4");
    clip.frames = kFrames;
    clip.frameRate = AVRational{30, 1};
    clip.audioCodec = "aac";
    clip.sampleRate = kRate;
    ASSERT_TRUE(writeTestClip(clip));

    auto window = openWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(clip.path)));
    ASSERT_TRUE(settleCurrent(*window));
    DocumentTab& document = window->currentDocument();
    TSShuttleControl& shuttle = *document.fShuttle;
    const double length = document.fDuration.seconds();
    ASSERT_NEAR(length, kFrames / 30.0, 1e-6);

    // The shuttle to 1 s, "Set Video Start Point"; to 3 s, its key: the times follow at
    // once, with no further move of the shuttle.
    shuttle.setValue(static_cast<float>(1.0 / length), true);
    ASSERT_TRUE(settleCurrent(*window));
    trigger(*window, "Set Video Start Point");
    EXPECT_NEAR(document.fStartTime.seconds(), 1.0, 0.001);
    shuttle.setValue(static_cast<float>(3.0 / length), true);
    ASSERT_TRUE(settleCurrent(*window));
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_BracketRight, Qt::AltModifier);
    EXPECT_NEAR(document.fEndTime.seconds(), 3.0, 0.001);
    EXPECT_NEAR(document.fStartTime.seconds(), 1.0, 0.001);

    const std::string saved = folder.file("trimmed.mp4");
    {
        AnswersByTitle answers({{"Choose Save Options", saveOptions("h.264 (mp4)")}, {"Save File As", chooseFile(saved)}});
        ASSERT_TRUE(window->fSaveAsAction->isEnabled());
        window->fSaveAsAction->trigger();
        EXPECT_TRUE(answers.finished());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->fRenderQueue.isBusy(); }, 60000));
    EXPECT_EQ(window->fRenderQueue.errorFlag, 0);

    // Frames 30 to 90 of the clip, at 0 to 2 s.
    const MediaTimeline timeline = decodedTimeline(saved);
    ASSERT_EQ(timeline.frameTimes.size(), 61u);
    EXPECT_NEAR(timeline.frameTimes.front(), 0.0, 1e-3);
    EXPECT_NEAR(timeline.frameTimes.back(), 2.0, 1e-3);
    VideoLoaderMulti loader;
    ASSERT_TRUE(loader.open(GrowString(saved.c_str())));
    FloatImage frame;
    std::vector<float> greys;
    while (loader.readVideoFrame(frame, nullptr) == kVideoReadVideo)
        greys.push_back(frame.row(frame.height / 2)[(frame.width / 2) * frame.channels]);
    ASSERT_EQ(greys.size(), 61u);
    EXPECT_NEAR(greys.front(), testClipGrey(30), 3.0) << "the frame shown at the in point";
    EXPECT_NEAR(greys.back(), testClipGrey(90), 3.0) << "the frame shown at the out point";

    // The sound starts with the first frame and lasts as long as the picture, to within
    // one audio frame.
    const double audioFrame = 1024.0 / kRate;
    const double videoLength = 61 / 30.0;
    ASSERT_TRUE(timeline.hasAudio);
    EXPECT_NEAR(timeline.audioStart, 0.0, audioFrame);
    EXPECT_NEAR(timeline.audioSeconds, videoLength, audioFrame);
    const MediaProbe probe = probeMedia(saved);
    EXPECT_NEAR(probe.video.seconds, videoLength, 1e-3);
    EXPECT_NEAR(probe.audio.seconds, videoLength, audioFrame);
}
