/*
 * Lays out lists of queued jobs and checks row geometry, cancelling and scrolling. A click on a
 * row's button leaves the window as a signal carrying a job index, and the test connects that
 * signal to a real queue. The rows do not follow the queue by themselves here: setItems has to be
 * called again to change what is listed.
 */
#include "tsrenderqueuewindow.h"

#include "filters/engine/processingqueue.h"
#include "tsscroller.h"

#include "widgettesting.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(TSRenderQueueWindow, RowsStackDownTheWindowAndEachButtonCancelsItsJob)
{
    QWidget parent;
    parent.resize(800, 600);
    ScopedApplicationSheet sheet;
    TSRenderQueueWindow window(&parent);
    window.resize(300, 220);
    window.show();
    TSRenderQueueWidget& rows = *window.queueWidget;
    EXPECT_EQ(window.titleLabel->text(), "Render Queue");

    // Four jobs queued, the first running: the window lists the running one and the rest.
    ProcessingQueue queue;
    for (const char* name : {"/v/a.mov", "/v/b.mov", "/v/c.mov", "/v/d.mov"})
        queue.addImageJob(GrowString(name), GrowString("/out/x.jpg"), {}, 90);
    QObject::connect(&window, &TSRenderQueueWindow::cancelItemRequested, [&](int index) { queue.cancelItem(index); });
    // Names and indices run in parallel: the button of row i reports the i-th index, not the row
    // number or the name.
    rows.setItems({"/v/a.mov", "/v/b.mov", "a long name that wraps onto a second line of the narrow list"},
                  GrowArray<int>{1, 2, 3});
    ASSERT_EQ(rows.labels.count, 3);
    ASSERT_EQ(rows.cancelButtons.count, 3);
    EXPECT_EQ(rows.labels[0]->text(), "/v/a.mov");
    int top = 10;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect label = rows.labels[i]->geometry();
        EXPECT_EQ(label.topLeft(), QPoint(30, top));
        EXPECT_EQ(label.width(), rows.width() - 42);
        EXPECT_EQ(rows.cancelButtons[i]->geometry(), QRect(7, top - 4, 18, 18));
        // QRect::bottom() is the last row inside the label, so 1 is added to get past it and 10
        // more for the gap.
        top = label.bottom() + 1 + 10;
    }
    EXPECT_GT(rows.labels[2]->height(), rows.labels[0]->height()) << "a long name wraps";

    // The second row's button cancels job 2: it leaves the queue and the later one moves up.
    QTest::mouseClick(rows.cancelButtons[1], Qt::LeftButton);
    // Row 1 carries index 2, so c.mov goes and d.mov slides from index 3 to 2.
    ASSERT_EQ(queue.jobs.count, 3);
    EXPECT_EQ(queue.jobs[2].sourcePath, GrowString("/v/d.mov"));

    // Fewer names, fewer rows.
    rows.setItems({"/v/a.mov"}, GrowArray<int>{1});
    EXPECT_EQ(rows.labels.count, 1);
    EXPECT_EQ(rows.cancelButtons.count, 1);
}

TEST(TSRenderQueueWindow, ALongListScrolls)
{
    TSRenderQueueWidget rows(nullptr);
    rows.resize(200, 100);
    rows.show();
    GrowArray<GrowString> names;
    GrowArray<int> indices;
    // The 10-pixel gaps alone take 120 pixels for twelve rows, so the list overflows the height of
    // 100 whatever the font.
    for (int i = 0; i < 12; ++i) {
        names.append(GrowString("clip.mov"));
        indices.append(i);
    }
    rows.setItems(names, indices);
    EXPECT_TRUE(rows.scroller->isVisible());
    EXPECT_EQ(rows.scroller->geometry(), QRect(193, 0, 7, 100));
    EXPECT_EQ(rows.scroller->maximum, static_cast<float>(rows.content->height() - 100));
    rows.scroller->value = 40.0f;
    rows.scrollerScrolled(40.0f);
    EXPECT_EQ(rows.content->y(), -40);

    rows.setItems({"clip.mov"}, GrowArray<int>{0});
    EXPECT_FALSE(rows.scroller->isVisible());
    EXPECT_EQ(rows.content->y(), 0) << "the value is clamped into the smaller range";
}
