#pragma once

// The floating "Render Queue" window: one row per pending job of the render queue, its
// source name beside a small cancel button, scrolled by a thin scroller when the rows
// do not fit. The main window's processing timer feeds it with setItems; a cancel
// button asks for the cancel of its row's job by the job's index in the queue.

#include "tssubwindow.h"

#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QWidget>

class QLabel;
class QPushButton;
class TSScroller;

class TSRenderQueueWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TSRenderQueueWidget(QWidget* parent);

    // Copies both lists (names as UTF-8), adds or removes rows to match and lays them out.
    void setItems(const GrowArray<GrowString>& itemNames, const GrowArray<int>& itemIndices);
    // Rows from y = 10, each 10 px below the one before; labels at x = 30, buttons at x = 7.
    void layoutRows();

    GrowArray<GrowString> names;
    GrowArray<int> jobIndices;
    GrowArray<QLabel*> labels;
    GrowArray<QPushButton*> cancelButtons;
    TSScroller* scroller;
    QWidget* content; // holds the rows; moved up by the scroller's value

signals:
    void cancelItemRequested(int jobIndex);

public slots:
    void scrollerScrolled(float value);
    void cancelButtonPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

class TSRenderQueueWindow : public TSSubWindow
{
    Q_OBJECT

public:
    explicit TSRenderQueueWindow(QWidget* parent);

    TSRenderQueueWidget* queueWidget; // the content

signals:
    void cancelItemRequested(int jobIndex);

public slots:
    void cancelItemPressed(int jobIndex);
};
