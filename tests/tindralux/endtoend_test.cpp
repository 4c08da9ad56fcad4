// The whole program, started as main starts it, driven from inside its event loop.

#include "endtoendtesting.h"

#include "customapplication.h"
#include "desktop_only/widgettesting.h"
#include "savesizewindow.h"

#include "filters/tone/imagemodexposure.h"
#include "media/floatimagefile.h"
#include "media/mediainfo.h"
#include "tessavoy_std_core/platform/stillfixtures.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/floatimage.h"
#include "utilities/qtimageconverters.h"
#include "utilities/xmlpreferences.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using endtoend::Program;

namespace {

constexpr int kPhotoWidth = 320;
// The three-channel samples take 320 x 200 x 3 = 192000 bytes, well past the 65536-byte limit set
// in the last test.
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
    // Work is done on a copy because the caller's filter is const and is used again. Settings are
    // copied explicitly, so the result doesn't rest on what clone carries over.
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
    // With 0 here the new-features dialog comes up at start, and the test answers it. The other
    // tests store 23 to start without it.
    appPreferences().setInt("VersionNewFeaturesPopup", 0, false);

    // Declared ahead of the program, as are the results below, so that they outlive the run whose
    // steps refer to them.
    ImageModExposure exposure(1.4f);
    QString title;
    MediaInfo shownInfo;
    QImage shown;
    QRectF placed;
    Program program({"tindralux", photo});
    const int result = program.run([&](MainWindow& window, endtoend::Steps& steps) {
        // Registered before the event loop starts. The step below holds back while a dialog is up,
        // so it follows this answer.
        steps.answer([&](DialogWindow* dialog) { dialog->form.okButton->click(); });
        steps.then([&] {
            ASSERT_TRUE(endtoend::waitUntil([&] { return window.isVisible(); }));
            title = window.windowTitle();
            TSMediaWidget& display = *window.currentDocument().fDisplay;
            shownInfo = display.mediaInfo();
            // The photo centred on whole pixels, so the display draws it pixel for pixel.
            if ((display.height() - kPhotoHeight) % 2 != 0) {
                // An odd remainder would put the photo on half a pixel: a display 601 high leaves
                // 401, or 200.5 above it. One more row gives 201.
                window.resize(window.width(), window.height() + 1);
                ASSERT_TRUE(endtoend::waitUntil([&] { return (display.height() - kPhotoHeight) % 2 == 0; }));
            }
            TrayWidget& tray = *window.currentDocument().fTray;
            tray.addFilter(&tray.fRootCompound, &exposure, false, false);
            // Emitted by hand so that the tray's listeners hear of the new filter before the wait
            // for a finished render begins.
            emit tray.trayAdjusted();
            ASSERT_TRUE(endtoend::waitForSharpPass(display));
            placed = display.imageRect();
            shown = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Closing the window lets run return. What the checks need has been copied out by
            // then.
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
    // toPoint rounds, so the two are equal only for whole coordinates; 200.5 would become 201 and
    // fail. The crop below relies on this.
    ASSERT_EQ(placed.topLeft(), placed.topLeft().toPoint());
    const QImage expected = filterResult(photo, exposure);
    const QImage drawn = shown.copy(placed.toRect());
    // The pixel counter gives -1 for unlike sizes, which the last check would take for a real
    // difference.
    ASSERT_EQ(drawn.size(), expected.size());
    EXPECT_EQ(endtoend::differingPixelCount(drawn, expected), 0);
    // The control: with exposure 1.0 the same photo must look different, or the exact match above
    // would prove nothing about the filter.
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
        // Neither case expects -1, so a step that never ran is noticed.
        int pending = -1;
        Program program({"tindralux", c.option});
        program.run([&](MainWindow& window, endtoend::Steps& steps) {
            steps.then([&] {
                QFileOpenEvent request(QString::fromStdString(photo));
                // sendEvent delivers the request before it returns, so the title and the pending
                // count can be read straight away. In plugin mode the file stays in the pending
                // list and the title does not change.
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
    // Both flags start as the opposite of what is expected, so the test fails if the step never
    // gets to set them.
    bool sendButton = false;
    bool loadEntry = true;
    Program program({"tindralux", "-pluginmode"});
    // Has to come before run, which redirects standard output only when an output path is set.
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

TEST(EndToEnd, SaveAsWritesWhatTheTrayMakesWithTheSourcesTags)
{
    testsupport::TempFolder folder;
    const std::string photo = writeCameraPhoto(folder);
    const std::string target = folder.file("saved.jpg");
    appPreferences().setInt("WorkingColorProfile", 0, false);
    appPreferences().setInt("VersionNewFeaturesPopup", 23, false);
    // This preference decides the type first offered in the options window, which is checked
    // through offeredType.
    appPreferences().setString("LastImgSaveExtensionStr", "Jpeg Image", false);

    ImageModExposure exposure(1.4f);
    QSize outputSize;
    QString offeredType;
    Program program({"tindralux", photo});
    const int result = program.run([&](MainWindow& window, endtoend::Steps& steps) {
        steps.then([&] {
            TSMediaWidget& display = *window.currentDocument().fDisplay;
            TrayWidget& tray = *window.currentDocument().fTray;
            tray.addFilter(&tray.fRootCompound, &exposure, false, false);
            emit tray.trayAdjusted();
            ASSERT_TRUE(endtoend::waitForSharpPass(display));
            outputSize = display.outputSize(true, true, true);

            // The options as offered, then the file's name typed into the file dialog.
            answerNextModal<SaveSizeWindow>([&](SaveSizeWindow* options) {
                offeredType = options->form.extensionBox->currentText();
                // Each answer is registered before the click or trigger that opens its dialog,
                // because a modal dialog can hold up the call that opened it.
                answerNextModal<QFileDialog>([&](QFileDialog* files) {
                    QLineEdit* name = files->findChild<QLineEdit*>("fileNameEdit");
                    ASSERT_TRUE(name);
                    name->clear();
                    // The whole path is typed, so the folder the dialog happens to show doesn't
                    // matter. The field is cleared first to drop any suggested name.
                    QTest::keyClicks(name, QString::fromStdString(target));
                    QTest::keyClick(name, Qt::Key_Return);
                });
                QTest::mouseClick(options->form.okButton, Qt::LeftButton);
            });
            window.fSaveAsAction->trigger();
            window.close();
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(offeredType, "Jpeg Image");
    EXPECT_EQ(program.answeredTitles(), std::vector<std::string>{}) << "no message on the way";

    const QImage saved = QImage(QString::fromStdString(target)).convertToFormat(QImage::Format_RGB32);
    // A missing or unreadable file gives a null image, and converting it keeps it null, so the
    // check works after the conversion.
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(kPhotoWidth, kPhotoHeight));
    EXPECT_EQ(saved.size(), outputSize);
    const QImage expected = filterResult(photo, exposure);
    const QImage untouched = filterResult(photo, ImageModExposure(1.0f));
    // The difference function returns -1 for unlike sizes, and that would pass the upper limit
    // below.
    ASSERT_EQ(expected.size(), saved.size());
    // Within JPEG error: what libjpeg (through Qt) loses on the expected pixels at the
    // stored quality, 85 (the grain of the photo makes that near 6 levels a sample).
    QByteArray encoded;
    QBuffer buffer(&encoded);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && expected.save(&buffer, "JPG", 85));
    const QImage reencoded = QImage::fromData(encoded, "JPG").convertToFormat(QImage::Format_RGB32);
    const double jpegError = endtoend::meanChannelDifference(reencoded, expected);
    // The allowance follows the measured loss: an error of 6 levels gives a limit of 1.1 x 6 +
    // 0.25 = 6.85. The unfiltered photo must be more than 10 away.
    EXPECT_LT(endtoend::meanChannelDifference(saved, expected), 1.1 * jpegError + 0.25);
    EXPECT_GT(endtoend::meanChannelDifference(saved, untouched), 10.0) << "the tile was applied";

    const Exiv2::ExifData source = stills::readExif(photo);
    const Exiv2::ExifData written = stills::readExif(target);
    for (const auto& [key, value] : stills::kCameraTags) {
        SCOPED_TRACE(key);
        EXPECT_EQ(stills::exifText(written, key), stills::exifText(source, key));
        // Without this, a tag absent from both files would count as equal.
        EXPECT_NE(stills::exifText(written, key), "<missing>");
    }
}

// A save past the file-size limit (ulimit -f) fails with its reason and leaves nothing
// behind: the program's own start-up makes such a write fail instead of letting the
// signal kill it. The program runs in a child process under the limit, with the
// signal's default action, as a shell would start it; the child reports what the
// failure dialog said through a pipe.
TEST(EndToEnd, ASavePastTheFileSizeLimitFailsWithItsReason)
{
    testsupport::TempFolder folder;
    const std::string photo = writeCameraPhoto(folder);
    const std::string target = folder.file("saved.tif");
    // Set before the fork, so the child starts with these values in its copy of the store.
    appPreferences().setInt("VersionNewFeaturesPopup", 23, false);
    appPreferences().setString("LastImgSaveExtensionStr", "Tiff Image", false);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // Empties the stdio buffers before the fork; otherwise text still waiting in them could be
    // printed by both processes.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit = {64 * 1024, 64 * 1024}; // the TIFF is 192 KB
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        std::string shown;
        Program program({"tindralux", photo});
        program.run([&](MainWindow& window, endtoend::Steps& steps) {
            steps.then([&] {
                answerNextModal<SaveSizeWindow>([&](SaveSizeWindow* options) {
                    answerNextModal<QFileDialog>([&](QFileDialog* files) {
                        QLineEdit* name = files->findChild<QLineEdit*>("fileNameEdit");
                        name->clear();
                        QTest::keyClicks(name, QString::fromStdString(target));
                        QTest::keyClick(name, Qt::Key_Return);
                    });
                    // Registered before OK is clicked, so it is in place when the failed write
                    // brings up its message.
                    answerNextModal<DialogWindow>([&](DialogWindow* dialog) {
                        shown = (dialog->windowTitle() + ": " + dialog->form.dialogText->text()).toStdString();
                        dialog->accept();
                    });
                    QTest::mouseClick(options->form.okButton, Qt::LeftButton);
                });
                window.fSaveAsAction->trigger();
                window.close();
            });
        });
        // Exit code 3 tells the parent that the message was not sent whole; 2 means the limit
        // could not be set.
        const bool sent = write(channel[1], shown.data(), shown.size()) == static_cast<ssize_t>(shown.size());
        // _exit skips destructors and exit handlers, so the child doesn't tear down its copies of
        // objects that the parent still uses, such as the temporary folder.
        _exit(sent ? 0 : 3);
    }
    // While the parent holds a write end of its own, the loop below would never see the end of the
    // data.
    close(channel[1]);
    std::string shown;
    char block[4096];
    // Reading to the end comes before waitpid, so the child can't hang on a full pipe while the
    // parent waits for it.
    for (ssize_t got; (got = read(channel[0], block, sizeof block)) > 0;)
        shown.append(block, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A signal is ruled out first, because the exit status has a meaning only for a process that
    // ended by itself.
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(shown.find("(File too large)"), std::string::npos) << shown;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    // The listing takes in the whole folder, so a leftover under an unexpected name is found too.
    EXPECT_EQ(names, std::vector<std::string>{"photo.jpg"}) << "no saved file, no temporary";
}
