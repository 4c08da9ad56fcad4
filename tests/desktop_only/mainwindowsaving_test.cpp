#include "mainwindow.h"

#include "dialogwindow.h"
#include "mainwindowtesting.h"
#include "savesizewindow.h"
#include "traywidget.h"
#include "widgettesting.h"

#include "filters/utility/imagemodcolorprofile.h"
#include "tessavoy_std_core/media/testclipwriter.h"
#include "tessavoy_std_core/testsupport.h"
#include "utilities/xmlpreferences.h"

#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// What the options dialog offered.
struct OfferedOptions
{
    QString type;
    bool typeEnabled = true;
};

// Accepts the options dialog, recording it, then hands the next dialog to then.
template <typename Next>
void acceptOptionsThen(OfferedOptions& offered, std::function<void(Next*)> then)
{
    answerNextModal<SaveSizeWindow>([&offered, then](SaveSizeWindow* dialog) {
        offered.type = dialog->form.extensionBox->currentText();
        offered.typeEnabled = dialog->form.extensionBox->isEnabled();
        answerNextModal<Next>(then);
        dialog->accept();
    });
}

std::unique_ptr<MainWindow> windowWith(const std::string& photo)
{
    auto window = openWindow();
    if (window && !window->openMediaFile(QString::fromStdString(photo)))
        return nullptr;
    return window;
}

} // namespace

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
    Qt::TextFormat format = Qt::AutoText;
    acceptOptionsThen<DialogWindow>(offered, [&](DialogWindow* dialog) {
        title = dialog->windowTitle();
        text = dialog->form.dialogText->text();
        format = dialog->form.dialogText->textFormat();
        dialog->reject();
    });
    window->saveMedia(false, false);
    EXPECT_EQ(offered.type, "Tiff Image");
    EXPECT_FALSE(offered.typeEnabled) << "the original's format is fixed";
    EXPECT_EQ(title, "Confirm Overwrite");
    EXPECT_EQ(text.toStdString(), "You have chosen to save over your original file (" + photo
                                      + "). Do you want to continue and overwrite your original file?");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(testsupport::readFile(photo), before) << "cancelled: nothing written";
}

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
    const std::string target = folder.file("missing/out.jpg");
    ShownDialog shown;
    acceptOptionsThen<QFileDialog>(offered, [&](QFileDialog* dialog) {
        acceptNextDialog(shown);
        dialog->selectFile(QString::fromStdString(target));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window->saveMedia(false, true);
    EXPECT_EQ(shown.title, "Processing Error");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(MainWindowSaving, NothingLoadedNothingSaved)
{
    auto window = openWindow();
    ShownDialog shown;
    acceptNextDialog(shown);
    window->saveMedia(false, true);
    EXPECT_EQ(shown.title, "No File Loaded");
    EXPECT_EQ(shown.text, "No file loaded to save.");
}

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
            acceptNextDialog(refusal);
            dialog->accept();
        });
        window->saveMedia(false, false);
        EXPECT_EQ(warning.title, "Color Profile Warning") << "the warning comes first";
        EXPECT_EQ(refusal.title, "Can't Save Over Video");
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

TEST(MainWindowSaving, SaveOverOriginalOfASixteenBitTiffKeepsSixteenBits)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("deep.tif");
    QImage deep(40, 30, QImage::Format_RGBA64);
    deep.fill(QColor(90, 120, 150));
    ASSERT_TRUE(deep.save(QString::fromStdString(photo)));
    auto window = windowWith(photo);
    ASSERT_TRUE(window);
    ASSERT_GT(window->currentDocument().fDisplay->bitDepth(), 8);

    OfferedOptions offered;
    acceptOptionsThen<DialogWindow>(offered, [](DialogWindow* dialog) { dialog->reject(); });
    window->saveMedia(false, false);
    EXPECT_EQ(offered.type, "Tiff-16 Image");
}
