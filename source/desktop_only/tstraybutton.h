#pragma once

// TSTrayButton: the skinned button of a tile's button setting. It shows its label on
// one line, elided at the right to fit.

#include "tspushbutton.h"

#include "utilities/tsstring.h"

class TSTrayButton : public TSPushButton
{
    Q_OBJECT

public:
    explicit TSTrayButton(QWidget* parent);

    // Line breaks and tabs become blanks.
    void setLabelText(const GrowString& text);

    TSString label;

signals:
    void buttonPressed(QWidget* widget);

public slots:
    void onClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshText();
};

class ImageModVariable;

// The tile-control row of a Button setting, hidden, titled with the setting's label.
TSTrayButton* makeButtonControl(QWidget* parent, const ImageModVariable& variable);
