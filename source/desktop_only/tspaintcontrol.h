#pragma once

// TSPaintControl: the brush that paints a "Painted Mask" selector's mask on the photo.
// While a button is held it adds a soft round stamp, scaled by the selector's "Brush
// Flow", into the mask under the pointer; with Shift alone it takes the stamp away. The
// stamp is sized in mask pixels so that it is round on screen and paintBrushRadius
// widget pixels wide. Each stroke is one undo entry on the tray's stack holding only
// the rectangle of mask pixels it changed.
//
// Dabs write the mask under its lock, between renders; a render prepared afterwards
// reads the change (the selector's state counts it), so the display's cache and the
// smoothed mask follow every dab, undo and redo.

#include "tsfullscreencontrol.h"

#include "utilities/intimage.h"

#include <memory>

class ImageModImageSelector;
class ImageModVariable;
class PaintedMaskPair;
class TrayWidget;
class UndoCommandPaintControl;

// The brush radius in widget pixels, shared by every paint control and kept after one
// closes; never below 3.
extern int paintBrushRadius;

class TSPaintControl : public TSFullScreenControl
{
    Q_OBJECT

public:
    TSPaintControl(ImageModImageSelector* selector, ImageModVariable* variable, TSMediaWidget* display,
                   TrayWidget* tray);
    ~TSPaintControl() override;
    TSPaintControl(const TSPaintControl&) = delete;
    TSPaintControl& operator=(const TSPaintControl&) = delete;

    // Sizes the stamp for the display's scale and the selector's sharpness, rebuilding
    // it when either changed. A stamp that would be larger than the mask is not made:
    // dabs then weigh the pixels they cover directly, with the same values.
    void updateStamp();
    // One stamp into the mask at a control position; erasing subtracts it.
    void dab(QPointF position, bool erasing);

    ImageModImageSelector* fSelectorFilter; // not owned
    TrayWidget* fTray;
    bool fPainting = false;
    IntImage fStamp; // 16-bit grey, (2 fStampRadiusX + 1) x (2 fStampRadiusY + 1)
    int fStampRadiusX;
    int fStampRadiusY;
    float fStampSharpness = -1.0f; // the first dab builds the stamp
    bool fStampInline = false;     // the stamp is larger than the mask and weighed per dab
    UndoCommandPaintControl* fPendingCommand = nullptr; // the stroke's entry until the release

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    float brushSetting(const char* name) const; // held to 0..1, 0 when not a number

    QPoint fPointer;
    bool fPointerInside = false;
};

// The stamp's weight at column i, row j for the half sizes and the sharpness: full
// within the inner radius, none beyond the outer, an S-curve between.
float paintStampWeight(int i, int j, int radiusX, int radiusY, float sharpness);
