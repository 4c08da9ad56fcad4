/*
 * Drives small widgets with synthetic mouse and key events and checks the geometry, text and
 * signals that result. Two fixtures hold a movable sub-window and a pair of panes with a divider,
 * each with a drag helper that turns offsets into presses and moves. The tray button and the video
 * window are built directly in their tests. The last test also renders a short clip and plays it,
 * so it depends on a working media backend and a running event loop.
 */
#include "qtwidgetdivider.h"
#include "tspushbutton.h"
#include "tssubwindow.h"
#include "tstraybutton.h"
#include "videowidget.h"

#include "media/tsmediasaver.h"
#include "utilities/intimage.h"

#include "widgettesting.h"

#include "tessavoy_std_core/testsupport.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QTest>
#include <QUrl>
#include <QVideoWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A sub-window of 200 × 150 at (50, 50) in a 500 × 400 parent.
struct SubWindow
{
    SubWindow()
    {
        parent.resize(500, 400);
        window = new TSSubWindow(&parent, "Histogram");
        window->setGeometry(50, 50, 200, 150);
        parent.show(); // resizes arrive as events
    }

    // Presses at a point of the window and drags the pointer by the offsets in turn.
    void drag(QPoint press, std::initializer_list<QPoint> moves)
    {
        // The pointer is tracked in the parent's coordinates, because the window may move under it
        // during the drag. Each move is mapped back to the window's position at that moment;
        // adding offsets in window coordinates would count the movement twice.
        QPoint pointer = window->mapToParent(press);
        sendMouse(window, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        for (QPoint by : moves) {
            pointer += by;
            moveMouse(window, window->mapFromParent(pointer), Qt::LeftButton);
        }
        sendMouse(window, QEvent::MouseButtonRelease, window->mapFromParent(pointer), Qt::LeftButton);
    }

    QWidget parent;
    // Owned by the parent through Qt, so it is not deleted here.
    TSSubWindow* window;
};

TEST(TSSubWindow, ContentFillsTheWindowInsideItsMargins)
{
    QWidget parent;
    TSSubWindow untitled(&parent, "");
    EXPECT_EQ(untitled.titleLabel, nullptr);
    EXPECT_EQ(untitled.size(), QSize(300, 200));
    untitled.content = new QWidget(&untitled);
    untitled.resize(240, 160);
    // Called by hand because the window is not shown, and Qt holds back resize events for hidden
    // widgets.
    untitled.layoutContents();
    // A margin of 10 on every side leaves 240 - 20 by 160 - 20.
    EXPECT_EQ(untitled.content->geometry(), QRect(10, 10, 220, 140));
    EXPECT_EQ(untitled.background->geometry(), QRect(0, 0, 240, 160));
    EXPECT_EQ(untitled.closeButton->geometry(), QRect(5, 5, 18, 18));

    TSSubWindow titled(&parent, "Pixel Inspector");
    titled.content = new QWidget(&titled);
    titled.layoutContents();
    EXPECT_EQ(titled.titleLabel->text(), "Pixel Inspector");
    EXPECT_EQ(titled.titleLabel->geometry(), QRect(10, 10, 280, 18));
    // The title is 18 high below the top margin, so the content starts at 28 and has 200 - 28 - 10
    // = 162 left.
    EXPECT_EQ(titled.content->geometry(), QRect(10, 28, 280, 162));
}

TEST(TSSubWindow, DraggingStaysInsideTheParent)
{
    SubWindow s;
    s.drag(QPoint(100, 60), {QPoint(-30, -10)});
    EXPECT_EQ(s.window->pos(), QPoint(20, 40));
    // Each drag starts from where the previous one left the window, here (20, 40).
    s.drag(QPoint(100, 60), {QPoint(-500, -500)});
    EXPECT_EQ(s.window->pos(), QPoint(0, 0));
    s.drag(QPoint(100, 60), {QPoint(1000, 1000)});
    // The far limit stops one pixel short of the parent's edge: x is at most 299 and y at most
    // 249.
    EXPECT_EQ(s.window->pos(), QPoint(500 - 1 - 200, 400 - 1 - 150));
    EXPECT_EQ(s.window->size(), QSize(200, 150));
}

TEST(TSSubWindow, ResizingFromTheCornerKeepsTheMinimumAndTheParent)
{
    SubWindow s;
    SignalLog resized(s.window, &TSSubWindow::windowResized);
    // Pressing 5 pixels inside the bottom right corner resizes instead of moving. The later
    // presses follow the corner: (215, 155) for 220 x 160, then (95, 95) for 100 x 100.
    s.drag(QPoint(195, 145), {QPoint(20, 10)});
    EXPECT_EQ(s.window->size(), QSize(220, 160));
    EXPECT_EQ(s.window->pos(), QPoint(50, 50));
    s.drag(QPoint(215, 155), {QPoint(-500, -500)});
    EXPECT_EQ(s.window->size(), QSize(100, 100));
    s.drag(QPoint(95, 95), {QPoint(1000, 1000)});
    // The position stays at (50, 50), so the size can grow only to 449 x 349.
    EXPECT_EQ(s.window->size(), QSize(500 - 1 - 50, 400 - 1 - 50));
    // At least one signal for each of the three drags; the exact number is left open.
    EXPECT_GE(resized.count(), 3u);
    EXPECT_EQ(std::get<0>(resized.calls.back()), s.window);
}

TEST(TSSubWindow, CloseButtonHidesAndReports)
{
    SubWindow s;
    SignalLog closed(s.window, &TSSubWindow::closeButtonWasPressed);
    QTest::mouseClick(s.window->closeButton, Qt::LeftButton);
    // The window is hidden, not deleted, so its pointer can still be compared with the signal's
    // argument.
    EXPECT_FALSE(s.window->isVisible());
    ASSERT_EQ(closed.count(), 1u);
    EXPECT_EQ(std::get<0>(closed.calls[0]), s.window);
}

// Two panes 200 wide on either side of a bar at x 200, or above and below one at y 100.
struct Panes
{
    Panes()
    {
        parent.resize(600, 400);
        first = new QWidget(&parent);
        second = new QWidget(&parent);
        divider = new qtWidgetDivider(&parent);
    }
    void sideBySide(int minimumLeft, int minimumRight)
    {
        first->setGeometry(0, 0, 200, 300);
        // Starts at 206 because the bar is 6 wide.
        second->setGeometry(206, 0, 200, 300);
        divider->setGeometry(200, 0, 6, 300);
        divider->leftWidgets.append(first);
        divider->rightWidgets.append(second);
        divider->minimumLeftWidth = minimumLeft;
        divider->minimumRightWidth = minimumRight;
    }
    // Sends one press and one move without a release, so the panes must already be adjusted during
    // the drag.
    void drag(QPoint by)
    {
        sendMouse(divider, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
        moveMouse(divider, QPoint(3, 3) + by, Qt::LeftButton);
    }
    QWidget parent;
    QWidget* first;
    QWidget* second;
    qtWidgetDivider* divider;
};

TEST(qtWidgetDivider, DraggingResizesBothSidesWithinTheirMinimums)
{
    // The two widths always add up to 400. With a right minimum of 80, a drag of 150 would make
    // the left pane 350, so it stops at 320. In the last case the left pane goes to 300 and the
    // right one is left with 100, below its minimum of 150.
    struct Case
    {
        int minimumLeft, minimumRight, drag;
        int leftWidth; // the right pane takes the rest of 400
    } cases[] = {
        {0, 0, 30, 230},
        {0, 0, -50, 150},
        {0, 80, 150, 320},   // stops at the right minimum
        {50, 0, -180, 50},   // stops at the left minimum
        {300, 150, -10, 300}, // both cannot hold: the left one wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        Panes p;
        p.sideBySide(c.minimumLeft, c.minimumRight);
        SignalLog adjusted(p.divider, &qtWidgetDivider::widgetsAdjusted);
        // The vertical part of 17 must have no effect on a divider between side-by-side panes.
        p.drag(QPoint(c.drag, 17));
        EXPECT_EQ(p.first->geometry(), QRect(0, 0, c.leftWidth, 300));
        EXPECT_EQ(p.second->geometry(), QRect(c.leftWidth + 6, 0, 400 - c.leftWidth, 300));
        EXPECT_EQ(p.divider->pos(), QPoint(c.leftWidth, 0));
        ASSERT_EQ(adjusted.count(), 1u);
        EXPECT_EQ(std::get<0>(adjusted.calls[0]), p.divider);
    }

    Panes stacked;
    stacked.first->setGeometry(0, 0, 300, 100);
    stacked.second->setGeometry(0, 106, 300, 200);
    stacked.divider->setGeometry(0, 100, 300, 6);
    stacked.divider->topWidgets.append(stacked.first);
    stacked.divider->bottomWidgets.append(stacked.second);
    stacked.divider->minimumBottomHeight = 150;
    // Dragging by 80 would leave the lower pane 120 high. Its minimum of 150 out of the shared 300
    // stops the bar at y 150, and the sideways 40 is ignored.
    stacked.drag(QPoint(40, 80));
    EXPECT_EQ(stacked.first->geometry(), QRect(0, 0, 300, 150));
    EXPECT_EQ(stacked.second->geometry(), QRect(0, 156, 300, 150));
    EXPECT_EQ(stacked.divider->pos(), QPoint(0, 150));
}

TEST(qtWidgetDivider, WithoutWidgetsItDoesNotMove)
{
    Panes p;
    p.divider->move(200, 0);
    // With all four widget lists empty, a drag must neither move the bar nor send a signal.
    SignalLog adjusted(p.divider, &qtWidgetDivider::widgetsAdjusted);
    p.drag(QPoint(50, 50));
    EXPECT_EQ(p.divider->pos(), QPoint(200, 0));
    EXPECT_EQ(adjusted.count(), 0u);
    EXPECT_EQ(p.divider->cursor().shape(), Qt::SplitHCursor);
}

TEST(TSTrayButton, ShowsOneLineElidedToFit)
{
    QWidget parent;
    parent.show();
    TSTrayButton* button = new TSTrayButton(&parent);
    // The button must be visible for the later resize to reach it immediately as an event.
    button->show();
    EXPECT_EQ(button->size(), QSize(110, 54));
    button->setLabelText("Reset\nCurve");
    EXPECT_EQ(button->text(), "Reset Curve");
    EXPECT_EQ(button->label, "Reset Curve");
    button->setLabelText("Pick\tthe\r\nwhite point of the picture from the image");
    // U+2026 is the single-character ellipsis that Qt puts where it cuts the text.
    EXPECT_TRUE(button->text().endsWith(QChar(0x2026))) << button->text().toStdString();
    EXPECT_FALSE(button->text().contains('\t'));
    // 19 pixels of the button's width are kept free of text.
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), 110 - 19);
    button->resize(600, 54);
    // Widening brings back the full text, so the button must elide from its stored label and not
    // from what it last showed. The two spaces come from \r and \n, each replaced separately.
    EXPECT_EQ(button->text(), "Pick the  white point of the picture from the image");

    SignalLog pressed(button, &TSTrayButton::buttonPressed);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(pressed.count(), 1u);
    EXPECT_EQ(std::get<0>(pressed.calls[0]), button);
}

TEST(VideoWidget, SpaceAndEscapeCloseAndEmptyThePlaylist)
{
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
        VideoWidget window;
        EXPECT_FALSE(window.isVisible());
        window.resize(320, 240);
        window.show();
        // An ordinary key must leave the window open; only the two keys in the loop close it.
        QTest::keyClick(&window, Qt::Key_A);
        EXPECT_TRUE(window.isVisible());
        // The file need not exist, because only the number of entries in the playlist is checked.
        window.playlist->addMedia(QUrl::fromLocalFile("/nowhere/clip.mov"));
        QTest::keyClick(&window, key);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.playlist->mediaCount(), 0);
        // Emptying the playlist must not detach it from the player, or clips added later would not
        // play.
        EXPECT_EQ(window.player->playlist(), window.playlist);
        EXPECT_EQ(window.player->state(), QMediaPlayer::StoppedState);
    }
}

TEST(VideoWidget, LoopsARenderedClip)
{
    testsupport::TempFolder folder;
    const TSString path = folder.file("preview.mov");
    {
        std::unique_ptr<TSMediaSaver> saver(TSMediaSaver::create());
        ASSERT_TRUE(saver->open(path, 64, 48, VideoLoaderSaverTime(1, 25), 0, 48000, 0.8f, 1));
        IntImage frame(64, 48, IntImage::RGB, IntImage::Depth8);
        // Twelve frames of 1/25 second make a clip of 480 milliseconds, each frame a lighter grey
        // than the one before.
        for (int i = 0; i < 12; ++i) {
            std::memset(frame.data8(), 20 * i, frame.byteCount());
            ASSERT_TRUE(saver->writeVideoFrame(frame));
        }
        ASSERT_TRUE(saver->finish());
    }

    VideoWidget window;
    window.barHeight = 40;
    window.resize(320, 280);
    window.playlist->addMedia(QUrl::fromLocalFile(QString::fromStdString(path)));
    window.playlist->setPlaybackMode(QMediaPlaylist::CurrentItemInLoop);
    window.show();
    // The bar takes the bottom 40 of the 280 pixels, leaving 240 for the video; the button is
    // centred vertically in that bar.
    EXPECT_EQ(window.videoView->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(window.button->y(), 240 + (40 - window.button->height()) / 2);
    EXPECT_FALSE(window.button->isVisible());

    // Playing a clip that loops, the position comes back to the start.
    qint64 furthest = 0;
    bool wrapped = false;
    QObject::connect(window.player, &QMediaPlayer::positionChanged, [&](qint64 position) {
        // A wrap is a drop of more than 100 milliseconds below the furthest position, such as from
        // 440 to 0. Smaller steps back do not count.
        if (position + 100 < furthest)
            wrapped = true;
        furthest = std::max(furthest, position);
    });
    window.player->play();
    // Runs the event loop while waiting, which the player needs to make progress. It also stops
    // waiting on an error, so a failure shows its message on the next line instead of using up the
    // 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(wrapped || window.player->error() != QMediaPlayer::NoError, 20000);
    EXPECT_EQ(window.player->error(), QMediaPlayer::NoError) << window.player->errorString().toStdString();
    // Getting past 200 of the 480 milliseconds shows that the clip really played before it started
    // again.
    EXPECT_GT(furthest, 200);
    window.close();
    EXPECT_EQ(window.player->state(), QMediaPlayer::StoppedState);
}

} // namespace
