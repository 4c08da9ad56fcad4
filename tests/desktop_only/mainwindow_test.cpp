#include "mainwindow.h"

#include "dialogwindow.h"
#include "mainwindowtesting.h"
#include "tstabbar.h"
#include "tstabbutton.h"
#include "tspushbutton.h"
#include "widgettesting.h"

#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/xmlpreferences.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <thread>

namespace {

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

QString tabTitle(MainWindow& window, int index)
{
    return QString::fromUtf8(window.fTabBar->tabs[index]->label.c_str());
}

// Counts its own deletions, standing in for the default colour-profile filter.
struct CountedFilter : ImageMod
{
    explicit CountedFilter(int* deleted) : ImageMod(GrowString("Counted"), GrowString("Counted")), fDeleted(deleted) { }
    ~CountedFilter() override { ++*fDeleted; }
    ImageMod* clone() const override { return new CountedFilter(fDeleted); }
    int* fDeleted;
};

} // namespace

TEST(MainWindowDocuments, ANewWindowHasOneEmptyDocument)
{
    auto window = openWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Tindralux Studio");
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

    window->documentTabWantsClosing(1);
    EXPECT_EQ(tabIds(*window), (std::vector<int>{0, 2}));
    EXPECT_EQ(currentTabId(*window), 0) << "closing the middle one selects the first";
    EXPECT_EQ(window->fTabBar->tabs[window->fTabBar->currentIndex]->id, 0);

    window->newDocumentTab();
    EXPECT_EQ(tabIds(*window), (std::vector<int>{0, 2, 3}));

    window->documentTabWantsClosing(0);
    EXPECT_EQ(currentTabId(*window), 2) << "closing the first selects the new first";
    window->documentTabWantsClosing(7);
    EXPECT_EQ(tabIds(*window), (std::vector<int>{2, 3})) << "an unknown id removes nothing";
    EXPECT_EQ(currentTabId(*window), 3) << "but selects the last tab";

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
    delete tray.fDefaultColorProfile;
    tray.fDefaultColorProfile = new CountedFilter(&deleted);
    auto gate = std::make_shared<PassGate>();
    gate->close();
    GateFilter filter(gate);
    tray.addFilter(&tray.fRootCompound, &filter, false, false);
    emit tray.trayAdjusted();
    ASSERT_TRUE(gate->waitEntered(1));

    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->release();
    });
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
    gate->close();
    GateFilter filter(gate);
    for (DocumentTab& document : window->fDocuments)
        document.fTray->addFilter(&document.fTray->fRootCompound, &filter, false, false);
    for (int i = 0; i < 2; ++i) {
        window->fTabBar->selectTab(window->fDocuments[i].fTabId);
        window->documentTabChosen(window->fDocuments[i].fTabId);
        emit window->currentDocument().fTray->trayAdjusted();
    }
    ASSERT_TRUE(gate->waitEntered(2));

    window->close();
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->release();
    });
    window.reset();
    opener.join();
    EXPECT_GE(gate->enteredCount(), 2);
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
    EXPECT_EQ(tabTitle(*window, 1), "a.mov");
    EXPECT_EQ(tabTitle(*window, 0), "Empty Tab");
}

TEST(MainWindowStartup, TheNoticeComesBackUntilItIsAccepted)
{
    XmlPreferences& preferences = appPreferences();
    preferences.setInt("VersionNewFeaturesPopup", 0, false);
    auto window = std::make_unique<MainWindow>(nullptr, QString(), false);

    QString title;
    answerNextModal<DialogWindow>([&](DialogWindow* dialog) {
        title = dialog->windowTitle();
        dialog->reject();
    });
    window->startupWindowClosed(0);
    EXPECT_EQ(title, "New Features!");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(preferences.getInt("VersionNewFeaturesPopup", -1), 0) << "\"Show Next Time\"";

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
    QTimer guard(window.get());
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++unexpected;
            dialog->reject();
        }
    });
    guard.start(1);
    window->hide();
    window->startupWindowClosed(0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(unexpected, 0);
}
