#pragma once

// The shapes and colours every skin picture is made of, so the pictures share one look:
// dark grey panels with a one-pixel edge and a faint top light, light grey glyphs, and
// one blue accent for what is active or selected.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QBrush;
class QPainter;

namespace skinpaint {

// The palette.
inline const QColor kAccent(55, 133, 205);
inline const QColor kAccentLight(75, 153, 225);
inline const QColor kAccentDeep(36, 96, 156);
inline const QColor kGlyph(216, 216, 216);
inline const QColor kGlyphDim(138, 138, 138);
inline const QColor kGlyphDark(58, 58, 58);
inline const QColor kWarning(208, 67, 58);

inline QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

enum class Direction { Up, Down, Left, Right };

QPainterPath roundedRect(const QRectF& rect, qreal radius);

// A rounded panel: the fill covers the shape and a one-pixel edge of the edge colour
// lies over its rim (Qt::NoBrush leaves only the edge); the highlight, when valid,
// lights the top row inside the edge.
void panel(QPainter& painter, const QRectF& outer, qreal radius, const QBrush& fill, const QColor& edge,
           const QColor& highlight = QColor());

// The same with a panel that has no edge of its own.
void flatPanel(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
               const QColor& highlight = QColor());

// Strokes the path with round caps and joins.
void stroke(QPainter& painter, const QPainterPath& path, qreal width, const QColor& colour);

void disc(QPainter& painter, const QPointF& centre, qreal radius, const QBrush& brush);
// A soft shadow under a round shape: rings of falling alpha.
void discShadow(QPainter& painter, const QPointF& centre, qreal radius, qreal spread, int alpha);
void roundedShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal spread, int alpha);

// Open polyline shapes, for stroking.
QPainterPath chevron(const QPointF& centre, qreal halfWidth, qreal depth, Direction pointing);
QPainterPath cross(const QPointF& centre, qreal half);
QPainterPath plus(const QPointF& centre, qreal half);
// Closed shapes, for filling or stroking.
QPainterPath star(const QPointF& centre, qreal outer, qreal inner);
QPainterPath triangle(const QPointF& centre, qreal halfWidth, qreal depth, Direction pointing);

// Rectangles on the logical grid, for crisp lines.
void bar(QPainter& painter, qreal x, qreal y, qreal w, qreal h, const QColor& colour);
// A plus of two one-pixel bars, for a centre on a half pixel (the middle of an odd size).
void crispPlus(QPainter& painter, const QPointF& centre, qreal length, const QColor& colour);

} // namespace skinpaint
