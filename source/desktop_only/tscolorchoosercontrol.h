#pragma once

// TSColorChooserControl: picks a filter's colour from the photo. Hovering shows the
// colour under the pointer in a disc beside it; a click (not a drag, which pans the
// display) stores the colour the image has just before the edited filter, sampled
// through clones of the filters that precede it.

#include "tsfullscreencontrol.h"
#include "tsmediawidget.h"

#include "utilities/growarray.h"

class ImageMod;
class ImageModVariable;

class TSColorChooserControl : public TSFullScreenControl
{
    Q_OBJECT

public:
    // The preceding filters are deleted with the control when it owns them.
    TSColorChooserControl(ImageModVariable* variable, TSMediaWidget* display, GrowArray<ImageMod*> precedingFilters,
                          bool ownsFilters);
    ~TSColorChooserControl() override;
    TSColorChooserControl(const TSColorChooserControl&) = delete;
    TSColorChooserControl& operator=(const TSColorChooserControl&) = delete;

    ImageModVariable* fVariable;
    bool fMoved = false;
    PixelSample fHoverSample;
    GrowArray<ImageMod*> fPrecedingFilters;
    bool fOwnsFilters;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the pointer was last seen over the control, and with which buttons held;
    // the disc is drawn there.
    bool fPointerInside = false;
    QPoint fPointer;
    Qt::MouseButtons fButtons = Qt::NoButton;
};
