#pragma once

// ToneCurveWidget: the editor of a curve setting. It draws the smoothed curve over a
// grid and a reference line, with its control points as small circles. A click inserts a
// point, a drag moves one (an inner point dragged far off the plot is deleted, as Delete
// and Backspace delete the hovered one), the wheel nudges the hovered point. Modes: 0 a
// tone curve (the diagonal for reference), 1 and 2 a curve over a brightness or a
// saturation strip, 3 a hue curve over a hue strip whose handle sets the hue offset.
//
// Edits follow the tile-control protocol: editingStarted, then curveChanged after each
// change; the main window reads `curve` back. A right click signals rightClicked.

#include "utilities/curve.h"
#include "utilities/growarray.h"

#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class ImageModVariable;
class QTimer;

class ToneCurveWidget : public QWidget
{
    Q_OBJECT

public:
    enum { kModeTone = 0, kModeBrightness = 1, kModeSaturation = 2, kModeHue = 3 };

    ToneCurveWidget(QWidget* parent, int mode);
    ~ToneCurveWidget() override;

    // Takes the curve's points, table, hue offset and cyclic flag; no point stays pressed
    // or selected. A curve of fewer than two points is edited as the identity.
    void setCurve(const Curve& source);
    // Replaces the reference line drawn behind the curve.
    void setReferenceLine(const GrowArray<CurvePoint>& points);

    QPen curvePen;
    QPen shadowPen;
    QPen pointPen;
    QPen selectedPointPen;
    QPen gridPen;
    QPen referencePen;
    bool hovered = false;
    QPixmap hueHandleImage;
    QRect hueHandleRect;
    float hueHandlePosition = 0; // -1..1; 0 is the middle of the strip
    bool draggingHueHandle = false;
    Curve curve;
    int pressedPoint = -1;
    int selectedPoint = -1; // hovered, or the last one inserted
    int mode;
    float margin = 10;
    float plotWidth = 0;
    float plotHeight = 0;
    float stripHeight = 0;
    QRect stripRect;
    QPoint lastPointerPosition;
    float grabX = 0; // from the pointer to the dragged point, in curve units
    float grabY = 0;
    QTimer* scrollTimer;
    QTimer* scrollFinishTimer;
    bool scrollIdle = true;
    float wheelHorizontal = 0;
    float wheelVertical = 0;
    GrowArray<CurvePoint> referencePoints;
    GrowArray<QObject*> ownedObjects;

signals:
    void editingStarted(QWidget* widget);
    void curveChanged(QWidget* widget);
    void rightClicked(QWidget* widget);

public slots:
    void scrollTimerFired();
    void scrollFinishTimerFired();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The plot, the strip and the hue handle for the current size.
    void updatePlotArea();
    bool hasPlot() const { return plotWidth > 0 && plotHeight > 0; }
    QPointF curvePosition(const QPoint& at) const;
    QPoint pixelOf(const CurvePoint& p) const;
    // Stores a dragged or nudged point: inside the plot, between its neighbours, the ends
    // of a hue curve tied together.
    void placePoint(int index, float x, float y);
    void setHueHandlePosition(float position);
    bool isEndPoint(int index) const { return index == 0 || index == curve.points.count - 1; }
};

// The tile-control row of a Curve setting: an editor, hidden, in the mode of the display
// kind (9, 10, 11: modes 1 to 3, else 0), loaded with the curve and, when the setting
// carries one, its reference line.
ToneCurveWidget* makeCurveControl(QWidget* parent, const ImageModVariable& variable);
// Stores the editor's curve into the setting, which becomes a Curve if it is not one.
void writeCurveControl(const ToneCurveWidget& editor, ImageModVariable& variable);
// Loads the setting's curve again when it differs from the editor's (points or hue offset).
void syncCurveControl(ToneCurveWidget& editor, const ImageModVariable& variable);
// Sizes the editor from its share of the panel's width: mode 0 a square of at most 250,
// the strip modes at most 600 wide and half as high.
void sizeCurveControl(ToneCurveWidget& editor, int share);
