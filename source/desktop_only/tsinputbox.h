#pragma once

// TSInputBox: the typed-number control of a Float setting shown as whole numbers or
// three decimals: a skinned panel with one centred text field. It signals like the
// slider, so the main window treats both alike. It quantises but does not clamp.

#include "utilities/growarray.h"

#include <QWidget>

class QLabel;
class QLineEdit;

// The parts both input boxes are made of: the nine-slice panel behind them, and the
// centred text field placed for a box whose centre is at centreX.
QLabel* makeInputBoxBackground(QWidget* box);
QLineEdit* makeInputBoxField(QWidget* box, float centreX);

class TSInputBox : public QWidget
{
    Q_OBJECT

public:
    explicit TSInputBox(QWidget* parent);
    ~TSInputBox() override;

    void setFieldWidth(int width);
    // Stores x truncated towards zero to a multiple of 1 / scale and shows it; with
    // emitSignals, the change is one edit.
    void setValue(float x, bool emitSignals);

    int displayKind = 0;
    float scale = 1;      // 1 for whole numbers, 1000 for three decimals
    float minimum = -100; // the setting's range; the box does not clamp to it
    float maximum = 100;
    float value = 0;
    float boxWidth = 200;
    float boxHeight = 40;
    float centreY = 20;
    float centreX = 100;
    QLabel* background;
    QLineEdit* textField;
    GrowArray<QObject*> ownedObjects;

signals:
    void sliderChanged(QWidget* widget);
    void editingStarted(QWidget* widget);

public slots:
    void textEdited();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override; // swallows every key
    void paintEvent(QPaintEvent* event) override;  // the children draw everything
};

class ImageModVariable;

// The tile-control row of a Float setting of display kind 3 (whole numbers) or 4
// (three decimals), hidden: the setting's slider range, its value shown without signals.
TSInputBox* makeInputBoxControl(QWidget* parent, const ImageModVariable& variable);
// Stores the box's value into the setting, which becomes a Float if it is not one.
void writeInputBoxControl(const TSInputBox& box, ImageModVariable& variable);
// Shows the setting's value, without signals, when it differs from the box's.
void syncInputBoxControl(TSInputBox& box, const ImageModVariable& variable);
