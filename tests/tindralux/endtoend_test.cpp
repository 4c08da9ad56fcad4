// The whole program, started as main starts it, driven from inside its event loop.

#include "endtoendtesting.h"

#include "customapplication.h"

#include "filters/tone/imagemodexposure.h"
#include "media/floatimagefile.h"
#include "media/mediainfo.h"
#include "tessavoy_std_core/platform/stillfixtures.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/floatimage.h"
#include "utilities/qtimageconverters.h"
#include "utilities/xmlpreferences.h"

#include <QAction>
#include <QFileOpenEvent>
#include <QMenu>

#include <gtest/gtest.h>

using endtoend::Program;

namespace {

constexpr int kPhotoWidth = 320;
constexpr int kPhotoHeight = 200;

// A camera's photo, small enough to show pixel for pixel.
std::string writeCameraPhoto(const testsupport::TempFolder& folder)
{
    const std::string path = folder.file("photo.jpg");
    stills::writeJpeg(path, kPhotoWidth, kPhotoHeight, 3, stills::photoLikeSamples(kPhotoWidth, kPhotoHeight));
    stills::addExif(path, stills::kCameraTags);
    return path;
}

// What the filter alone makes of the photo, as 8-bit pixels.
QImage filterResult(const std::string& path, const ImageMod& filter)
{
    FloatImage image;
    if (!loadFloatImageFromFile(path.c_str(), image, nullptr))
        return QImage();
    std::unique_ptr<ImageMod> own(filter.clone());
    own->copySettingsFrom(filter);
    own->processFloat(image, nullptr);
    QImage pixels(image.width, image.height, QImage::Format_RGB32);
    pixels.fill(Qt::black);
    floatImageToQImage(image, pixels);
    return pixels;
}

} // namespace

TEST(EndToEnd, APhotoOnTheCommandLineOpensAndRendersItsTrayExactly)
{
    testsupport::TempFolder folder;
    const std::string photo = writeCameraPhoto(folder);
    // No colour management: the display shows the filters' values as they are.
    appPreferences().setInt("WorkingColorProfile", 0, false);
    appPreferences().setInt("VersionNewFeaturesPopup", 0, false);

    ImageModExposure exposure(1.4f);
    QString title;
    MediaInfo shownInfo;
    QImage shown;
    QRectF placed;
    Program program({"tindralux", photo});
    const int result = program.run([&](MainWindow& window, endtoend::Steps& steps) {
        steps.answer([&](DialogWindow* dialog) { dialog->form.okButton->click(); });
        steps.then([&] {
            ASSERT_TRUE(endtoend::waitUntil([&] { return window.isVisible(); }));
            title = window.windowTitle();
            TSMediaWidget& display = *window.currentDocument().fDisplay;
            shownInfo = display.mediaInfo();
            // The photo centred on whole pixels, so the display draws it pixel for pixel.
            if ((display.height() - kPhotoHeight) % 2 != 0) {
                window.resize(window.width(), window.height() + 1);
                ASSERT_TRUE(endtoend::waitUntil([&] { return (display.height() - kPhotoHeight) % 2 == 0; }));
            }
            TrayWidget& tray = *window.currentDocument().fTray;
            tray.addFilter(&tray.fRootCompound, &exposure, false, false);
            emit tray.trayAdjusted();
            ASSERT_TRUE(endtoend::waitForSharpPass(display));
            placed = display.imageRect();
            shown = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
            window.close();
        });
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(program.answeredTitles(), (std::vector<std::string>{"New Features!"}));
    EXPECT_EQ(title, "Tindralux Studio - photo.jpg");
    EXPECT_EQ(shownInfo.fCamera, "Canon EOS 5D");
    EXPECT_EQ(shownInfo.fDateTaken, "2019/07/14 10:30:05");
    EXPECT_EQ(shownInfo.fExposureNumerator, 1);
    EXPECT_EQ(shownInfo.fExposureDenominator, 250);
    EXPECT_FALSE(shownInfo.fLocation.empty());

    ASSERT_EQ(placed.size(), QSizeF(kPhotoWidth, kPhotoHeight));
    ASSERT_EQ(placed.topLeft(), placed.topLeft().toPoint());
    const QImage expected = filterResult(photo, exposure);
    const QImage drawn = shown.copy(placed.toRect());
    ASSERT_EQ(drawn.size(), expected.size());
    EXPECT_EQ(endtoend::differingPixelCount(drawn, expected), 0);
    EXPECT_NE(endtoend::differingPixelCount(drawn, filterResult(photo, ImageModExposure(1.0f))), 0)
        << "the tile changed what is shown";
}

TEST(EndToEnd, TheSystemsRequestsToOpenAFileOpenItUnlessAPluginHostDrivesTheProgram)
{
    testsupport::TempFolder folder;
    const std::string photo = writeCameraPhoto(folder);
    appPreferences().setInt("VersionNewFeaturesPopup", 23, false);
    const struct
    {
        const char* option;
        const char* title;
        int pending;
    } cases[] = {{"-", "Tindralux Studio - photo.jpg", 0}, {"-pluginmode", "Tindralux Studio", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        QString title;
        int pending = -1;
        Program program({"tindralux", c.option});
        program.run([&](MainWindow& window, endtoend::Steps& steps) {
            steps.then([&] {
                QFileOpenEvent request(QString::fromStdString(photo));
                QCoreApplication::sendEvent(QCoreApplication::instance(), &request);
                title = window.windowTitle();
                pending = static_cast<CustomApplication*>(QCoreApplication::instance())->fPendingFiles.count;
                window.close();
            });
        });
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(pending, c.pending);
    }
}

TEST(EndToEnd, PluginModeEndsWithItsExitLine)
{
    appPreferences().setInt("VersionNewFeaturesPopup", 23, false);
    bool sendButton = false;
    bool loadEntry = true;
    Program program({"tindralux", "-pluginmode"});
    program.captureOutput();
    const int result = program.run([&](MainWindow& window, endtoend::Steps& steps) {
        steps.then([&] {
            ASSERT_TRUE(endtoend::waitUntil([&] { return window.isVisible(); }));
            sendButton = window.fSendToHostButton != nullptr;
            loadEntry = false;
            for (const QAction* action : window.fFileMenu->actions())
                loadEntry = loadEntry || action->text() == "Load Photo/Video...";
            window.close();
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sendButton);
    EXPECT_FALSE(loadEntry);
    const std::vector<std::string> lines = program.outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "pluginexited");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "arg 1 -pluginmode"), 1);
}
