#pragma once

// TSTabButton: a checkable skinned tab, horizontal (document tabs) or vertical (the tool
// panel's tab column), sized to its label and drawing the label itself. Users write the
// label and the forced length and then call updateSize.

#include "utilities/growstring.h"

#include <QPushButton>
#include <QString>

class TSTabButton : public QPushButton
{
    Q_OBJECT

public:
    // orientation 1: vertical; anything else: horizontal.
    TSTabButton(int id, QWidget* parent, const char* text, int orientation);

    void setActive(bool active);
    void updateSize();

    GrowString label;
    QString shownText; // the label, elided when the tab is forced shorter
    int id;
    int orientation;
    int forcedLength = -1; // -1: none; otherwise the length the tab must not exceed

signals:
    void buttonPressed(QWidget* widget);

public slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
