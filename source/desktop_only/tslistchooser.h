#pragma once

// TSListChooser: the drop-down control of Choice and MultiChoice settings. A skinned
// button shows the current item; its pop-up list opens above it, follows the pointer,
// scrolls and takes the keyboard. Hovering reports the item so that the caller can
// preview it before the user commits.
//
// One open period gives at most one itemAboutToChange, any number of itemHovered, and
// ends with itemChanged then listToggled (a choice, Return, Escape or focus lost
// outside the button), or with listToggled alone when the button closes the list.

#include "tspushbutton.h"

#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <QLabel>

class TSListChooserList;
class TSScroller;

class TSListChooser : public TSPushButton
{
    Q_OBJECT

public:
    explicit TSListChooser(QWidget* parent);
    ~TSListChooser() override;

    void updateButtonText();
    // Centres the list above the button, overlapping it by 4 pixels.
    void positionList();

    TSListChooserList* list; // a child of the chooser's parent
    QLabel* arrow;
    GrowArray<QObject*> ownedObjects;
    int currentIndex = 0;
    int hoveredIndex = -1; // -1: nothing hovered since the list opened
    GrowArray<GrowString> items;
    bool hoverNotification = true;
    int listMargin = 5;

signals:
    void itemChanged(QWidget* sender);
    void itemHovered(QWidget* sender);
    void itemAboutToChange(QWidget* sender);
    void listToggled(QWidget* sender);

public slots:
    void itemChosenFromList(int index);
    void itemHoveredFromList(int index);
    void mainButtonPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class TSListChooserList : public QLabel
{
    Q_OBJECT

public:
    explicit TSListChooserList(QWidget* parent);

    // Computes the row tops, the width that fits the names and the height.
    void layoutItems();
    // Keeps the scroll offset in range and, when asked, the hovered row in view.
    void updateScroller(bool keepVisible);

    GrowArray<GrowString> names;
    GrowArray<int> rowTops; // one per row, then the bottom of the last row
    int hoveredRow = -1;
    int currentRow = 0;
    int separatorIndex = 5; // > 0: a gap and a line above that row
    int rowHeight = 22;
    int maxListHeight = -1; // -1: none; the list scrolls beyond it
    int scrollOffset = 0;   // <= 0
    int topMargin = 10;
    int bottomMargin = 6;
    int textInset = 10;
    int separatorGap = 10;
    TSScroller* scroller;

signals:
    void itemChosen(int index);
    void hoverItemChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int closingTop() const;
};

class ImageModVariable;

// The tile-control row of a Choice setting, hidden: the shown names, the selection, the
// separator, hover reports only when the setting previews hovered entries, and a list
// at most 500 pixels high placed above the chooser.
TSListChooser* makeListControl(QWidget* parent, const ImageModVariable& variable);
// Stores the chooser's index as the setting's selected and second index; the setting
// becomes a Choice if it is not one.
void writeListControl(const TSListChooser& chooser, ImageModVariable& variable);
// Shows the setting's selection when the chooser shows neither it as current nor as
// hovered, and it names an entry.
void syncListControl(TSListChooser& chooser, const ImageModVariable& variable);
