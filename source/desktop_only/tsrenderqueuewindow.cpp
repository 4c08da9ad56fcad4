/*
 * Lists jobs as rows of a wrapped label and a cancel button, and reports the job whose button was
 * released. setItems adjusts the number of row widgets to the names, then layoutRows stacks them
 * and sets the scroll range, as it does again on each resize. A cancel goes from button to row to
 * job index and out through the window's own signal; the row itself stays until setItems is called
 * again.
 */
#include "tsrenderqueuewindow.h"

#include "screendevicepixelratio.h"
#include "tspushbutton.h"
#include "tsscroller.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>

TSRenderQueueWidget::TSRenderQueueWidget(QWidget* parent)
    : QWidget(parent), scroller(new TSScroller(this)), content(new QWidget(this))
{
    connect(scroller, &TSScroller::scrolled, this, &TSRenderQueueWidget::scrollerScrolled);
    // The scroller was created before the content and would otherwise lie beneath it.
    scroller->raise();
}

void TSRenderQueueWidget::setItems(const GrowArray<GrowString>& itemNames, const GrowArray<int>& itemIndices)
{
    names = itemNames;
    jobIndices = itemIndices;
    while (labels.count > names.count) {
        delete labels.last();
        delete cancelButtons.last();
        labels.removeAt(labels.count - 1);
        cancelButtons.removeAt(cancelButtons.count - 1);
    }
    while (labels.count < names.count) {
        auto* label = new QLabel(content);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* button = new QPushButton(content);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(18, 18);
        const QPixmap icon = skinPixmapForScreen(":/img/mini_icon_cancel.png");
        button->setIcon(QIcon(icon));
        button->setIconSize(icon.size() / icon.devicePixelRatio());
        connect(button, &QPushButton::released, this, &TSRenderQueueWidget::cancelButtonPressed);
        labels.append(label);
        cancelButtons.append(button);
    }
    // Reused rows get their new text here too. The show calls matter for new rows, since a child
    // added to a visible parent starts hidden.
    for (int i = 0; i < names.count; ++i) {
        labels[i]->setText(QString::fromUtf8(names[i].c_str()));
        labels[i]->show();
        cancelButtons[i]->show();
    }
    layoutRows();
    update();
}

void TSRenderQueueWidget::layoutRows()
{
    const int w = width();
    // With a width of 300 the label spans 30 to 288 and the scroller starts at 293.
    const int labelWidth = std::max(0, w - 42);
    int top = 10;
    int bottom = 0;
    for (int i = 0; i < labels.count; ++i) {
        const int h = std::max(0, labels[i]->heightForWidth(labelWidth));
        labels[i]->setGeometry(30, top, labelWidth, h);
        cancelButtons[i]->move(7, top - 4);
        bottom = top + h;
        top = bottom + 10;
    }
    // At least 10 even without rows, so the division below never has a zero divisor.
    const int contentHeight = bottom + 10;
    content->resize(std::max(0, w - 7), contentHeight);
    scroller->setGeometry(w - 7, 0, 7, height());
    // Content 400 high in a widget of 300 gives a range of 100 and a page of 300 / 400 * 100 = 75.
    // Content that fits gives 0 for both.
    const float range = static_cast<float>(std::max(0, contentHeight - height()));
    scroller->setRange(range, static_cast<float>(height()) / static_cast<float>(contentHeight) * range);
    scroller->setVisible(scroller->page < scroller->maximum);
    content->move(0, -static_cast<int>(scroller->value));
}

void TSRenderQueueWidget::scrollerScrolled(float value)
{
    content->move(0, -static_cast<int>(value));
}

void TSRenderQueueWidget::cancelButtonPressed()
{
    // Buttons and job indices run in parallel, so the button's position finds the job. The check
    // below also covers a sender that is not in the list, and an index list shorter than the
    // names.
    const int row = cancelButtons.indexOf(qobject_cast<QPushButton*>(sender()));
    if (row >= 0 && row < jobIndices.count)
        emit cancelItemRequested(jobIndices[row]);
}

void TSRenderQueueWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void TSRenderQueueWidget::wheelEvent(QWheelEvent* event)
{
    scroller->addMomentum(static_cast<float>(-event->angleDelta().y()));
    event->accept();
}

TSRenderQueueWindow::TSRenderQueueWindow(QWidget* parent)
    : TSSubWindow(parent, GrowString("Render Queue")), queueWidget(new TSRenderQueueWidget(this))
{
    content = queueWidget;
    // Keeps the close button in front of the list.
    queueWidget->stackUnder(closeButton);
    connect(queueWidget, &TSRenderQueueWidget::cancelItemRequested, this, &TSRenderQueueWindow::cancelItemPressed);
    layoutContents();
}

void TSRenderQueueWindow::cancelItemPressed(int jobIndex)
{
    emit cancelItemRequested(jobIndex);
}
