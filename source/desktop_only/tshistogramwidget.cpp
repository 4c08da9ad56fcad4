#include "tshistogramwidget.h"

TSHistogramWidget::TSHistogramWidget(QWidget* parent) : QWidget(parent) { }

void TSHistogramWidget::computeGraph(const FloatImage* image)
{
    fHasData = image != nullptr;
}
