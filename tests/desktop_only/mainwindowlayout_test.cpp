/*
 * Pins down where the main window puts its panel, tray, display panes, dividers and buttons, in
 * exact pixels. Each test opens a window of a known size, changes the view through the window's
 * own methods and compares widget geometry with numbers worked out by hand. Where geometry can't
 * tell whether something is really seen, as with the frame and the start button, the test looks at
 * pixels of a grabbed image.
 */
#include "mainwindow.h"

#include "mainwindowtesting.h"
#include "qtwidgetdivider.h"
#include "tstoolpanel.h"
#include "tspushbutton.h"
#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <gtest/gtest.h>

TEST(MainWindowLayout, APhotoInA1200By800Window)
{
    testsupport::TempFolder folder;
    const std::string photo = folder.file("photo.png");
    ASSERT_TRUE(writePicture(photo, 400, 300));
    auto window = openWindow(1200, 800);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->openMediaFile(QString::fromStdString(photo)));
    // The menu's height depends on the platform and its font, so vertical positions are written
    // relative to it.
    const int M = menuHeight(*window);
    EXPECT_GT(M, 0);

    // The panel takes the right 224 pixels, which leaves 976. The tray is inset by 5 on each side
    // (966 wide), the display area by 6 (964 wide).
    EXPECT_EQ(window->fToolPanel->geometry(), QRect(976, M, 224, 800 - M));
    EXPECT_EQ(window->fTrayArea->geometry(), QRect(5, 704, 966, 96));
    // Starts 34 below the menu and ends at 698, 6 above the tray at 704. These 34 and 6 are the 40
    // subtracted in the height sums of the other tests.
    EXPECT_EQ(window->fDisplayArea->geometry(), QRect(6, M + 34, 964, 664 - M));
    EXPECT_EQ(window->currentDocument().fDisplay->geometry(), QRect(2, 2, 960, 660 - M));
    EXPECT_EQ(window->currentDocument().fTray->geometry(), QRect(0, 0, 966, 96));
    EXPECT_TRUE(window->fHighlightFrame->isVisible());
    EXPECT_EQ(window->fHighlightFrame->geometry(), QRect(0, 0, 964, 664 - M));
    EXPECT_FALSE(window->fLoadMediaButton->isVisible()) << "the start button only shows over an empty display";

    // The buttons below the tray, from x = 11 at y = H - 32 + 6.
    EXPECT_EQ(window->fHideTrayButton->pos(), QPoint(11, 774));
    EXPECT_EQ(window->fPreviousPresetButton->pos(), QPoint(37, 774));
    EXPECT_EQ(window->fNextPresetButton->pos(), QPoint(63, 774));
    EXPECT_EQ(window->fToggleOriginalButton->pos(), QPoint(89, 774));
    EXPECT_EQ(window->fDeleteTilesButton->pos(), QPoint(115, 774));
    EXPECT_EQ(window->fHidePanelButton->pos(), QPoint(1174, M + 11));
}

TEST(MainWindowLayout, SplitVerticalStacksThePanes)
{
    auto probe = openWindow(1200, 800);
    const int M = menuHeight(*probe);
    // This window served to measure the menu, which has to be known before the height of the next
    // one can be chosen.
    probe.reset();
    // A display area 600 high: H - 96 - M - 40.
    auto window = openWindow(1200, 736 + M);
    window->newDocumentTab();
    window->newDocumentTab();
    window->setViewMode(1);
    ASSERT_EQ(window->fDisplayArea->height(), 600);
    const int w = window->fDisplayArea->width();
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        // 600 less 2 at both ends and two gaps of 4 leaves 588, so 196 for each pane; the panes
        // start at 2, 202 and 402.
        EXPECT_EQ(window->fDocuments[j].fDisplay->geometry(), QRect(2, 2 + 200 * j, w - 4, 196));
        EXPECT_TRUE(window->fDocuments[j].fDisplay->isVisible());
    }
    // A divider belongs to the pane after it, so the first document has none to show.
    EXPECT_FALSE(window->fDocuments[0].fDivider->isVisible());
    EXPECT_EQ(window->fDocuments[1].fDivider->geometry(), QRect(2, 199, w - 4, 6));
    EXPECT_EQ(window->fDocuments[2].fDivider->geometry(), QRect(2, 399, w - 4, 6));
    EXPECT_TRUE(window->fSplitVerticalButton->isVisible());
    EXPECT_TRUE(window->fSplitVerticalButton->isChecked());
    EXPECT_FALSE(window->fLoadMediaButton->isVisible()) << "no start button in split view";

    // Side by side: the same with the axes exchanged, the last pane taking the rest.
    window->setViewMode(2);
    // With w = 964 this is 952, and 952 / 3 = 317 leaves one pixel over. The second pane starts at
    // 323, the third at 644, and the third is 318 wide so that it ends at w - 2.
    const int avail = w - 12;
    EXPECT_EQ(window->fDocuments[1].fDisplay->geometry(), QRect(2 + avail / 3 + 4, 2, avail / 3, 596));
    EXPECT_EQ(window->fDocuments[2].fDisplay->x() + window->fDocuments[2].fDisplay->width(), w - 2);

    // A dragged divider's shares hold until documents come or go.
    window->setViewMode(1);
    // Moves the border down by 50, so the first pane grows from 196 to 246.
    window->fDocuments[1].fDivider->adjustBy(QPoint(0, 50));
    EXPECT_EQ(window->fSplitProportions.count, 3);
    window->updateLayout();
    // The shares count from the 588 pixels the three panes share.
    EXPECT_EQ(window->fDocuments[0].fDisplay->height(), static_cast<int>(588.0f * (246.0f / 588.0f)));
    window->newDocumentTab();
    EXPECT_EQ(window->fSplitProportions.count, 0);
    // Four equal panes again: two margins of 2 and three gaps of 4 make the 16.
    EXPECT_EQ(window->fDocuments[0].fDisplay->height(), (600 - 16) / 4);
}

// In split view the current pane stands out: its frame differs from the window's grey
// around it and from the pane inside it as plainly as a control's edge must (3:1).
TEST(MainWindowLayout, TheCurrentPaneOfASplitViewIsFramedVisibly)
{
    const ProgramPalette look;
    auto window = openWindow(1200, 800);
    window->newDocumentTab();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        window->setViewMode(mode);
        // Frame and display are both mapped to window coordinates, so that they can be compared
        // with each other and used on the grabbed image.
        const QRect frame(window->fHighlightFrame->mapTo(window.get(), QPoint(0, 0)),
            window->fHighlightFrame->size());
        // The frame is 2 pixels thick on each side, with the pane exactly inside it.
        EXPECT_EQ(frame.adjusted(2, 2, -2, -2),
            QRect(window->currentDocument().fDisplay->mapTo(window.get(), QPoint(0, 0)),
                window->currentDocument().fDisplay->size()));
        const QImage shot = grabImage(*window);
        const int y = frame.center().y();
        const QRgb edge = shot.pixel(frame.left(), y);
        EXPECT_GE(contrastRatio(edge, shot.pixel(frame.left() - 1, y)), 3.0) << "against the window";
        // The frame covers the columns left and left + 1 and the pane begins at left + 2, so left
        // + 3 is safely within the pane.
        EXPECT_GE(contrastRatio(edge, shot.pixel(frame.left() + 3, y)), 3.0) << "against the pane";
    }
}

// The progress line under the tray shows wholly inside the window at every size the
// window can take, with the tray and the panel shown or hidden; where its room is too
// narrow it loses its start, never its lower half.
TEST(MainWindowLayout, TheProgressTextLiesInsideTheWindow)
{
    const QString progress = "File 2 of 3: clip.mp4, 20% done, 00:05 left";
    auto window = openWindow(1200, 800);
    window->fProcessingInfoLabel->show();
    window->showProcessingText(progress);
    const QSize sizes[] = {{600, 400}, {950, 650}, {1200, 800}, {1600, 1000}, {3000, 1800}};
    for (const QSize& size : sizes) {
        for (bool trayShown : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                         (trayShown ? " with the tray" : " without the tray"));
            window->fTrayShown = trayShown;
            window->resize(size);
            QCoreApplication::processEvents();
            // resize() stops at a window's minimum size, so this makes sure the small sizes are
            // really reached.
            ASSERT_EQ(window->size(), size);
            const QLabel& label = *window->fProcessingInfoLabel;
            const QFontMetrics metrics = label.fontMetrics();
            const int textWidth = metrics.horizontalAdvance(label.text());
            // Aligned right and centred vertically in the label.
            const QRect text(label.geometry().right() + 1 - textWidth,
                label.y() + (label.height() - metrics.height()) / 2, textWidth, metrics.height());
            EXPECT_TRUE(window->rect().contains(text)) << text.y() << " + " << text.height();
            EXPECT_GE(text.left(), label.x()) << "no cut at the left";
            EXPECT_LE(text.right(), window->fCancelProcessingButton->x()) << "clear of the cancel button";
            if (size.width() >= 950)
                EXPECT_EQ(label.text(), progress) << "room for the whole line";
            else
                EXPECT_TRUE(label.text().endsWith("00:05 left")) << label.text().toStdString();
        }
    }
}

TEST(MainWindowLayout, CyclingAndTogglingTheTrayAndThePanel)
{
    auto window = openWindow(1200, 800);
    const auto shown = [&] {
        return std::pair<bool, bool>(window->fTrayArea->isVisible(), window->fToolPanel->isVisible());
    };
    ASSERT_EQ(shown(), std::make_pair(true, true));
    // Pairs of tray and panel. Starting with both shown, four steps pass through each combination
    // and come back to the start.
    const std::pair<bool, bool> cycle[] = {{true, false}, {false, false}, {false, true}, {true, true}};
    for (const auto& expected : cycle) {
        window->cycleInterfaceVisibility();
        EXPECT_EQ(shown(), expected);
    }
    EXPECT_EQ(window->fDisplayArea->width(), 1200 - 224 - 12);

    window->hidePanelButtonPressed();
    EXPECT_EQ(shown(), std::make_pair(true, false));
    EXPECT_TRUE(window->fHidePanelButton->isChecked());
    EXPECT_EQ(window->fDisplayArea->width(), 1200 - 12);
    window->hideTrayButtonPressed();
    EXPECT_EQ(shown(), std::make_pair(false, false));
    // With the tray hidden, 24 pixels are kept below the display area instead of 96.
    EXPECT_EQ(window->fDisplayArea->height(), 800 - 24 - menuHeight(*window) - 40);

    // From both hidden this shows both, and the next call hides both again; neither call leaves
    // just one of them showing.
    window->toggleInterfaceVisibility();
    EXPECT_EQ(shown(), std::make_pair(true, true));
    window->toggleInterfaceVisibility();
    EXPECT_EQ(shown(), std::make_pair(false, false));
}

TEST(MainWindowLayout, AnEmptyDisplayShowsTheStartButtonInItsMiddle)
{
    auto window = openWindow(1200, 800);
    QWidget& area = *window->fDisplayArea;
    const QRect display = window->currentDocument().fDisplay->geometry();
    const QImage shot = grabImage(area).copy(display);
    // Everything the grab shows over the empty display's flat background is the button.
    QImage background(shot.size(), shot.format());
    // The corner pixel stands for the background, as the button sits in the middle and doesn't
    // reach the corner.
    background.fill(shot.pixel(0, 0));
    // The cut-out image counts from the display's corner, so the result is moved back into the
    // area's coordinates.
    const QRect drawn = differingPixels(shot, background).translated(display.topLeft());
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(window->fLoadMediaButton->size(), QSize(200, 130));
    // One pixel of play, because centres and halves are rounded to whole pixels.
    EXPECT_LE(std::abs(drawn.center().x() - area.width() / 2), 1);
    EXPECT_LE(std::abs(drawn.center().y() - area.height() / 2), 1);
    EXPECT_TRUE(window->fLoadMediaButton->geometry().contains(drawn));
    EXPECT_GT(drawn.width(), 150) << "the picture, not a speck";
}
