/*
 * Opens pictures and clips from temporary folders through a real main window and checks what each
 * load leaves in the document, the window title, the preferences and the shuttle. Each test writes
 * its own media, opens a window, calls openMediaFile and then reads the window's fields directly.
 * The tests share the application preferences, so those that depend on a stored save path set it
 * before they load. Dialogs are modal, so the code that answers them is installed before the call
 * that opens them.
 */
#include "mainwindow.h"

#include "applicationstartup.h"
#include "dialogwindow.h"
#include "mainwindowtesting.h"
#include "tspushbutton.h"
#include "tsshuttlecontrol.h"
#include "widgettesting.h"

#include "media/multiimageloadersaver.h"
#include "media/videoloader.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/xmlpreferences.h"

#include <QFileDialog>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A key that is missing reads the same as one stored empty, because the fallback is the empty
// string. The text is copied into a std::string so that it can be compared with expected paths.
std::string preference(const char* key)
{
    return appPreferences().getString(key, "").c_str();
}

// Looks the current document up again at each call, so the result follows the latest load. It is
// empty after a load that failed.
std::string currentPath(MainWindow& window)
{
    return window.currentDocument().fPath.c_str();
}

} // namespace

// The upper-case .JPG has to be taken for a still: the display holds media but no video. The title
// shows the bare file name, while the document and the preference keep the full path.
TEST(MainWindowLoading, AStillByItsExtensionInAnyCase)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("PIC.JPG");
    ASSERT_TRUE(writePicture(photo, 64, 48));
    auto window = openWindow();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    TSMediaWidget& display = *window->currentDocument().fDisplay;
    EXPECT_TRUE(display.hasMedia());
    EXPECT_FALSE(display.hasVideo());
    EXPECT_EQ(display.mediaSize(), QSize(64, 48));
    EXPECT_EQ(currentPath(*window), photo);
    EXPECT_EQ(preference("LastMediaLoadPath"), photo);
    EXPECT_EQ(window->windowTitle(), "Tindralux Studio - PIC.JPG");
}

TEST(MainWindowLoading, TheSavePathKeepsTheLastSaveFolderWithTheLoadedName)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("new.png");
    ASSERT_TRUE(writePicture(photo, 16, 16));
    auto window = openWindow();
    // With /f/out/old.jpg stored, the folder /f/out stays and the name becomes new.png, giving
    // /f/out/new.png. With nothing stored there is no folder to keep, so the loaded photo's own
    // path is taken.
    const struct
    {
        std::string stored;
        std::string expected;
    } cases[] = {{"/f/out/old.jpg", "/f/out/new.png"}, {"", photo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Set again on each pass, because the load of the pass before has already rewritten this
        // preference.
        appPreferences().setString("LastImgSavePathStr", c.stored.c_str(), false);
        ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
        EXPECT_EQ(preference("LastImgSavePathStr"), c.expected);
    }
}

TEST(MainWindowLoading, TheFirstSaveAsOpensBesideTheLoadedPhoto)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("first.png");
    ASSERT_TRUE(writePicture(photo, 16, 16));
    auto window = openWindow();
    appPreferences().setString("LastImgSavePathStr", "", false);
    // The stored type decides the suggested extension: the photo is first.png, yet the name
    // offered below is first.jpg.
    appPreferences().setString("LastImgSaveExtensionStr", "Jpeg Image", false);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));

    QString folderShown;
    QString suggested;
    // Two dialogs follow each other here. The answer for the file dialog is installed while the
    // options dialog is still open, since accepting the options is what leads to the file dialog.
    answerNextModal<QDialog>([&](QDialog* options) {
        answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
            folderShown = dialog->directory().absolutePath();
            suggested = dialog->selectedFiles().value(0);
            // Rejecting ends the test without writing a picture; folder and suggestion were read
            // while the dialog was still up.
            dialog->reject();
        });
        options->accept();
    });
    window->fSaveAsAction->trigger();
    EXPECT_EQ(folderShown.toStdString(), folder.path.string());
    EXPECT_EQ(suggested.toStdString(), folder.file("first.jpg"));
}

TEST(MainWindowLoading, NextAndPreviousWrapAroundTheFolderPassingOverOtherFiles)
{
    testsupport::TempFolder folder;
    // The pictures in order are a.jpg, c.png and e.TIF. The other entries made below sort between
    // or after them and must not count as neighbours.
    for (const char* name : {"a.jpg", "c.png", "e.TIF"})
        ASSERT_TRUE(writePicture(folder.file(name), 8, 8));
    testsupport::writeFile(folder.file("b.txt"), "not a picture");
    testsupport::writeFile(folder.file("d"), "no extension");
    // A folder with .png inside its name but not at its end. It sorts after e.TIF, so the wrap
    // from the last picture to the first has to pass over it.
    std::filesystem::create_directory(folder.path / "f.png.d");
    auto window = openWindow();

    // From e.TIF a step of 1 wraps to a.jpg, a step of -1 wraps back to e.TIF, and another -1
    // passes over d and lands on c.png.
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(folder.file("e.TIF"))));
    window->loadAdjacentMedia(1);
    EXPECT_EQ(currentPath(*window), folder.file("a.jpg")) << "the last one wraps to the first";
    window->loadAdjacentMedia(-1);
    EXPECT_EQ(currentPath(*window), folder.file("e.TIF"));
    window->loadAdjacentMedia(-1);
    EXPECT_EQ(currentPath(*window), folder.file("c.png"));

    // In a folder with a single picture the wrap leads back to the same file, so the path stays as
    // it was.
    testsupport::TempFolder alone;
    ASSERT_TRUE(writePicture(alone.file("only.png"), 8, 8));
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(alone.file("only.png"))));
    window->loadAdjacentMedia(1);
    EXPECT_EQ(currentPath(*window), alone.file("only.png"));
}

TEST(MainWindowLoading, AFileThatDoesNotLoadLeavesAnEmptyDocumentAndSaysSo)
{
    testsupport::TempFolder folder;
    // A good picture is loaded first, so the empty display, path and title checked later show that
    // the failed load cleared them.
    const std::string good = folder.file("good.png");
    ASSERT_TRUE(writePicture(good, 16, 16));
    // The name holds something that looks like a tag. Shown as rich text it would vanish from the
    // message and turn the rest bold, hence the check for plain text below.
    const std::string bad = folder.file("<b>bad.jpg");
    testsupport::writeFile(bad, "no picture in here");
    auto window = openWindow();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(good)));

    ShownDialog shown;
    // Has to come before the load, which opens the dialog; shown is filled in when that dialog is
    // answered.
    acceptNextDialog(shown);
    EXPECT_FALSE(window->openMediaFile(QString::fromStdString(bad)));
    EXPECT_EQ(shown.title, "Can't Load File");
    EXPECT_TRUE(shown.text.startsWith(QString::fromStdString("Tindralux can't open " + bad + " (")))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains("). You may need to install")) << shown.text.toStdString();
    EXPECT_EQ(shown.format, Qt::PlainText) << "the file name is no markup";
    EXPECT_FALSE(window->currentDocument().fDisplay->hasMedia());
    EXPECT_EQ(currentPath(*window), "");
    EXPECT_EQ(window->windowTitle(), "Tindralux Studio");
    EXPECT_TRUE(window->fLoadMediaButton->isVisible());
}

// The loader's own "Error" box does not come first: the one dialog names the file and
// says why it failed.
TEST(MainWindowLoading, AFailedLoadIsOneDialogWithTheLoadersReason)
{
    testsupport::TempFolder folder;
    const std::string good = folder.file("good.jpg");
    ASSERT_TRUE(writePicture(good, 64, 48));
    const std::string whole = testsupport::readFile(good);
    const std::string damaged = folder.file("damaged.jpg");
    // The first half of a valid JPEG still begins like a JPEG, so the failure comes from the
    // missing rest and the reason names the format.
    testsupport::writeFile(damaged, whole.substr(0, whole.size() / 2));
    const std::string text = folder.file("notes.png");
    testsupport::writeFile(text, "no picture in here");
    const std::string clip = folder.file("clip.mp4");
    testsupport::writeFile(clip, std::string(4096, 'x'));
    // A pipe with no writer can block whoever opens it for reading. The load is expected to turn
    // it down as not a regular file.
    const testsupport::Fifo fifo(folder.file("pipe.jpg"));
    ASSERT_TRUE(fifo.made);
    // An empty reasonNames is contained in every string, so for those two rows the check is just
    // that some reason stands between the brackets.
    const struct
    {
        std::string path;
        const char* reasonNames; // a word the reason holds
    } cases[] = {{damaged, "JPEG"}, {text, ""}, {clip, ""}, {fifo.path, "not a regular file"}};

    auto window = openWindow();
    setImageLoaderMessageHandler(showLoaderMessage); // as the program runs
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<QString> texts;
        // Two answers are ready though one dialog is expected. A second box would be answered and
        // listed in titles, where the comparison fails, rather than wait for a user.
        ModalScript answers({[&](QWidget* w) {
                                 texts.push_back(static_cast<DialogWindow*>(w)->form.dialogText->text());
                                 acceptWindow(w);
                             },
            [&](QWidget* w) {
                texts.push_back(static_cast<DialogWindow*>(w)->form.dialogText->text());
                acceptWindow(w);
            }});
        EXPECT_FALSE(window->openMediaFile(QString::fromStdString(c.path)));
        // Gives a dialog that was merely queued the chance to appear before the titles are
        // counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.titles, std::vector<std::string>{"Can't Load File"});
        const QString shown = texts.at(0);
        const QString opening = QString::fromStdString("Tindralux can't open " + c.path + " (");
        EXPECT_TRUE(shown.startsWith(opening)) << shown.toStdString();
        const int close = shown.indexOf("). You may need to install drivers");
        // Covers two cases at once: indexOf gives -1 when the closing words are missing, and a
        // position equal to the length of the opening means the brackets are empty.
        ASSERT_GT(close, opening.size()) << shown.toStdString();
        EXPECT_TRUE(shown.mid(opening.size(), close - opening.size()).contains(c.reasonNames)) << shown.toStdString();
    }
    // The handler is not tied to this window, so it is taken out again before other tests load
    // pictures.
    setImageLoaderMessageHandler(nullptr);
}

TEST(MainWindowLoading, AClipSetsTheRangeAndTheShuttle)
{
    testsupport::TempFolder folder;
    TestClipSettings clip;
    clip.path = folder.file("clip.mp4");
    clip.frames = 10;
    ASSERT_TRUE(writeTestClip(clip));
    auto window = openWindow(1200, 800);
    DocumentTab& document = window->currentDocument();
    TSShuttleControl& shuttle = *document.fShuttle;
    // The shuttle is put out of its resting state first, otherwise the zeros and the cleared
    // marker below could simply be what a new shuttle holds.
    shuttle.value = 0.5f;
    shuttle.inPoint = 0.25f;
    shuttle.markerDragged = TSShuttleControl::kMarkerOut;
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(clip.path)));

    // The loader is used between lock and unlock. The duration is copied out so that the checks
    // can run after the unlock.
    VideoLoader* loader = document.fDisplay->lockVideoLoader();
    ASSERT_NE(loader, nullptr);
    const VideoLoaderSaverTime duration = loader->duration();
    document.fDisplay->unlockVideoLoader();
    EXPECT_GT(duration.value, 0);
    EXPECT_EQ(document.fDuration, duration);
    EXPECT_EQ(document.fEndTime, duration) << "the out point is the clip's end";
    EXPECT_EQ(document.fStartTime.value, 0);
    EXPECT_EQ(document.fStartTime.timescale, duration.timescale);
    EXPECT_EQ(shuttle.value, 0.0f);
    EXPECT_EQ(shuttle.inPoint, 0.0f);
    EXPECT_EQ(shuttle.outPoint, 1.0f);
    EXPECT_EQ(shuttle.markerDragged, TSShuttleControl::kMarkerNone);
    EXPECT_TRUE(shuttle.mapToShownRange);
    EXPECT_EQ(shuttle.shownMinimum, 0.0f);
    // The shuttle shows seconds: a duration of 600 at a timescale of 300 would give a maximum of
    // 2.0.
    EXPECT_FLOAT_EQ(shuttle.shownMaximum, static_cast<float>(duration.value) / duration.timescale);
    // The name clip.mp4 has eight characters, so the last eight of the stored save path must be
    // exactly it.
    EXPECT_EQ(preference("LastVidSavePathStr").substr(preference("LastVidSavePathStr").size() - 8), "clip.mp4");

    // The shuttle sits over the tray; the display area gives it room.
    const int M = menuHeight(*window);
    EXPECT_TRUE(shuttle.isVisible());
    // The top edge is 800 - 36 - 96 - 4 = 664, counted up from the bottom of a window 800 high.
    EXPECT_EQ(shuttle.geometry(), QRect(5, 800 - 36 - 96 - 4, 966, 36));
    // The shuttle's 36 and another 100 are taken off the height, then the menu and 40 more, which
    // leaves 624 - M.
    EXPECT_EQ(window->fDisplayArea->height(), 800 - (36 + 100) - M - 40);
    EXPECT_TRUE(window->fPreviewVideoButton->isVisible());

    // Moving the out marker to the middle sets the out point to half the clip.
    shuttle.outPoint = 0.5f;
    // Writing outPoint directly tells no one, so the window's handler is called by hand as if the
    // marker had been dragged.
    window->shuttleControlAdjusted(&shuttle);
    // Computed in float and cut down to a whole number: a duration of 601 would give 300, not 301.
    EXPECT_EQ(document.fEndTime.value,
              static_cast<std::int64_t>(static_cast<float>(duration.value) * 0.5f));
    EXPECT_EQ(document.fStartTime.value, 0) << "an in marker at 0 is the clip's start";
}
