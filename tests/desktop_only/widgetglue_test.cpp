/*
 * Checks the functions that put up file dialogs, open folders in the desktop shell and list
 * directories. A dialog call blocks until the dialog closes, so each test arranges the answer
 * beforehand with answerNextModal. Shell calls end at a recorder registered as the handler of
 * "file" URLs, so no real file manager starts and the URL can be examined. The listing test works
 * on real files in a temporary folder.
 */
#include "widgetglue.h"

#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

TEST(WidgetGlueTest, FileDialogsFilterByTheFileTypes)
{
    QStringList filters;
    answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        EXPECT_TRUE(dialog->isModal());
        dialog->reject();
    });
    EXPECT_EQ(chooseOpenFileName(nullptr, "Open", "", {"png jpg", "tif"}), "");
    EXPECT_EQ(filters, QStringList{"File Types ( *.png *.jpg *.tif)"});

    // No types still give a pair of brackets. Entries are split at any white space, so the tab,
    // line break and spaces leave three clean patterns.
    EXPECT_EQ(fileTypesFilter({}), "File Types ()");
    EXPECT_EQ(fileTypesFilter({"png", "\tjpg\n jpeg "}), "File Types ( *.png *.jpg *.jpeg)");
}

TEST(WidgetGlueTest, SavingWithAnExtensionAddsItOnlyWhenMissing)
{
    testsupport::TempFolder folder;
    struct Case
    {
        const char* typed;
        const char* chosen;
    };
    // The extension is compared without regard to case, and a different one is kept: "a.jpg"
    // becomes "a.jpg.png".
    const Case cases[] = {{"picture", "picture.png"}, {"PICTURE.PNG", "PICTURE.PNG"}, {"a.jpg", "a.jpg.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answerNextModal<QFileDialog>([&](QFileDialog* dialog) {
            dialog->selectFile(QString::fromStdString(folder.file(c.typed)));
            // QFileDialog keeps accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_EQ(chooseSaveFileNameWithExtension(nullptr, "Save", folder.path.string(), "png"), folder.file(c.chosen));
    }
    answerNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A cancelled dialog gives an empty name, not a bare ".png".
    EXPECT_EQ(chooseSaveFileNameWithExtension(nullptr, "Save", folder.path.string(), "png"), "");
}

TEST(WidgetGlueTest, OpenFilePathPrintsItsFilter)
{
    answerNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // Capturing must begin before the call, since the filter is printed during it.
    testing::internal::CaptureStdout();
    GrowArray<GrowString> types;
    types.append("tlf");
    const GrowString chosen = chooseOpenFilePath(nullptr, "Load", "", types);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "extensions string is File Types ( *.tlf)\n");
    EXPECT_EQ(chosen.length(), 0);
}

} // namespace

// Receives what the desktop shell would open.
class ShellRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Qt finds the handler by its name, "open", so it must stay a slot with that name taking a
    // QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

TEST(WidgetGlueTest, OpenFolderInShellOpensTheFolderAsALocalFile)
{
    ShellRecorder shell;
    QDesktopServices::setUrlHandler("file", &shell, "open");
    struct Case
    {
        const char* path;
        const char* folder;
    };
    // In a URL '#' would start a fragment, '?' a query and '%' an escape. The folder must survive
    // all three, which shows that the path is encoded and not parsed as URL text.
    const Case cases[] = {{"/p/q", "/p/q/"}, {"/p/#1/c.jpg", "/p/#1/"}, {"/p/50%?/c.jpg", "/p/50%?/"}};
    for (const Case& c : cases) {
        shell.opened.clear();
        openFolderInShell(c.path);
        ASSERT_EQ(shell.opened.size(), 1) << c.path;
        EXPECT_EQ(shell.opened[0].toLocalFile().toStdString(), c.folder);
        EXPECT_FALSE(shell.opened[0].hasFragment());
        EXPECT_FALSE(shell.opened[0].hasQuery());
    }
    QDesktopServices::unsetUrlHandler("file");
}

TEST(WidgetGlueTest, RevealWithoutAFileManagerOpensTheFolder)
{
    // No session bus to ask (the test runs in a process of its own).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tindralux-test-bus");
    ShellRecorder shell;
    QDesktopServices::setUrlHandler("file", &shell, "open");
    // With the bus out of reach the call falls back to opening the folder, which is why the URL
    // handler sees it.
    revealInFileManager("/p/#1/a b.jpg");
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0].toLocalFile().toStdString(), "/p/#1/");
    QDesktopServices::unsetUrlHandler("file");
}

TEST(WidgetGlueTest, ListingGivesFullSlashedPathsInNameOrder)
{
    testsupport::TempFolder folder;
    const std::filesystem::path sub = folder.path / "d" / "sub";
    std::filesystem::create_directories(sub / "c folder");
    for (const char* name : {"b.txt", "A.txt", ".hidden"})
        testsupport::writeFile(sub / name, "x");
    const TSString root = folder.path.string();
    // The hidden file is left out, and the folder is sorted among the files by name.
    const std::vector<TSString> expected = {root + "/d/sub/A.txt", root + "/d/sub/b.txt", root + "/d/sub/c folder"};
    // A backslash in the argument comes back as a slash, and a trailing slash is not doubled.
    EXPECT_EQ(qtListDirectory(root + "/d\\sub"), expected);
    EXPECT_EQ(qtListDirectory(root + "/d/sub/"), expected);
    EXPECT_TRUE(qtListDirectory(root + "/missing").empty());
}

} // namespace

#include "widgetglue_test.moc"
