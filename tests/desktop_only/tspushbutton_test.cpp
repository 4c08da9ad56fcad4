/*
 * Renders a picture button off screen and sends it synthetic events to check its picture, size,
 * tooltip and clicks. The drawing tests pass in one-colour pixmaps and read back bounds and
 * pixels, so the chosen picture and its opacity appear as colour values. The tooltip tests send an
 * enter event and then call the timer's handler themselves, so they need neither a pointer nor a
 * one-second wait.
 */
#include "tspushbutton.h"

#include "widgettesting.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

QPixmap* solid(int w, int h, QColor colour)
{
    QPixmap* pixmap = new QPixmap(w, h);
    pixmap->fill(colour);
    return pixmap;
}

TEST(TSPushButtonTest, DrawsTheOddPixmapCentredAtHalfItsSize)
{
    TSPushButton button(nullptr);
    button.setPixmaps(solid(25, 17, Qt::red), nullptr, true, false);
    button.setFixedSize(30, 20);
    const QImage image = paintedPixels(button);
    // Halving drops the fraction, so 25 x 17 is drawn as 12 x 8. The margins are then (30 - 12) /
    // 2 = 9 and (20 - 8) / 2 = 6.
    EXPECT_EQ(paintedBounds(image), QRect(9, 6, 12, 8));
    EXPECT_EQ(image.pixel(15, 10), qRgb(255, 0, 0));
}

TEST(TSPushButtonTest, ShowsTheActivePictureWhilePressedOrChecked)
{
    struct Case
    {
        bool checkable, checked, down, activePicture;
        QRgb centre;
    };
    const QRgb red = qRgba(255, 0, 0, 255);
    const QRgb halfRed = qRgba(255, 0, 0, 128);
    const QRgb blue = qRgba(0, 0, 255, 255);
    // The alternate look applies when exactly one of checked and down is true. It is the active
    // picture if there is one, otherwise the normal picture at half opacity, hence red with an
    // alpha near 128.
    const Case cases[] = {
        {false, false, false, false, red},
        {false, false, true, false, halfRed}, // pressed with only a normal picture
        {false, false, true, true, blue},
        {true, true, false, false, halfRed},  // checked
        {true, true, true, false, red},       // checked and pressed cancel out
        {true, false, true, true, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checkable << c.checked << c.down << c.activePicture);
        TSPushButton button(nullptr);
        button.setPixmaps(solid(40, 40, Qt::red), c.activePicture ? solid(40, 40, Qt::blue) : nullptr, true, true);
        button.setCheckable(c.checkable);
        button.setChecked(c.checked);
        button.setDown(c.down);
        const QRgb centre = paintedPixels(button).pixel(10, 10);
        EXPECT_EQ(qRed(centre), qRed(c.centre));
        EXPECT_EQ(qBlue(centre), qBlue(c.centre));
        EXPECT_NEAR(qAlpha(centre), qAlpha(c.centre), 1);
    }
}

TEST(TSPushButtonTest, FixedSizeIsHalfTheLargerPicture)
{
    TSPushButton button(nullptr);
    button.setPixmaps(solid(25, 17, Qt::red), solid(40, 9, Qt::blue), true, true);
    // The larger width and the larger height are picked separately, even from different pictures:
    // 40 from the blue one and 17 from the red one give 20 x 8.
    EXPECT_EQ(button.size(), QSize(20, 8));
    button.setPixmaps(nullptr, solid(31, 13, Qt::blue), false, true);
    EXPECT_EQ(button.size(), QSize(15, 6));
    EXPECT_FALSE(button.pixmapOnly);
    EXPECT_EQ(button.normalPixmap, nullptr);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

// Enters the button as the pointer would; the tooltip timer stands for its second.
QLabel* hoverUntilTooltip(TSPushButton& button)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.tooltipTimer->isActive());
    EXPECT_TRUE(button.tooltipTimer->isSingleShot());
    EXPECT_EQ(button.tooltipTimer->interval(), 1000);
    button.tooltipTimerFired();
    return button.tooltipLabel;
}

TEST(TSPushButtonTest, TooltipStandsAboveTheButtonOrMovesInsideTheParent)
{
    struct Case
    {
        QPoint button;
        const char* where;
    };
    // The 220-pixel tooltip starts 2 pixels left of the button. At x = 300 it would reach 298 +
    // 220 = 518, past the parent's 400, so it is placed to end at the button's left edge. At y = 5
    // the wrapped text has no room above, so it goes to 5 + 20 = 25.
    const Case cases[] = {{{100, 150}, "above"}, {{300, 150}, "left"}, {{100, 5}, "below"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QWidget parent;
        parent.resize(400, 300);
        // The parent is declared first so that the button is destroyed before it; otherwise the
        // parent would delete a child that lives on the stack.
        TSPushButton button(&parent);
        button.setGeometry(QRect(c.button, QSize(30, 20)));
        button.setTooltipText("Temporarily disable and re-enable the image modification tiles in the tray.");
        parent.show();
        QLabel* label = hoverUntilTooltip(button);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), &parent);
        EXPECT_TRUE(label->isVisible());
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->width(), 220);
        EXPECT_EQ(label->text(), "Temporarily disable and re-enable the image modification tiles in the tray.");
        const QPoint expected = std::string(c.where) == "above"  ? QPoint(98, 150 - label->height())
                                : std::string(c.where) == "left" ? QPoint(300 - 220, 150 - label->height())
                                                                 : QPoint(98, 25);
        EXPECT_EQ(label->pos(), expected);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        EXPECT_FALSE(label->isVisible());
        EXPECT_FALSE(button.tooltipTimer->isActive());
    }
}

TEST(TSPushButtonTest, NoTooltipWithoutText)
{
    QWidget parent;
    TSPushButton button(&parent);
    int entered = 0;
    QObject::connect(&button, &TSPushButton::mouseEnter, [&] { ++entered; });
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    // The enter signal does not depend on the tooltip: without text it is still emitted, but no
    // timer starts and no label is made.
    EXPECT_EQ(entered, 1);
    EXPECT_FALSE(button.tooltipTimer->isActive());
    EXPECT_EQ(button.tooltipLabel, nullptr);
}

} // namespace

namespace {

TEST(TSPushButtonTest, APressReleasedOffTheButtonStillClicks)
{
    TSPushButton button(nullptr);
    button.setFixedSize(20, 20);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The release point is far outside the 20 x 20 button. A plain QPushButton would not click
    // here, so this behaviour comes from the button's own handling.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(clicks, 1);
}

} // namespace
