/*
 * Works out window positions with plain rectangle arithmetic and then applies them to widgets.
 * centredOver and clearOf know nothing of widgets. placeOverWindow and placeClearOf collect the
 * geometry in global coordinates, ask them for a corner and move the window there.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kGap = 4;

// The outer max lets the area's start win when the length does not fit. In an area 0 to 1000,
// start 900 with length 300 gives 700, while length 1200 gives 0.
int clampInto(int start, int length, int areaStart, int areaLength)
{
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

bool coversAny(const QRect& place, const std::vector<QRect>& taken)
{
    return std::any_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(place); });
}

// Global coordinates make widgets with different parents comparable.
QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

QPoint centredOver(const QRect& owner, const QSize& window, const QRect& screen)
{
    // An owner of 1000 × 800 at the origin has its centre at (499, 399) and a 400 × 300 window at
    // (199, 149), which gives (300, 250).
    const QPoint centred = owner.center() - QRect(QPoint(0, 0), window).center();
    return QPoint(clampInto(centred.x(), window.width(), screen.x(), screen.width()),
                  clampInto(centred.y(), window.height(), screen.y(), screen.height()));
}

void placeOverWindow(QWidget* window, const QWidget* owner)
{
    if (!window || !owner)
        return;
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : owner->frameGeometry();
    window->move(centredOver(owner->frameGeometry(), window->frameGeometry().size(), area));
}

QPoint clearOf(const QRect& wanted, const std::vector<QRect>& taken, const QRect& bounds)
{
    // The bounds are not consulted here: a wanted place that is free is kept even when it reaches
    // outside them.
    if (!coversAny(wanted, taken))
        return wanted.topLeft();
    std::vector<QPoint> candidates;
    for (const QRect& t : taken) {
        // right() and bottom() are the last pixels inside, hence the + 1. For a rectangle 50 wide
        // at x 100, right() is 149 and the candidate starts at 154, leaving 150 to 153 free.
        candidates.emplace_back(t.right() + 1 + kGap, t.top());
        candidates.emplace_back(t.left(), t.bottom() + 1 + kGap);
        candidates.emplace_back(t.left() - kGap - wanted.width(), t.top());
        candidates.emplace_back(t.left(), t.top() - kGap - wanted.height());
    }
    const auto distance = [&](const QPoint& p) { return (p - wanted.topLeft()).manhattanLength(); };
    // A stable sort keeps ties in the order right, below, left, above, so the result is
    // predictable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const QPoint& a, const QPoint& b) { return distance(a) < distance(b); });
    for (const QPoint& corner : candidates) {
        const QRect place(corner, wanted.size());
        // A place beside one rectangle may still cover another, so each candidate is tested
        // against all of them.
        if (bounds.contains(place) && !coversAny(place, taken))
            return corner;
    }
    return wanted.topLeft();
}

void placeClearOf(QWidget* window, const std::vector<QWidget*>& others)
{
    if (!window || !window->parentWidget())
        return;
    std::vector<QRect> taken;
    for (const QWidget* other : others)
        if (other && other != window && other->isVisible())
            taken.push_back(globalRect(other));
    QWidget* parent = window->parentWidget();
    // The parent's area less the pixel a dragged sub-window keeps free at its far edges.
    const QRect bounds = globalRect(parent).adjusted(0, 0, -1, -1);
    const QPoint corner = clearOf(globalRect(window), taken, bounds);
    // A child widget is moved in its parent's coordinates, so the global corner is converted back.
    window->move(parent->mapFromGlobal(corner));
}
