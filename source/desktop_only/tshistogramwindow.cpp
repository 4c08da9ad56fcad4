/*
 * Puts the histogram graph into a floating sub-window, stacked below the close button, and mirrors
 * the window's visibility in an atomic flag that another thread can poll.
 */
#include "tshistogramwindow.h"

#include "tshistogramwidget.h"
#include "tspushbutton.h"

TSHistogramWindow::TSHistogramWindow(QWidget* parent)
    : TSSubWindow(parent, GrowString("")), fHistogram(new TSHistogramWidget(this))
{
    content = fHistogram;
    fHistogram->stackUnder(closeButton);
    layoutContents();
}

void TSHistogramWindow::showEvent(QShowEvent* event)
{
    fShown = true;
    TSSubWindow::showEvent(event);
}

void TSHistogramWindow::hideEvent(QHideEvent* event)
{
    fShown = false;
    TSSubWindow::hideEvent(event);
}
