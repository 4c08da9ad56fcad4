#pragma once

// TSColorChoiceWidget: a row of fixed colour swatches for a setting that chooses among
// colours (each choice's name is its red, green and blue as three numbers). A click picks
// one swatch; with Shift or Control it adds or removes one, never the last.

#include "utilities/colormath.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QLabel>
#include <QRect>

class ImageModVariable;

class TSColorChoiceWidget : public QLabel
{
    Q_OBJECT

public:
    explicit TSColorChoiceWidget(QWidget* parent);

    // Reads each name as red, green and blue; keeps the selected indexes that name a
    // colour, selecting the first colour when none is left; lays the swatches out.
    void setColors(const GrowArray<GrowString>& names, const GrowArray<int>& selected);
    // One row of swatches, shrunk to fit the width; none without colours.
    void layoutSwatches();

    int margin = 12;
    int gap = 5;
    GrowArray<QRect> swatchRects;
    GrowArray<ColorRGBA> colors;
    GrowArray<int> selection;
    int swatchSize = 22;

signals:
    void selectionChanged(QWidget* widget);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The tile-control row of a MultiChoice setting of display kind 12: a swatch row, hidden,
// on the generic panel, with the setting's colours and selection.
TSColorChoiceWidget* makeSwatchControl(QWidget* parent, const ImageModVariable& variable);
// Stores the row's selection into the setting, which becomes a MultiChoice if it is not
// one.
void writeSwatchControl(const TSColorChoiceWidget& row, ImageModVariable& variable);
// Sizes the row from its share of the panel's width: as wide as its swatches want (at
// least 50), 48 high.
void sizeSwatchControl(TSColorChoiceWidget& row, int share);
