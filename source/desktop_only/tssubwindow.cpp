/*
 * Lets the mouse move and resize a child window within its parent and lays out its parts on each
 * size change. A press picks the drag mode from where it lands, each mouse move applies the
 * distance since lastPosition, and the release ends the drag. Sizes set here come back through
 * resizeEvent, which places the parts before it emits windowResized.
 */
#include "tssubwindow.h"

#include "tspushbutton.h"

#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The header starts dragMode at 2 as a plain number, so these values must stay in step with it.
constexpr int kDragResize = 0;
constexpr int kDragMove = 1;
constexpr int kDragNone = 2;

} // namespace

TSSubWindow::TSSubWindow(QWidget* parent, GrowString title) : QWidget(parent)
{
    background = new QWidget(this);
    background->setStyleSheet("border-image: url(:/img/generic_tool_bg.png) 24 24 24 24;"
                              "border-top: 12px transparent;"
                              "border-bottom: 12px transparent;"
                              "border-right: 12px transparent;"
                              "border-left: 12px transparent;"
                              "background:none;;");
    if (title.length() > 0) {
        titleLabel = new QLabel(QString::fromUtf8(title.c_str()), this);
        titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        titleLabel->setStyleSheet("color: #bbbbbb;");
    }
    // Created after the title, so it lies above the title label where the two overlap and still
    // gets its clicks.
    closeButton = new TSPushButton(this);
    closeButton->setPixmaps(new QPixmap(":/img/mini_icon_close.png"), nullptr, true, false);
    closeButton->setFixedSize(closeButtonSize, closeButtonSize);
    closeButton->move(5, 5);
    connect(closeButton, &QPushButton::released, this, &TSSubWindow::closeButtonPressed);
    resize(300, 200);
}

void TSSubWindow::layoutContents()
{
    const int w = width();
    const int h = height();
    background->setGeometry(0, 0, w, h);
    if (titleLabel)
        titleLabel->setGeometry(10, 10, w - 20, titleHeight);
    // A titled window of 300 by 200 gives its content 280 by 162 at (10, 28).
    const int top = titleLabel ? titleHeight : 0;
    if (content)
        content->setGeometry(10, top + 10, w - 20, h - top - 20);
}

void TSSubWindow::closeButtonPressed()
{
    hide();
    emit closeButtonWasPressed(this);
}

void TSSubWindow::mousePressEvent(QMouseEvent* event)
{
    raise();
    // In a window of 300 by 200 the resize corner starts beyond x 270 and y 170.
    if (event->pos().x() > width() - 30 && event->pos().y() > height() - 30) {
        dragMode = kDragResize;
        lastPosition = event->pos();
    } else {
        dragMode = kDragMove;
        // A move is measured in the parent's coordinates, because the window's own shift along
        // with it; a resize leaves the top-left corner in place and can use its own.
        lastPosition = mapToParent(event->pos());
    }
}

void TSSubWindow::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* parent = parentWidget();
    if (dragMode == kDragResize) {
        const QPoint p = event->pos();
        int w = width() + p.x() - lastPosition.x();
        int h = height() + p.y() - lastPosition.y();
        lastPosition = p;
        if (parent) {
            // With a parent 800 wide and the window at x 600, the width stops at 199.
            if (x() + w > parent->width() - 1)
                w = parent->width() - 1 - x();
            if (y() + h > parent->height() - 1)
                h = parent->height() - 1 - y();
        }
        resize(std::max(w, minimumWindowWidth), std::max(h, minimumWindowHeight));
    } else if (dragMode == kDragMove) {
        const QPoint p = mapToParent(event->pos());
        int nx = std::max(0, x() + p.x() - lastPosition.x());
        int ny = std::max(0, y() + p.y() - lastPosition.y());
        lastPosition = p;
        if (parent) {
            nx = std::min(nx, parent->width() - 1 - width());
            ny = std::min(ny, parent->height() - 1 - height());
        }
        move(nx, ny);
    }
}

void TSSubWindow::mouseReleaseEvent(QMouseEvent*)
{
    dragMode = kDragNone;
}

void TSSubWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContents();
    emit windowResized(this);
}
