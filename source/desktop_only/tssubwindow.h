#pragma once

// TSSubWindow: a floating tool window inside the main window, with a title, a close
// button and a skinned background. The user drags it by its body and resizes it from
// its bottom-right corner, always inside the parent. Subclasses put their content in.

#include "utilities/growstring.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class TSPushButton;

class TSSubWindow : public QWidget
{
    Q_OBJECT

public:
    TSSubWindow(QWidget* parent, GrowString title);

    // Places the background, the title and the content for the window's size.
    void layoutContents();

    int titleHeight = 18;
    int closeButtonSize = 18;
    TSPushButton* closeButton;
    QLabel* titleLabel = nullptr; // null without a title
    QWidget* content = nullptr;   // set by the subclass
    QWidget* background;
    int dragMode = 2; // 2 none, 0 resizing, 1 moving
    QPoint lastPosition;
    int minimumWindowWidth = 100;
    int minimumWindowHeight = 100;

signals:
    void closeButtonWasPressed(TSSubWindow* window);
    void windowResized(TSSubWindow* window);

public slots:
    void closeButtonPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
