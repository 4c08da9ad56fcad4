#include "tshistogramwindow.h"

#include "tshistogramwidget.h"

#include <QResizeEvent>

namespace {

constexpr int kContentInset = 10;

} // namespace

TSHistogramWindow::TSHistogramWindow(QWidget* parent)
    : QWidget(parent), fHistogram(new TSHistogramWidget(this))
{
}

void TSHistogramWindow::showEvent(QShowEvent* event)
{
    fShown = true;
    QWidget::showEvent(event);
}

void TSHistogramWindow::hideEvent(QHideEvent* event)
{
    fShown = false;
    QWidget::hideEvent(event);
}

void TSHistogramWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fHistogram->setGeometry(kContentInset, kContentInset, std::max(0, width() - 2 * kContentInset),
                            std::max(0, height() - 2 * kContentInset));
    emit windowResized(this);
}
