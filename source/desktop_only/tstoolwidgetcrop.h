#pragma once

// TSToolWidgetCrop: the on-image crop and straighten tool. Laid over the media display
// (its parent while open), it draws the crop rectangle over the whole uncropped picture,
// darkens what will be cut away, shows a rule-of-thirds grid while the user works and a
// label of the kept area in source pixels while a drag lasts, and lets the user drag the
// four edges, the four corners or the whole rectangle. The controls edit a working copy
// of the tray's crop; the tray's crop changes only at endEditing.
//
// Margins are fractions of the full picture cut away at each side. Edge drags keep at
// least one source pixel and 10 widget pixels per axis; an empty image rectangle takes
// no pointer input.

#include "tstoolwidget.h"

#include "filters/utility/imagemodcrop.h"

#include <QBrush>
#include <QPen>

class QTimer;
class TSMediaWidget;

class TSToolWidgetCrop : public TSToolWidget
{
    Q_OBJECT

public:
    TSToolWidgetCrop();

    // The width/height ratio an output-size filter imposes (0 or less: none) and whether
    // it may be turned over to follow a portrait or landscape crop. The main window calls
    // it right after beginEditing.
    void setAspectRatio(float ratio, bool mayTurnOver);

    void beginEditing(ImageMod* filter) override;
    // Switches off the crop, output-size and border filters directly in the list, so
    // that the display shows the whole source; afterRender switches them on again.
    void beforeRender(GrowArray<ImageMod*> filters) override;
    void afterRender(GrowArray<ImageMod*> filters) override;
    bool updateControlVisibility() override;
    void setImageRect(QRectF rect) override;
    void variableChanged(ImageModVariable* variable) override;
    void endEditing() override;

    GrowArray<ImageMod*> disabledFilters;
    double imageX = 0.0, imageY = 0.0, imageWidth = 0.0, imageHeight = 0.0;
    float savedPreviewAngle = 0.0f;
    ImageModCrop* trayCrop = nullptr; // the tray's crop being edited; null when idle
    ImageModCrop workingCrop;         // what the controls edit
    ImageModCrop snapshotCrop;        // the tray's crop as editing began
    float imposedRatio = -1.0f;
    bool ratioMayTurnOver = true;
    ImageModVariable* doneVariable = nullptr;
    ImageModVariable* resetVariable = nullptr;
    ImageModVariable* straightenVariable = nullptr;   // the working crop's
    ImageModVariable* aspectVariable = nullptr;       // the working crop's
    ImageModVariable* customAspectVariable = nullptr; // the working crop's
    float marginLeft = 0.0f, marginRight = 0.0f, marginTop = 0.0f, marginBottom = 0.0f;
    bool grabLeft = false, grabRight = false, grabTop = false, grabBottom = false, grabWhole = false;
    double lastX = 0.0, lastY = 0.0;
    bool leftButtonHeld = false;
    QBrush shadeBrush;    // outside the kept area
    QPen gridPen;         // its alpha shows or hides the grid
    QPen edgePen;
    QPen highlightPen;    // the grabbed edge
    QBrush dotBrush;
    QBrush highlightDotBrush;
    QTimer* gridTimer;    // while it runs the grid shows
    int labelLeft = 0, labelTop = 0, labelWidth = 0, labelHeight = 0; // source pixels

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TSMediaWidget* mediaWidget() const;
    bool imageRectUsable() const;
    bool anyGrab() const;
    // The ratio the kept area has for a rectangle of on-screen aspect o: the imposed one,
    // else the crop's aspect choice, turned over to o's orientation when allowed; 0 or
    // less for none.
    float keptRatio(double o) const;
    void commit();
    void hitTest(double x, double y);
    void drag(double x, double y);
    void dragWhole(float dx, float dy);
    void clampMargins(); // each to 0..1
};
