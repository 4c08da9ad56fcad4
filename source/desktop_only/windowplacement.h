#pragma once

// Where secondary windows open: a top-level window over the main window and on its
// screen, a floating tool window where it covers no other tool window.

#include <QPoint>
#include <QRect>

#include <vector>

class QWidget;

// The top-left corner that centres a window of that size on the owner's rectangle,
// moved as little as needed to lie wholly on the screen's area (its top-left corner
// wins when the window is larger than the area).
QPoint centredOver(const QRect& owner, const QSize& window, const QRect& screen);

// Moves a top-level window, at its final size, over the centre of the owner window,
// inside the available area of the owner's screen.
void placeOverWindow(QWidget* window, const QWidget* owner);

// The top-left corner for a rectangle that should cover none of the taken ones: its own
// place when that is free, else the free place beside or below a taken rectangle (a gap
// of 4) nearest to it, inside the bounds; its own place when no free one fits.
QPoint clearOf(const QRect& wanted, const std::vector<QRect>& taken, const QRect& bounds);

// Moves a floating tool window, a child widget, off the visible tool windows among the
// others, within its parent. All of them may have different parents.
void placeClearOf(QWidget* window, const std::vector<QWidget*>& others);
