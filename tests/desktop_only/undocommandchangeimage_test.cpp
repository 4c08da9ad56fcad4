/*
 * Checks an undo command that exchanges a stored image with the photo a widget shows, whole when
 * both offsets are -1 and as a rectangle placed at the offsets otherwise. What undo takes out of
 * the photo is what redo puts back, so the steps can be repeated. The tests read the widget's
 * source pixels under its lock after each step. The later ones cover steps that must leave the
 * photo as it is: a replaced, rotated or closed photo, and a swap that finds no memory.
 */
#include "undocommandchangeimage.h"

#include "mediawidgettesting.h"
#include "tsmediawidget.h"
#include "undostack.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Gives the first channel of a pixel, or -1 without an image, which no photo here contains, so a
// missing image fails the comparison. The lock is released in both cases.
float red(TSMediaWidget& widget, int x, int y)
{
    FloatImage* source = widget.lockImage();
    const float value = source ? source->row(y)[x * source->channels] : -1.0f;
    widget.unlockImage();
    return value;
}

// The lock is gone when the pointer is returned, so it serves to compare identity or to name a
// command's target, not to read pixels.
FloatImage* currentSource(TSMediaWidget& widget)
{
    FloatImage* source = widget.lockImage();
    widget.unlockImage();
    return source;
}

TEST(UndoCommandChangeImage, WholeImagesChangePlaces)
{
    auto widget = displayShowing(200, 150, flatPhoto(40, 30, 10, 10, 10));
    FloatImage* source = currentSource(*widget);
    UndoStack stack;
    stack.push(new UndoCommandChangeImage(source, flatPhoto(30, 20, 20, 20, 20), widget.get(), -1, -1));

    stack.undo();
    EXPECT_EQ(currentSource(*widget), source) << "the pixels move, the image stays";
    EXPECT_EQ(widget->mediaSize(), QSize(30, 20));
    EXPECT_EQ(red(*widget, 29, 19), 20.0f);
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(qRed(widget->displayImage().pixel(5, 5)), 20);

    stack.redo();
    EXPECT_EQ(widget->mediaSize(), QSize(40, 30));
    EXPECT_EQ(red(*widget, 39, 29), 10.0f);
    ASSERT_TRUE(settle(*widget));
    EXPECT_EQ(widget->displayImage().size(), QSize(40, 30));
}

TEST(UndoCommandChangeImage, RectanglesSwapRowByRow)
{
    auto widget = displayShowing(200, 150, positionPhoto(64, 40));
    UndoStack stack;
    // Partly outside the photo on the right: only four columns land.
    stack.push(new UndoCommandChangeImage(currentSource(*widget), flatPhoto(8, 6, 200, 200, 200), widget.get(), 60,
                                          12));
    stack.undo();
    for (int y = 10; y < 20; ++y)
        for (int x = 55; x < 64; ++x) {
            // The rectangle covers columns 60 to 67 and rows 12 to 17, but the photo ends at
            // column 63. The loops reach past its left, top and bottom edges to catch pixels
            // written outside it.
            const bool inside = x >= 60 && y >= 12 && y < 18;
            ASSERT_EQ(red(*widget, x, y), inside ? 200.0f : float(x)) << x << "," << y;
        }
    stack.redo();
    for (int y = 10; y < 20; ++y)
        for (int x = 55; x < 64; ++x)
            ASSERT_EQ(red(*widget, x, y), float(x)) << x << "," << y;
    stack.undo();
    EXPECT_EQ(red(*widget, 61, 13), 200.0f) << "and again";
}

TEST(UndoCommandChangeImage, AReplacedPhotoIsLeftAlone)
{
    auto widget = displayShowing(200, 150, flatPhoto(40, 30, 10, 10, 10));

    // The new photo sits where the command's image was: a pointer alone cannot tell.
    FloatImage* replacement = flatPhoto(40, 30, 30, 30, 30);
    UndoStack stack;
    stack.push(new UndoCommandChangeImage(replacement, flatPhoto(40, 30, 99, 99, 99), widget.get(), -1, -1));
    widget->setImage(replacement, nullptr);
    stack.undo();
    EXPECT_EQ(red(*widget, 0, 0), 30.0f);
    EXPECT_TRUE(stack.canRedo()) << "it still counts as done";

    // Turned or closed since.
    stack.push(new UndoCommandChangeImage(replacement, flatPhoto(5, 5, 99, 99, 99), widget.get(), 0, 0));
    widget->rotateImage90(false);
    stack.undo();
    EXPECT_EQ(red(*widget, 0, 0), 30.0f);
    stack.push(new UndoCommandChangeImage(currentSource(*widget), flatPhoto(5, 5, 99, 99, 99), widget.get(), 0, 0));
    widget->closeMedia();
    stack.undo();
    EXPECT_EQ(currentSource(*widget), nullptr);
    ASSERT_TRUE(settle(*widget));
}

TEST(UndoCommandChangeImage, ARectangleWithoutMemoryIsDropped)
{
    auto widget = displayShowing(200, 150, flatPhoto(40, 30, 10, 10, 10));
    // A stored rectangle so large that no copy of the photo's part can be made.
    auto* stored = flatPhoto(1, 1, 50, 50, 50);
    const int width = stored->width;
    stored->width = INT_MAX;
    stored->height = INT_MAX;
    auto* command = new UndoCommandChangeImage(currentSource(*widget), stored, widget.get(), 0, 0);
    // Called without a stack, which would delete a command whose undo returns false while the test
    // still needs it.
    EXPECT_FALSE(command->undo());
    EXPECT_EQ(red(*widget, 0, 0), 10.0f) << "the photo stays as it was";
    // The true size returns before the delete, so that it matches the pixels again. The image is 1
    // x 1, so the width also serves as the height.
    stored->width = width;
    stored->height = width;
    delete command;
}

} // namespace
