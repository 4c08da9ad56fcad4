#include "tstoolwidgetretouch.h"

#include "traywidget.h"
#include "undocommandchangeimage.h"

#include "mediawidgettesting.h"
#include "widgettesting.h"

#include <gtest/gtest.h>

namespace {

void pressWith(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &event);
    QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &up);
}

bool wheelWith(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(20, 20), QPointF(widget->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// The tool opened over a display of the photo, as the main window opens it.
struct Healing
{
    Healing(int width, int height, FloatImage* photo)
        : display(displayShowing(width, height, photo))
        , tray(nullptr)
        , tool(&tray)
    {
        tool.setParent(display.get());
        tool.setGeometry(display->rect());
        tool.beginEditing(nullptr);
        tool.show();
    }
    // Where source pixel (x, y) is shown.
    QPoint at(float x, float y)
    {
        float wx = 0.0f, wy = 0.0f;
        display->imageToWidget(x + 0.5f, y + 0.5f, wx, wy);
        return QPoint(static_cast<int>(wx), static_cast<int>(wy));
    }
    UndoCommandChangeImage* heal(int i)
    {
        return dynamic_cast<UndoCommandChangeImage*>(tool.fOwnUndoStack.fUndo[i]);
    }
    float sourceSample(int x, int y, int c)
    {
        FloatImage* source = display->lockImage();
        const float v = source->row(y)[x * source->channels + c];
        display->unlockImage();
        return v;
    }

    std::unique_ptr<TSMediaWidget> display;
    TrayWidget tray;
    TSToolWidgetRetouch tool;
};

// A flat photo with a dark dot of 5 x 5 pixels around (cx, cy).
FloatImage* dottedPhoto(int width, int height, float level, int cx, int cy)
{
    FloatImage* photo = flatPhoto(width, height, level, level, level);
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            for (int c = 0; c < 3; ++c)
                photo->row(y)[x * 3 + c] = 10.0f;
    return photo;
}

} // namespace

TEST(TSToolWidgetRetouch, TheBrushRadiusSetsTheWorkBox)
{
    // 2000 pixels shown 1000 wide: radius 14 on screen is 28 source pixels.
    Healing healing(1020, 600, flatPhoto(2000, 1000, 90, 90, 90));
    ASSERT_DOUBLE_EQ(healing.display->imageRect().width(), 1000.0);
    pressWith(&healing.tool, healing.at(1000, 500));
    ASSERT_EQ(healing.tool.fOwnUndoStack.fUndo.count, 1);
    const UndoCommandChangeImage* middle = healing.heal(0);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->fStored->width, 169);
    EXPECT_EQ(middle->fStored->height, 169);
    EXPECT_EQ(middle->fX, 1000 - 84);
    EXPECT_EQ(middle->fY, 500 - 84);

    // 5 pixels from the left edge: the box starts at 0 and is narrower.
    pressWith(&healing.tool, healing.at(5, 500));
    ASSERT_EQ(healing.tool.fOwnUndoStack.fUndo.count, 2);
    EXPECT_EQ(healing.heal(1)->fX, 0);
    EXPECT_LT(healing.heal(1)->fStored->width, 169);
    EXPECT_GT(healing.heal(1)->fStored->width, 84);
}

TEST(TSToolWidgetRetouch, ClicksOutsideTheImageOrWithAltHealNothing)
{
    Healing healing(300, 200, flatPhoto(200, 100, 90, 90, 90));
    SignalLog<TSMediaWidget> empty(healing.display.get(), &TSMediaWidget::emptyClickSignal);
    pressWith(&healing.tool, healing.at(100, 50), Qt::AltModifier);
    pressWith(&healing.tool, QPoint(150, 10)); // above the fitted photo
    EXPECT_EQ(healing.tool.fOwnUndoStack.fUndo.count, 0);
    EXPECT_FALSE(healing.tool.fPainting);
    EXPECT_EQ(empty.count(), 2u);

    // Ctrl and the wheel size the brush; without Ctrl the wheel is the display's.
    struct Case
    {
        double before;
        int delta;
        double after;
    } cases[] = {{14.0, 120, 20.0}, {14.0, -120, 8.0}, {8.0, -120, 3.0}, {14.0, 0, 14.0}};
    for (const Case& c : cases) {
        healing.tool.fRadius = c.before;
        EXPECT_TRUE(wheelWith(&healing.tool, c.delta, Qt::ControlModifier));
        EXPECT_EQ(healing.tool.fRadius, c.after) << c.before << " " << c.delta;
    }
    EXPECT_FALSE(wheelWith(&healing.tool, 120, Qt::NoModifier));
    EXPECT_EQ(healing.tool.fRadius, 14.0);
}

TEST(TSToolWidgetRetouch, AHealedDotIsGoneFromTheSourceAndTheDisplay)
{
    // A 3-channel photo (no alpha to blend by), also one brighter than the byte scale.
    for (const float level : {120.0f, 400.0f}) {
        Healing healing(300, 200, dottedPhoto(200, 100, level, 100, 50));
        EXPECT_TRUE(settle(*healing.display));
        const QImage before = grabImage(*healing.display);
        const QPoint dot = healing.at(100, 50);
        ASSERT_LT(qRed(before.pixel(dot)), 60);

        SignalLog<TSToolWidget, TSToolWidget*> exit(&healing.tool, &TSToolWidget::requestToolExit);
        pressWith(&healing.tool, dot);
        const float healed = healing.sourceSample(100, 50, 0);
        EXPECT_GT(healed, 0.9f * std::min(level, 255.0f)) << level;
        EXPECT_LE(healed, 255.0f) << level; // stored back on the byte scale
        // The tool's own view, the unfiltered source, shows the heal at once.
        EXPECT_TRUE(settle(*healing.display));
        EXPECT_GT(qRed(grabImage(*healing.display).pixel(dot)), 100) << level;

        // "Done" asks to be closed; closing gives the display back its filters.
        healing.tool.variableChanged(healing.tool.variables[0]);
        EXPECT_EQ(exit.count(), 1u);
        healing.tool.endEditing();
        healing.tool.hide();
        EXPECT_TRUE(settle(*healing.display));
        const QImage after = grabImage(*healing.display);
        EXPECT_NEAR(qRed(after.pixel(dot)), qRed(after.pixel(dot + QPoint(30, 0))), 8) << level;
    }
}

TEST(TSToolWidgetRetouch, ClosingHandsTheHealsToTheTray)
{
    Healing healing(300, 200, dottedPhoto(200, 100, 90, 40, 50));
    healing.tray.fUndoStack->push(new UndoCommandChangeImage(nullptr, nullptr, nullptr, 0, 0));
    const QPoint spots[] = {healing.at(40, 50), healing.at(100, 50), healing.at(160, 50)};
    for (const QPoint& spot : spots)
        pressWith(&healing.tool, spot);
    healing.tool.undo(1, nullptr);
    healing.tool.undo(1, nullptr);
    EXPECT_EQ(healing.tool.fOwnUndoStack.fUndo.count, 1);
    EXPECT_EQ(healing.tool.fOwnUndoStack.fRedo.count, 2);

    healing.tool.endEditing();
    EXPECT_EQ(healing.tray.fUndoStack->fUndo.count, 2);
    EXPECT_EQ(healing.tray.fUndoStack->fRedo.count, 2);
    EXPECT_EQ(healing.tool.fOwnUndoStack.fUndo.count, 0);
    EXPECT_EQ(healing.tool.fOwnUndoStack.fRedo.count, 0);

    // The tray's undo now takes back the heal that stayed.
    EXPECT_GT(healing.sourceSample(40, 50, 0), 50.0f);
    healing.tray.fUndoStack->undo();
    EXPECT_EQ(healing.sourceSample(40, 50, 0), 10.0f);
}
