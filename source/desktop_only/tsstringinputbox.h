#pragma once

// TSStringInputBox: the control of a File setting. A skinned panel with a text field
// for the path and an ellipsis button that opens the open-file dialog limited to the
// setting's file types. Like every tile control it signals editingStarted before and
// stringChanged after a change, each with the box itself.

#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class TSPushButton;

class TSStringInputBox : public QWidget
{
    Q_OBJECT

public:
    explicit TSStringInputBox(QWidget* parent);
    ~TSStringInputBox() override;

    // Lays the children out for a box w wide at its current height.
    void setFieldWidth(int w);
    // With emitSignals, editingStarted comes before and stringChanged after the change.
    void setText(const GrowString& newText, bool emitSignals);

    GrowString text;
    GrowArray<GrowString> fileTypes; // each entry one or more extensions, blank-separated, without dot
    float boxWidth = 200;
    float boxHeight = 40;
    float centreY = 20;
    float centreX = 100;
    QLabel* background;
    QLabel* icon;
    TSPushButton* fileButton;
    QLineEdit* textField;
    GrowArray<QObject*> ownedObjects;

signals:
    void editingStarted(QWidget* widget);
    void stringChanged(QWidget* widget);

public slots:
    void textEdited();
    void chooseFileButtonPressed();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class ImageModVariable;

// The tile-control row of a File setting, hidden: its file types and its path.
TSStringInputBox* makeTextControl(QWidget* parent, const ImageModVariable& variable);
// Stores the box's text as the setting's path; the setting becomes a File if needed.
void writeTextControl(const TSStringInputBox& box, ImageModVariable& variable);
