/*
 * Turns choices named by number triples into a row of clickable swatches. setColors fills colors
 * and selection, and layoutSwatches derives swatchRects from them and from the spacing fields.
 * Painting and hit testing both index those rectangles, so a change to the colours, spacing or
 * size needs a new layout before the next paint or click. A press changes only the widget's own
 * selection and emits selectionChanged; the setting is written when writeSwatchControl is called.
 */
#include "tscolorchoicewidget.h"

#include "filters/engine/imagemodvariable.h"
#include "platform/numbertext.h"
#include "stylesheets.h"
#include "utilities/sampleconvert.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TSColorChoiceWidget::TSColorChoiceWidget(QWidget* parent) : QLabel(parent) {}

void TSColorChoiceWidget::setColors(const GrowArray<GrowString>& names, const GrowArray<int>& selected)
{
    colors.clear();
    for (const GrowString& name : names) {
        // Each number is read where the previous one ended.
        const char* at = name.c_str();
        float rgb[3];
        for (float& channel : rgb) {
            char* end = nullptr;
            channel = float(parseDoubleC(at, &end));
            at = end;
        }
        // Channels stay on the 0 to 255 scale, as paintEvent passes them to saturateToByte
        // unscaled.
        colors.append(ColorRGBA(rgb[0], rgb[1], rgb[2], 255.0f));
    }
    selection.clear();
    for (int index : selected)
        if (index >= 0 && index < colors.count)
            selection.append(index);
    // A row with colours starts with something selected, and mousePressEvent keeps it so.
    if (colors.count > 0 && selection.count == 0)
        selection.append(0);
    layoutSwatches();
    update();
}

void TSColorChoiceWidget::layoutSwatches()
{
    swatchRects.clear();
    const int n = colors.count;
    if (n == 0)
        return;
    // Twelve swatches of 22 with margin 12 and gap 5 need 24 + 264 + 55 = 343 pixels. In a width
    // of 200 each shrinks to (200 - 24 - 55) / 12 = 10.
    const int needed = std::max(50, 2 * margin + swatchSize * n + (n - 1) * gap);
    const int w = width() < needed ? std::max(0, (width() - 2 * margin - (n - 1) * gap) / n) : swatchSize;
    // At height 48 the space above is 13, so 22 fits; at height 40 it would be 9, under the margin
    // of 12, so the height drops to 16.
    int h = (height() - swatchSize) / 2 < margin ? std::max(0, height() - 2 * margin) : swatchSize;
    h = std::min(h, w);
    const int y = saturateToInt(double(height() - h) * 0.5);
    for (int i = 0; i < n; ++i)
        swatchRects.append(QRect(margin + i * (w + gap), y, w, h));
}

void TSColorChoiceWidget::mousePressEvent(QMouseEvent* event)
{
    int pressed = -1;
    for (int i = 0; i < swatchRects.count && pressed < 0; ++i)
        if (swatchRects[i].contains(event->pos()))
            pressed = i;
    if (pressed < 0)
        return;

    const int at = selection.indexOf(pressed);
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        if (at < 0)
            selection.append(pressed);
        else if (selection.count >= 2)
            selection.removeAt(at);
    } else {
        selection.clear();
        selection.append(pressed);
    }
    update();
    // Also emitted when the press leaves the selection as it was, such as a plain click on the
    // sole selected swatch.
    emit selectionChanged(this);
}

void TSColorChoiceWidget::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    QPen outline(Qt::white, 2);
    outline.setJoinStyle(Qt::MiterJoin);
    for (int i = 0; i < swatchRects.count && i < colors.count; ++i) {
        const ColorRGBA& c = colors[i];
        painter.fillRect(swatchRects[i], QColor(saturateToByte(c.r), saturateToByte(c.g), saturateToByte(c.b)));
        if (selection.indexOf(i) >= 0) {
            // The 2-pixel outline lies on the swatch's own edge pixels.
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(swatchRects[i]).adjusted(1, 1, -1, -1));
        }
    }
}

void TSColorChoiceWidget::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    layoutSwatches();
}

TSColorChoiceWidget* makeSwatchControl(QWidget* parent, const ImageModVariable& variable)
{
    auto* row = new TSColorChoiceWidget(parent);
    row->hide();
    row->margin = 12;
    row->gap = 5;
    row->swatchSize = 22;
    row->setStyleSheet(genericPanelStyleSheet().c_str());
    row->layoutSwatches();
    if (const ImageModVariableDataMultiChoice* data = variable.multiChoiceData())
        row->setColors(data->names, data->selectedIndices);
    return row;
}

void writeSwatchControl(const TSColorChoiceWidget& row, ImageModVariable& variable)
{
    variable.ensureMultiChoice()->selectedIndices = row.selection;
}

void sizeSwatchControl(TSColorChoiceWidget& row, int share)
{
    const int n = row.colors.count;
    const int wanted = std::max(50, n * row.swatchSize + (n - 1) * row.gap + 2 * row.margin);
    row.resize(std::max(0, std::min(share, wanted)), 48);
    // Laid out explicitly because Qt sends no resize event for an unchanged size and holds it back
    // while the widget is hidden, as makeSwatchControl leaves it.
    row.layoutSwatches();
}
