#pragma once

// ColorChooserWidget: the control of a colour setting. Rectangle mode (0) shows a swatch,
// red, green and blue fields, a saturation-value rectangle and a hue strip; wheel mode (1)
// shows a hue wheel whose radius is the amount, for settings that take a hue and a
// strength. It holds hue, saturation, value and amount, each 0..1; the main window reads
// them back on colorChanged (chosenColor gives them as a colour on 0..255).
//
// Edits follow the tile-control protocol: editingStarted, then colorChanged after each
// change; the typed fields signal colorChanged only.

#include "utilities/colormath.h"
#include "utilities/growarray.h"

#include <QBrush>
#include <QImage>
#include <QLabel>
#include <QPen>
#include <QPoint>
#include <QRect>

class ImageModVariable;
class QLineEdit;
class QTimer;

class ColorChooserWidget : public QLabel
{
    Q_OBJECT

public:
    enum { kRectangleMode = 0, kWheelMode = 1 };
    enum { kDragHueStrip = 0, kDragSaturationValue = 1, kDragNone = 2 };

    ColorChooserWidget(QWidget* parent, int mode);
    ~ColorChooserWidget() override;

    // Red, green, blue and the fourth component (alpha, or the wheel's amount) on
    // 0..255, each clamped there (NaN as 0). Emits nothing.
    void setColor(float red, float green, float blue, float fourth);
    // Resizes and, in rectangle mode, places the fields, hiding what does not fit.
    void resizeControl(int width, int height);
    void updateMarkers();
    void updateRgbFields();
    // Sets the colour from a point of the widget; see the two modes in the source.
    void setFromPosition(int x, int y, bool pressed);
    bool isInCentreDot(int x, int y) const;
    // The wheel's picture for a square of `size` pixels.
    QImage renderWheelImage(int size) const;
    // The point of the wheel that shows the hue at the amount.
    QPointF wheelPosition(float hueFraction, float amountFraction) const;
    // The chosen colour as the setting stores it: hsvToRgb of hue, saturation and
    // value, and amount x 255.
    ColorRGBA chosenColor() const;

    int mode;
    QImage wheelImage;
    int centreDotRadius = 5;
    bool pressOutsideCentreDot = false;
    QLabel* rgbLabel = nullptr;       // rectangle mode only
    GrowArray<QLineEdit*> textFields; // rectangle mode only: red, green, blue
    float saturation = 0;
    float value = 0;
    float hue = 0; // a fraction of 360 degrees
    float amount = 1;
    float radiusPower = 1.5f;
    QLineEdit* redField = nullptr;
    QLineEdit* greenField = nullptr;
    QLineEdit* blueField = nullptr;
    QRect hueRect; // the hue strip, or the wheel's square
    QRect saturationValueRect;
    QRect swatchRect{QPoint(7, 7), QPoint(33, 24)};
    QPoint marker;
    QPoint hueMarker;
    int rowHeight = 18;
    int inset = 7;
    int gap = 3;
    int hueStripHeight = 14;
    int markerRadius = 7;
    QPen outlinePen{Qt::white, 1};
    QBrush brush{QColor(30, 30, 30, 80)};
    int dragTarget = kDragNone;
    QTimer* scrollTimer;
    QTimer* scrollFinishTimer;
    bool scrollIdle = true;
    float wheelHorizontal = 0; // wheel movement not yet applied
    float wheelVertical = 0;
    QPoint wheelPointer; // where the last wheel event was
    GrowArray<QObject*> ownedObjects;

signals:
    void colorChanged(QWidget* widget);
    void editingStarted(QWidget* widget);

public slots:
    void textEdited();
    void scrollTimerFired();
    void scrollFinishTimerFired();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAreas();
    void setFromRgb(const float* rgb);
    bool applyPosition(int x, int y, bool pressed);
    QColor currentColor() const;
};

// The tile-control row of a Color setting (other than the on-image picker): a chooser,
// hidden, in wheel mode for display kind 6, loaded with the setting's colour.
ColorChooserWidget* makeColorControl(QWidget* parent, const ImageModVariable& variable);
// Stores the chooser's colour into the setting, which becomes a Color if it is not one.
void writeColorControl(const ColorChooserWidget& chooser, ImageModVariable& variable);
// Sizes the chooser from its share of the panel's width: the rectangle at most 300 x 130,
// the wheel a square of at most 150.
void sizeColorControl(ColorChooserWidget& chooser, int share);
