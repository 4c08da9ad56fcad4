#include "mainwindow.h"

#include "mainwindowtesting.h"
#include "traywidget.h"
#include "tspushbutton.h"
#include "tsmediawidget.h"
#include "videowidget.h"
#include "widgettesting.h"

#include "media/videoloaderwindows.h"
#include "tessavoy_std_core/media/mediaprobe.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/files.h"
#include "utilities/floatimage.h"
#include "utilities/xmlpreferences.h"

#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Ten seconds at 5 frames per second; frame k shows the grey of frame k.
constexpr int kClipFrames = 50;
constexpr int kClipRate = 5;

struct PreviewWindow
{
    PreviewWindow()
    {
        clip.path = folder.file("clip.mp4");
        clip.width = 256;
        clip.height = 144;
        clip.frames = kClipFrames;
        clip.frameRate = {kClipRate, 1};
        if (!writeTestClip(clip))
            return;
        window = openWindow();
        if (window && !window->openMediaFile(QString::fromStdString(clip.path)))
            window.reset();
    }
    TSMediaWidget& display() { return *window->currentDocument().fDisplay; }
    // Waits for the preview queue to end and the player to be handed the file.
    bool waitForPlayer()
    {
        return QTest::qWaitFor([&] { return !window->fPreviewProcessorTimer->isActive(); }, 60000);
    }

    testsupport::TempFolder folder;
    TestClipSettings clip;
    std::unique_ptr<MainWindow> window;
};

// The mean grey of each decoded frame of the file, and the first frame's time.
std::vector<double> frameGreys(const std::string& path, double& firstSeconds)
{
    std::vector<double> greys;
    VideoLoaderWindows loader;
    if (!loader.open(path.c_str()))
        return greys;
    FloatImage frame(1, 1, 3);
    VideoLoaderSaverTime time;
    while (loader.readVideoFrame(frame, &time) == kVideoReadVideo) {
        if (greys.empty())
            firstSeconds = time.seconds();
        double sum = 0.0;
        for (std::size_t i = 0; i < frame.sampleCount(); ++i)
            sum += frame.buffer[i];
        greys.push_back(sum / static_cast<double>(frame.sampleCount()));
    }
    return greys;
}

TEST(PreviewVideo, RendersTheStretchAtAQuarterOfTheOutputAndPlaysItLoopedAndMuted)
{
    PreviewWindow f;
    ASSERT_TRUE(f.window);
    appPreferences().setInt("PreviewVideoLength", 2, false); // 5 s
    appPreferences().setInt("PreviewVideoSize", 1, false);   // a quarter
    f.display().seekToFraction(0.8f);
    ASSERT_TRUE(settle(f.display()));
    ASSERT_NEAR(f.display().currentFrameTime().seconds(), 8.0, 1e-9);

    // The button below the tray starts it.
    ASSERT_TRUE(f.window->fPreviewVideoButton->isVisible());
    QTest::mouseClick(f.window->fPreviewVideoButton, Qt::LeftButton);
    VideoWidget* player = f.window->fPreviewVideoWindow;
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->isVisible()) << "shown only once the clip is written";
    EXPECT_EQ(player->size(), QSize(64, 36));
    ASSERT_TRUE(f.waitForPlayer());

    // 8 s plus 5 s is held to the clip's 10 s: its last ten frames, 256 x 144 / 4, in WMV.
    const std::string preview = previewVideoPath().c_str();
    const MediaProbe probe = probeMedia(preview);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.demuxer, "asf");
    EXPECT_EQ(probe.video.codec, AV_CODEC_ID_WMV2);
    EXPECT_EQ(probe.video.width, 64);
    EXPECT_EQ(probe.video.height, 36);
    EXPECT_FALSE(probe.audio.present);
    double first = -1.0;
    const std::vector<double> greys = frameGreys(preview, first);
    ASSERT_EQ(greys.size(), 10u);
    EXPECT_NEAR(first, 0.0, 0.01);
    // The source's luma comes back as the saver's truncated luma; what WMV makes of the
    // changes between frames stays within about one luma step (255 / 219 levels), while
    // neighbouring frames lie 8 levels apart.
    for (std::size_t k = 0; k < greys.size(); ++k)
        EXPECT_NEAR(greys[k] - testClipGrey(40 + static_cast<int>(k)), 0.0, 1.2) << "frame " << k;

    EXPECT_TRUE(player->isVisible());
    // Over the main window, on its screen, titled as what it plays.
    EXPECT_EQ(player->windowTitle(), "Preview Video");
    const QRect screen = f.window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(player->frameGeometry()));
    EXPECT_TRUE(f.window->frameGeometry().contains(player->frameGeometry().center()));
    EXPECT_FALSE(player->button->isVisible());
    EXPECT_EQ(player->player->volume(), 0);
    ASSERT_EQ(player->playlist->mediaCount(), 1);
    EXPECT_EQ(player->playlist->media(0).request().url(), QUrl::fromLocalFile(QString::fromStdString(preview)));
    EXPECT_EQ(player->playlist->playbackMode(), QMediaPlaylist::CurrentItemInLoop);
    EXPECT_EQ(player->player->state(), QMediaPlayer::PlayingState);

    // Closing the main window closes the player (it would keep the program open) and
    // removes the file.
    f.window->close();
    EXPECT_FALSE(player->isVisible());
    EXPECT_FALSE(std::filesystem::exists(preview));
}

TEST(PreviewVideo, ASecondPressOnlyCancelsThePreviewThatRenders)
{
    PreviewWindow f;
    ASSERT_TRUE(f.window);
    appPreferences().setInt("PreviewVideoLength", 3, false);
    auto gate = std::make_shared<PassGate>();
    gate->close();
    // In the tray only: the display never renders it, the preview's clone waits.
    TrayWidget* tray = f.window->currentDocument().fTray;
    const GateFilter holding(gate);
    ASSERT_GE(tray->addFilter(tray->fShownCompound, &holding, false, false), 0);

    ASSERT_TRUE(f.window->previewVideo());
    VideoWidget* player = f.window->fPreviewVideoWindow;
    ASSERT_TRUE(gate->waitEntered(1));
    EXPECT_FALSE(f.window->previewVideo());
    EXPECT_EQ(f.window->fPreviewVideoWindow, player) << "no new preview was made";
    {
        const std::lock_guard<std::mutex> hold(f.window->fPreviewQueue.statusMutex);
        EXPECT_EQ(f.window->fPreviewQueue.cancelState, kCancelAll);
    }
    gate->release();
    ASSERT_TRUE(f.waitForPlayer());
    EXPECT_EQ(gate->enteredCount(), 1) << "the job stopped at its first frame";
    EXPECT_TRUE(player->isVisible());
}

TEST(PreviewVideo, NeedsAVideoAndAnAbsoluteProgramFolder)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 40, 30));
    auto window = openWindow();
    ASSERT_TRUE(window);
    for (bool withPhoto : {false, true}) {
        SCOPED_TRACE(withPhoto ? "a photo" : "nothing loaded");
        if (withPhoto) {
            ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
        }
        ShownDialog shown;
        acceptNextDialog(shown);
        EXPECT_FALSE(window->previewVideo());
        EXPECT_EQ(shown.title, "No Video Loaded");
        EXPECT_EQ(shown.text, "No video loaded to preview.");
    }

    PreviewWindow f;
    ASSERT_TRUE(f.window);
    {
        // No home: the program folder would be relative to wherever the program runs.
        testsupport::ScopedEnv home("HOME", std::nullopt);
        testsupport::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        ShownDialog shown;
        acceptNextDialog(shown);
        EXPECT_FALSE(f.window->previewVideo());
        EXPECT_EQ(shown.title, "Processing Error");
    }
    EXPECT_FALSE(f.window->fPreviewQueue.isBusy());
    EXPECT_EQ(f.window->fPreviewQueue.jobs.count, 0);
    EXPECT_EQ(f.window->fPreviewVideoWindow, nullptr);
    EXPECT_FALSE(f.window->fPreviewProcessorTimer->isActive());
}

} // namespace
