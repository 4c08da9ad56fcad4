/*
 * Draws the basic shapes of the pictures in whatever coordinates the caller's painter has set up,
 * so sizes here are units of that system and not image pixels. The path functions build and return
 * geometry without a painter; the painting functions fill or stroke it. Those that change the pen,
 * brush or clip save the painter first and restore it at the end, so the caller's own state
 * survives the call. Clips are intersected with the one already set, which keeps nested drawing
 * inside the caller's bounds.
 */
#include "skinpainter.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace skinpaint {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void panel(QPainter& painter, const QRectF& outer, qreal radius, const QBrush& fill, const QColor& edge,
           const QColor& highlight)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const QPainterPath shape = roundedRect(outer, radius);
    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    // The inner radius is one less than the outer, so the edge keeps its width of one around the
    // corners: 5 outside gives 4 inside. A radius below 1 would turn negative here and is held at
    // 0.
    const QPainterPath inside = roundedRect(inner, std::max<qreal>(0, radius - 1));
    // The fill covers the whole shape and the edge lies over it, so no seam shows
    // between them where the corners are antialiased.
    if (fill.style() != Qt::NoBrush) {
        painter.setBrush(fill);
        painter.drawPath(shape);
    }
    painter.setBrush(edge);
    painter.drawPath(shape.subtracted(inside));
    if (highlight.isValid()) {
        // The light is a plain rectangle as wide as the inner shape; the clip cuts its ends to the
        // rounded corners, so it does not lie over the edge.
        painter.setClipPath(inside, Qt::IntersectClip);
        painter.fillRect(QRectF(inner.left(), inner.top(), inner.width(), 1), highlight);
    }
    painter.restore();
}

void flatPanel(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QColor& highlight)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QPainterPath shape = roundedRect(rect, radius);
    painter.drawPath(shape);
    if (highlight.isValid()) {
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), highlight);
    }
    painter.restore();
}

void stroke(QPainter& painter, const QPainterPath& path, qreal width, const QColor& colour)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

void disc(QPainter& painter, const QPointF& centre, qreal radius, const QBrush& brush)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void discShadow(QPainter& painter, const QPointF& centre, qreal radius, qreal spread, int alpha)
{
    // The discs lie over each other, six layers in the middle and one in the outermost ring. The
    // alpha is split by integer division: 70 gives 11 a layer, about 59 where six overlap, and a
    // value below 6 gives no shadow.
    const int steps = 6;
    for (int i = steps; i >= 1; --i) {
        const qreal r = radius + spread * i / steps;
        disc(painter, centre, r, QColor(0, 0, 0, alpha / steps));
    }
}

void roundedShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal spread, int alpha)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = 6;
    for (int i = steps; i >= 1; --i) {
        // The radius grows with the outset, so the layers stay parallel around the corners: radius
        // 5 with spread 1 ends at radius 6.
        const qreal d = spread * i / steps;
        painter.setBrush(QColor(0, 0, 0, alpha / steps));
        painter.drawPath(roundedRect(rect.adjusted(-d, -d, d, d), radius + d));
    }
    painter.restore();
}

QPainterPath chevron(const QPointF& c, qreal halfWidth, qreal depth, Direction pointing)
{
    QPainterPath path;
    const qreal h = depth / 2;
    switch (pointing) {
    case Direction::Down:
        path.moveTo(c.x() - halfWidth, c.y() - h);
        path.lineTo(c.x(), c.y() + h);
        path.lineTo(c.x() + halfWidth, c.y() - h);
        break;
    case Direction::Up:
        path.moveTo(c.x() - halfWidth, c.y() + h);
        path.lineTo(c.x(), c.y() - h);
        path.lineTo(c.x() + halfWidth, c.y() + h);
        break;
    case Direction::Right:
        path.moveTo(c.x() - h, c.y() - halfWidth);
        path.lineTo(c.x() + h, c.y());
        path.lineTo(c.x() - h, c.y() + halfWidth);
        break;
    case Direction::Left:
        path.moveTo(c.x() + h, c.y() - halfWidth);
        path.lineTo(c.x() - h, c.y());
        path.lineTo(c.x() + h, c.y() + halfWidth);
        break;
    }
    return path;
}

QPainterPath triangle(const QPointF& centre, qreal halfWidth, qreal depth, Direction pointing)
{
    QPainterPath path = chevron(centre, halfWidth, depth, pointing);
    path.closeSubpath();
    return path;
}

QPainterPath cross(const QPointF& c, qreal half)
{
    QPainterPath path;
    path.moveTo(c.x() - half, c.y() - half);
    path.lineTo(c.x() + half, c.y() + half);
    path.moveTo(c.x() + half, c.y() - half);
    path.lineTo(c.x() - half, c.y() + half);
    return path;
}

QPainterPath plus(const QPointF& c, qreal half)
{
    QPainterPath path;
    path.moveTo(c.x() - half, c.y());
    path.lineTo(c.x() + half, c.y());
    path.moveTo(c.x(), c.y() - half);
    path.lineTo(c.x(), c.y() + half);
    return path;
}

QPainterPath star(const QPointF& c, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Starts straight up, as y grows downwards, and goes on in steps of 36 degrees; even
        // points lie on the outer radius and odd ones on the inner.
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const qreal r = i % 2 == 0 ? outer : inner;
        const QPointF point(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

void bar(QPainter& painter, qreal x, qreal y, qreal w, qreal h, const QColor& colour)
{
    painter.fillRect(QRectF(x, y, w, h), colour);
}

void crispPlus(QPainter& painter, const QPointF& c, qreal length, const QColor& colour)
{
    // For centre 13.5 and length 9 the bar runs from 9 to 18 and its thickness from 13 to 14, so
    // its sides fall on whole units and stay sharp under antialiasing.
    bar(painter, c.x() - length / 2, c.y() - 0.5, length, 1, colour);
    bar(painter, c.x() - 0.5, c.y() - length / 2, 1, length, colour);
}

} // namespace skinpaint
