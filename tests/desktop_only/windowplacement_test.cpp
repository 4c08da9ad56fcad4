#include "windowplacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, CentredOverTheOwnerAndKeptOnTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    const struct
    {
        QRect owner;
        QSize window;
        QPoint expected;
    } cases[] = {
        {{100, 100, 1200, 800}, {500, 250}, {450, 375}},   // centred
        {{1300, 700, 600, 600}, {500, 250}, {1100, 750}},  // owner past the bottom right: kept on screen
        {{-400, -300, 600, 500}, {500, 250}, {0, 0}},      // past the top left
        {{100, 100, 400, 300}, {2000, 1200}, {0, 0}},      // larger than the screen: its corner shows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner.x());
        EXPECT_EQ(centredOver(c.owner, c.window, screen), c.expected);
    }
    EXPECT_EQ(centredOver({1700, 100, 800, 600}, {400, 200}, {1600, 0, 1920, 1080}), QPoint(1900, 300))
        << "on the owner's own screen";
}

TEST(WindowPlacement, ClearOfTheTakenRectanglesNearestFirst)
{
    const QRect bounds(0, 0, 1000, 700);
    const QRect histogram(8, 60, 300, 200);
    // Free: it stays.
    EXPECT_EQ(clearOf(QRect(400, 60, 300, 222), {histogram}, bounds), QPoint(400, 60));
    // On top of it: the nearest place beside or below it, 4 pixels apart.
    EXPECT_EQ(clearOf(QRect(20, 60, 300, 222), {histogram}, bounds), QPoint(8, 264));
    // No room below it: beside it.
    EXPECT_EQ(clearOf(QRect(20, 60, 300, 222), {histogram}, QRect(0, 0, 1000, 400)), QPoint(312, 60));
    // Beside the first is the second: the nearest free place, clear of both.
    const QRect inspector(312, 60, 300, 222);
    const QPoint third = clearOf(QRect(6, 64, 300, 200), {histogram, inspector}, bounds);
    const QRect placed(third, QSize(300, 200));
    EXPECT_FALSE(placed.intersects(histogram));
    EXPECT_FALSE(placed.intersects(inspector));
    EXPECT_TRUE(bounds.contains(placed));
    EXPECT_EQ(third, QPoint(8, 264));
    // Nowhere free: where it was.
    EXPECT_EQ(clearOf(QRect(10, 10, 300, 200), {QRect(0, 0, 320, 220)}, QRect(0, 0, 320, 220)), QPoint(10, 10));
}

} // namespace
