/*
 * Drives a real MainWindow through the life of its documents: opening, switching, closing, saving
 * on the way out, and the notice at startup. Modal dialogs block the calling code, so their
 * answers are scripted beforehand, by AnswersByTitle or answerNextModal(), and the steps built by
 * press() and saveOptions() run while the dialog is open. Closing during a render is tested with a
 * gate that holds workers inside a filter until a second thread releases them. Several checks poll
 * with qWaitFor(), because closing or writing may finish after the triggering call has returned.
 */
#include "mainwindow.h"

#include "dialogwindow.h"
#include "mainwindowtesting.h"
#include "savesizewindow.h"
#include "tstabbar.h"
#include "tstabbutton.h"
#include "tspushbutton.h"
#include "widgettesting.h"

#include "filters/tone/imagemodexposure.h"
#include "media/videoloadermulti.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/xmlpreferences.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Lists the ids in document order, so comparing the result checks the order of the documents as
// well as which ones are left.
std::vector<int> tabIds(const MainWindow& window)
{
    std::vector<int> ids;
    for (const DocumentTab& document : window.fDocuments)
        ids.push_back(document.fTabId);
    return ids;
}

int currentTabId(MainWindow& window)
{
    return window.currentDocument().fTabId;
}

// The index is a position in the tab bar, not a tab id; the two drift apart once a tab has been
// closed.
QString tabTitle(MainWindow& window, int index)
{
    return QString::fromUtf8(window.fTabBar->tabs[index]->label.c_str());
}

// Counts its own deletions, standing in for the default colour-profile filter.
struct CountedFilter : ImageMod
{
    explicit CountedFilter(int* deleted) : ImageMod(GrowString("Counted"), GrowString("Counted")), fDeleted(deleted) { }
    ~CountedFilter() override { ++*fDeleted; }
    // Copies share the counter, so deleting a clone counts as well. Tests can therefore ask for at
    // least one deletion but not for an exact number.
    ImageMod* clone() const override { return new CountedFilter(fDeleted); }
    int* fDeleted;
};

// An edit as the side panel's buttons make it: a tile added to the current tray.
void addTile(MainWindow& window)
{
    // The filter lives on this function's stack, so the tile that stays in the tray has to be a
    // copy of it.
    ImageModExposure exposure(0.5f);
    window.applyPreset(&exposure, true, true, false);
}

// Steps answering the question before an unsaved document goes, by its buttons.
ModalScript::Step press(const char* button)
{
    return [=](QWidget* window) {
        for (QPushButton* each : window->findChildren<QPushButton*>())
            if (each->isVisible() && each->text() == button) {
                // Returns right after the click, since the click may close the dialog whose
                // buttons the loop is walking through.
                each->click();
                return;
            }
        ADD_FAILURE() << "no button " << button;
        // Turning the dialog away ends its modal loop, so a missing button gives a failed test
        // instead of one that hangs.
        rejectWindow(window);
    };
}

// The save options accepted with the file type of that name.
ModalScript::Step saveOptions(const char* type = "Jpeg Image")
{
    return [=](QWidget* window) {
        auto* options = qobject_cast<SaveSizeWindow*>(window);
        ASSERT_NE(options, nullptr);
        // The name must match an entry of the box exactly: on a box that isn't editable,
        // setCurrentText() leaves the selection alone when nothing matches.
        options->form.extensionBox->setCurrentText(type);
        options->accept();
    };
}

void clickTabClose(MainWindow& window)
{
    // The bar keeps its close buttons in the same order as its tabs, so the current index finds
    // the current tab's button.
    QTest::mouseClick(window.fTabBar->closeButtons[window.fTabBar->currentIndex], Qt::LeftButton);
}

} // namespace

TEST(MainWindowDocuments, ANewWindowHasOneEmptyDocument)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Tindralux Studio");
    // Documents and tabs are separate lists that must stay in step. Both counts are asserted
    // before the first tab is looked at.
    ASSERT_EQ(window->fDocuments.count, 1);
    ASSERT_EQ(window->fTabBar->tabs.count, 1);
    EXPECT_EQ(tabTitle(*window, 0), "Empty Tab");
    EXPECT_FALSE(window->fTabBar->tabs[0]->isVisible()) << "a lone document shows no tab";
    EXPECT_TRUE(window->fLoadMediaButton->isVisible());
}

TEST(MainWindowDocuments, TabIdsAreNeverReusedAndClosingSelectsTheTabBefore)
{
    auto window = openWindow();
    window->newDocumentTab();
    window->newDocumentTab();
    EXPECT_EQ(tabIds(*window), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(currentTabId(*window), 2) << "a new document becomes current";

    // The argument is an id. Closing 1 out of 0, 1, 2 selects its left neighbour, 0, although 2
    // was current before.
    window->documentTabWantsClosing(1);
    EXPECT_EQ(tabIds(*window), (std::vector<int>{0, 2}));
    EXPECT_EQ(currentTabId(*window), 0) << "closing the middle one selects the first";
    // The tab bar keeps its own current index, which has to agree with the window's current
    // document.
    EXPECT_EQ(window->fTabBar->tabs[window->fTabBar->currentIndex]->id, 0);

    // Two documents are left, with ids 0 and 2. An id taken from the count would be 2 again and
    // clash; the next one is 3, and the freed 1 isn't handed out either.
    window->newDocumentTab();
    EXPECT_EQ(tabIds(*window), (std::vector<int>{0, 2, 3}));

    window->documentTabWantsClosing(0);
    EXPECT_EQ(currentTabId(*window), 2) << "closing the first selects the new first";
    window->documentTabWantsClosing(7);
    EXPECT_EQ(tabIds(*window), (std::vector<int>{2, 3})) << "an unknown id removes nothing";
    EXPECT_EQ(currentTabId(*window), 3) << "but selects the last tab";

    // Closing 2 leaves 3 alone, so the second call is refused and the window keeps a document.
    window->documentTabWantsClosing(2);
    window->documentTabWantsClosing(3);
    EXPECT_EQ(tabIds(*window), (std::vector<int>{3})) << "a lone tab cannot close";
}

TEST(MainWindowDocuments, ATabsOwnCloseButtonClosesItsDocument)
{
    auto window = openWindow();
    window->newDocumentTab();
    const int index = window->fTabBar->currentIndex;
    TSPushButton* close = window->fTabBar->closeButtons[index];
    ASSERT_TRUE(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    // The count may drop after the click has returned, so events are run until it does, for at
    // most five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->fDocuments.count == 1; }, 5000));
    EXPECT_EQ(currentTabId(*window), 0);
}

TEST(MainWindowDocuments, ClosingADocumentMidRenderWaitsForItsWorkerAndFreesItsProfileFilter)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 400, 300));
    auto window = openWindow();
    window->newDocumentTab();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    ASSERT_TRUE(settleCurrent(*window));

    TrayWidget& tray = *window->currentDocument().fTray;
    int deleted = 0;
    // The document frees this filter when it closes, so the replacement must come from new, and
    // the filter it displaces has to be deleted here.
    delete tray.fDefaultColorProfile;
    tray.fDefaultColorProfile = new CountedFilter(&deleted);
    auto gate = std::make_shared<PassGate>();
    // Shut before the filter joins the tray, so that the render started by trayAdjusted() gets
    // stuck inside it. Waiting for one entry makes sure a worker is at work when the document
    // closes.
    gate->close();
    GateFilter filter(gate);
    tray.addFilter(&tray.fRootCompound, &filter, false, false);
    emit tray.trayAdjusted();
    ASSERT_TRUE(gate->waitEntered(1));

    // Closing blocks this thread until the worker is done, and the worker waits for the gate, so
    // another thread has to open it; released from here after the call, the test would never end.
    // The 50 milliseconds give the close time to begin while the gate is still shut. The thread
    // holds its own share of the gate.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->release();
    });
    // The document and its tray go here, so the tray reference above must not be used from this
    // line on.
    window->documentTabWantsClosing(currentTabId(*window));
    opener.join();
    EXPECT_EQ(window->fDocuments.count, 1);
    EXPECT_GE(deleted, 1) << "the closed document's default profile filter";
}

TEST(MainWindowDocuments, TheWindowGoesOnlyAfterTheWorkersOfAllItsDocuments)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 400, 300));
    auto window = openWindow();
    auto gate = std::make_shared<PassGate>();
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            window->newDocumentTab();
        ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
        ASSERT_TRUE(settleCurrent(*window));
    }
    // Shut only now, after both photos have loaded and settled, so that the renders held back are
    // the ones started below.
    gate->close();
    GateFilter filter(gate);
    for (DocumentTab& document : window->fDocuments)
        document.fTray->addFilter(&document.fTray->fRootCompound, &filter, false, false);
    for (int i = 0; i < 2; ++i) {
        // The bar's selection and the window's current document are set separately. Both are
        // switched, so that trayAdjusted() comes from the tray of the document meant.
        window->fTabBar->selectTab(window->fDocuments[i].fTabId);
        window->documentTabChosen(window->fDocuments[i].fTabId);
        emit window->currentDocument().fTray->trayAdjusted();
    }
    // Two entries mean that the renders of both documents are under way before the window goes.
    ASSERT_TRUE(gate->waitEntered(2));

    // This must return with the gate still shut, because the thread that opens it is started
    // afterwards.
    window->close();
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->release();
    });
    // The destructor has to wait for both workers; if it returned earlier, they would go on
    // rendering for documents already destroyed.
    window.reset();
    opener.join();
    EXPECT_GE(gate->enteredCount(), 2);
}

TEST(MainWindowDocuments, ClosingAnEditedDocumentAsksSaveDontSaveOrCancel)
{
    using Answers = std::vector<std::pair<std::string, ModalScript::Step>>;
    // One way of closing a document, with the dialogs to expect and what is left afterwards.
    struct Case
    {
        const char* what;
        bool edit;
        bool savedAfterEdit; // Save As from the menu before closing
        bool byCloseMedia;   // "Close Media" instead of the tab's close button
        // Scripted replies, matched to dialogs by window title.
        Answers answers;
        // The titles that must have appeared, in this order; empty means closing asks nothing.
        std::vector<std::string> asked;
        bool closes;
        // Whether closing itself leaves a file at the target path.
        bool written;
    };
    const std::string saved = "saved";
    const std::vector<std::string> question{"Unsaved Changes"};
    const std::vector<std::string> questionThenSave{"Unsaved Changes", "Choose Save Options", "Save File As"};
    // Only the question's own answers: a question where none belongs is cancelled, which
    // the test sees as a document kept.
    const Answers noQuestion{{"Unsaved Changes", rejectWindow}};
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 64, 48));
    // Has no extension: the window adds the one of the chosen type, so the checks look for the
    // name with .jpg.
    const std::string target = folder.file(saved);
    // Take the row where the file dialog is cancelled: the question, the options and the file
    // dialog all appear, but giving up at the last one must undo the close, so the document stays
    // and no file is written.
    const Case cases[] = {
        {"never changed", false, false, false, noQuestion, {}, true, false},
        {"saved since its last change", true, true, false, noQuestion, {}, true, false},
        {"Cancel", true, false, false, {{"Unsaved Changes", press("Cancel")}}, question, false, false},
        {"closing the question", true, false, false, {{"Unsaved Changes", rejectWindow}}, question, false, false},
        {"Don't Save", true, false, false, {{"Unsaved Changes", press("Don't Save")}}, question, true, false},
        {"Save", true, false, false,
         {{"Unsaved Changes", press("Save")}, {"Choose Save Options", saveOptions()}, {"Save File As", chooseFile(target)}},
         questionThenSave, true, true},
        {"Save, then the file dialog cancelled", true, false, false,
         {{"Unsaved Changes", press("Save")}, {"Choose Save Options", saveOptions()}, {"Save File As", rejectWindow}},
         questionThenSave, false, false},
        {"Close Media, Cancel", true, false, true, {{"Unsaved Changes", press("Cancel")}}, question, false, false},
        {"Close Media, Don't Save", true, false, true, {{"Unsaved Changes", press("Don't Save")}}, question, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = openWindow();
        ASSERT_TRUE(window);
        // A lone tab can't be closed, so the photo goes into a second one; one document left then
        // means it closed, two that it was kept.
        window->newDocumentTab();
        ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
        if (c.edit)
            addTile(*window);
        if (c.savedAfterEdit) {
            AnswersByTitle saving({{"Choose Save Options", saveOptions()}, {"Save File As", chooseFile(target)}});
            window->fSaveAsAction->trigger();
            ASSERT_TRUE(saving.finished());
            // Removes what Save As wrote, so that a file found at the end of the round can only
            // come from closing.
            std::filesystem::remove(target + ".jpg");
        }
        const int tiles = window->currentDocument().fTray->fRootCompound.subFilters.count;

        AnswersByTitle answers(c.answers);
        if (c.byCloseMedia)
            trigger(*window, "Close Media");
        else
            clickTabClose(*window);
        // The tab's button closes once its click is handled.
        if (c.closes)
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->fDocuments.count == 1; }, 5000));
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return answers.titles.size() >= c.asked.size(); }, 5000));
        // Leaves time for a dialog too many, or a close that should not happen, to turn up before
        // the results are compared.
        QTest::qWait(20);
        EXPECT_EQ(answers.titles, c.asked);
        EXPECT_EQ(window->fDocuments.count, c.closes ? 1 : 2);
        if (!c.closes) {
            const DocumentTab& kept = window->currentDocument();
            EXPECT_EQ(std::string(kept.fPath.c_str()), photo) << "kept as it was";
            EXPECT_TRUE(kept.fDisplay->hasMedia());
            EXPECT_EQ(kept.fTray->fRootCompound.subFilters.count, tiles);
        }
        EXPECT_EQ(std::filesystem::exists(target + ".jpg"), c.written);
        // The rows share one target, so a file left here would make the next row look as if it had
        // written one.
        std::filesystem::remove(target + ".jpg");
    }
}

TEST(MainWindowDocuments, ClosingTheWindowAsksForEachEditedDocumentInItsOwnTab)
{
    testsupport::TempFolder folder;
    std::vector<std::string> photos;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        photos.push_back(folder.file(name));
        ASSERT_TRUE(writePicture(photos.back(), 64, 48));
    }
    auto window = openWindow();
    ASSERT_TRUE(window);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (i > 0)
            window->newDocumentTab();
        ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photos[i])));
        if (i != 1)
            addTile(*window); // a and c edited, b as loaded
    }
    std::vector<std::string> askedAbout; // the current document's file at each question
    std::vector<QString> texts;
    // Wraps a reply so that it first notes which document is current and what the dialog says.
    // That shows whether the window moved to the document's tab before asking about it. The reply
    // is captured by value, because the parameter is gone when the wrapper runs; the rest is
    // captured by reference and must outlive it.
    const auto asked = [&](ModalScript::Step then) {
        return [&, then](QWidget* dialog) {
            askedAbout.push_back(std::filesystem::path(window->currentDocument().fPath.c_str()).filename().string());
            texts.push_back(static_cast<DialogWindow*>(dialog)->form.dialogText->text());
            then(dialog);
        };
    };

    {
        SCOPED_TRACE("Cancel at the first");
        AnswersByTitle answers({{"Unsaved Changes", asked(press("Cancel"))}});
        // close() returns false when the window refuses, so Cancel at the first question also
        // spares c.png its own.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(askedAbout, (std::vector<std::string>{"a.png"}));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].toStdString(),
                  "Do you want to save the changes you made to a.png? Your changes will be lost if you don't save them.");
    }
    {
        SCOPED_TRACE("Don't Save, then Cancel at the second");
        askedAbout.clear();
        // Both replies carry the same title and are used up in the order listed: the first for
        // a.png, the second for c.png.
        AnswersByTitle answers(
            {{"Unsaved Changes", asked(press("Don't Save"))}, {"Unsaved Changes", asked(press("Cancel"))}});
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(askedAbout, (std::vector<std::string>{"a.png", "c.png"})) << "b is as loaded";
        // Don't Save for a.png takes effect only if the whole window closes. After the later
        // Cancel its document is still there, and still edited, which is why the next round asks
        // about it again.
        EXPECT_EQ(window->fDocuments.count, 3);
    }
    {
        SCOPED_TRACE("Don't Save, then Save");
        askedAbout.clear();
        const std::string target = folder.file("c-saved");
        AnswersByTitle answers({{"Unsaved Changes", asked(press("Don't Save"))},
                                {"Unsaved Changes", asked(press("Save"))},
                                {"Choose Save Options", saveOptions()},
                                {"Save File As", chooseFile(target)}});
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(askedAbout, (std::vector<std::string>{"a.png", "c.png"}));
        EXPECT_TRUE(std::filesystem::exists(target + ".jpg"));
    }
}

TEST(MainWindowDocuments, AClipSavedOnTheWayOutIsWrittenBeforeTheWindowCloses)
{
    testsupport::TempFolder folder;
    TestClipSettings clip;
    clip.path = folder.file("clip.mp4");
    clip.frames = 5;
    ASSERT_TRUE(writeTestClip(clip));
    auto window = openWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(clip.path)));
    addTile(*window);

    const std::string target = folder.file("out");
    AnswersByTitle answers({{"Unsaved Changes", press("Save")},
                            {"Choose Save Options", saveOptions("h.264 (mp4)")},
                            {"Save File As", chooseFile(target)}});
    // The result isn't checked, since the window may stay open until the video is written. The
    // wait below runs the events that let the render finish and the window go.
    window->close();
    EXPECT_TRUE(answers.finished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 60000)) << "closes once the video is written";
    EXPECT_FALSE(window->fRenderQueue.isBusy());
    EXPECT_EQ(window->fRenderQueue.errorFlag, 0);
    VideoLoaderMulti written;
    ASSERT_TRUE(written.open(GrowString((target + ".mp4").c_str())));
    // One frame for each of the source's five: closing didn't cut the file short.
    EXPECT_EQ(written.frameCount(), 5);
}

TEST(MainWindowDocuments, InPlugInModeTheHostTakesTheEditWithoutAQuestion)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 64, 48));
    MainWindow window(nullptr, QString(), true);
    window.show();
    ASSERT_TRUE(window.openMediaFile(QString::fromStdString(photo)));
    addTile(window);
    // A question would be turned away and its title recorded, so an empty list proves that none
    // came up.
    AnswersByTitle answers({{"Unsaved Changes", rejectWindow}});
    // Whatever closing prints is captured and dropped, to keep it out of the test's own output.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(window.close());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(answers.titles.empty());
}

TEST(MainWindowDocuments, ALoadedClipNamesTheWindowAndItsTab)
{
    testsupport::TempFolder folder;
    TestClipSettings clip;
    clip.path = folder.file("a.mov");
    ASSERT_TRUE(writeTestClip(clip));
    auto window = openWindow();
    window->newDocumentTab();
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(clip.path)));
    EXPECT_EQ(window->windowTitle(), "Tindralux Studio - a.mov");
    // The tab and the window title show the file's name without its folder, and the first tab
    // keeps its own title.
    EXPECT_EQ(tabTitle(*window, 1), "a.mov");
    EXPECT_EQ(tabTitle(*window, 0), "Empty Tab");
}

TEST(MainWindowStartup, TheNoticeComesBackUntilItIsAccepted)
{
    XmlPreferences& preferences = appPreferences();
    // The preferences are shared by the whole program, so the test sets the starting value itself
    // instead of relying on what an earlier run left.
    preferences.setInt("VersionNewFeaturesPopup", 0, false);
    auto window = std::make_unique<MainWindow>(nullptr, QString(), false);

    QString title;
    // Has to be set up before startupWindowClosed(), which doesn't return while the notice is
    // open.
    answerNextModal<DialogWindow>([&](DialogWindow* dialog) {
        title = dialog->windowTitle();
        dialog->reject();
    });
    window->startupWindowClosed(0);
    EXPECT_EQ(title, "New Features!");
    EXPECT_TRUE(window->isVisible());
    // The default of -1 tells a missing entry from the stored 0, which must be unchanged.
    EXPECT_EQ(preferences.getInt("VersionNewFeaturesPopup", -1), 0) << "\"Show Next Time\"";

    // Emptied, so that the second check can't pass on the title left from the first.
    title.clear();
    answerNextModal<DialogWindow>([&](DialogWindow* dialog) {
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->form.okButton->text(), "OK");
        EXPECT_EQ(dialog->form.cancelButton->text(), "Show Next Time");
        dialog->form.okButton->click();
    });
    window->startupWindowClosed(0);
    EXPECT_EQ(title, "New Features!");
    EXPECT_EQ(preferences.getInt("VersionNewFeaturesPopup", -1), 23);

    // Accepted: the next start shows nothing; a dialog would be turned away and counted.
    int unexpected = 0;
    // Fires inside a dialog's own event loop too, so an unexpected notice is dismissed and counted
    // instead of blocking the test. It is declared after the window, its parent, and so is
    // destroyed before it.
    QTimer guard(window.get());
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++unexpected;
            dialog->reject();
        }
    });
    guard.start(1);
    // Hidden first, so that being visible afterwards is the work of startupWindowClosed().
    window->hide();
    window->startupWindowClosed(0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(unexpected, 0);
}
