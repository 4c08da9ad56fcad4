/*
 * Lets the user drag a rectangle over the displayed picture and stores it in the variable as four
 * insets from the picture's edges. A press picks a handle or the whole rectangle and notes the
 * starting insets and picture rectangle; each move then updates those pointer-driven insets,
 * writes them to the variable, snaps the stored copy and announces the change. Painting and hit
 * testing both rebuild the rectangle from the stored insets. Moves depend on the state the press
 * has set up. Snapping also collects guide lines, which stay visible until a move finds none, the
 * timer runs out or the button is released.
 */
#include "tsboundarychoosercontrol.h"

#include "tsmediawidget.h"

#include "filters/engine/imagemodvariable.h"
#include "platform/random.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// The Boundary value's order.
constexpr int kLeft = 0;
constexpr int kTop = 1;
constexpr int kRight = 2;
constexpr int kBottom = 3;

constexpr int kGuideMilliseconds = 3000;

// Stands in for NaN and infinite stored insets, so the geometry built from them stays finite.
float finiteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// The mean side of the image rectangle: the unit of the insets.
double meanSide(const QRectF& image)
{
    return (image.width() + image.height()) / 2.0;
}

// One unit of inset is the same number of pixels on all four sides, so equal insets mean equal
// margins. For a 600 by 400 picture at the origin g is 500, and insets 0.1, 0.1, 0.2, 0.1 give a
// 450 by 300 rectangle at (50, 50).
QRectF rectangleFor(const QRectF& image, double g, float left, float top, float right, float bottom)
{
    return QRectF(image.x() + g * left, image.y() + g * top, image.width() - g * (left + right),
                  image.height() - g * (top + bottom));
}

} // namespace

TSBoundaryChooserControl::TSBoundaryChooserControl(ImageModVariable* variable, TSMediaWidget* display)
    : TSFullScreenControl(display)
    , fVariable(variable)
    , fGuideTimer(new QTimer(this))
{
    fGuideTimer->setSingleShot(true);
    fGuideTimer->setInterval(kGuideMilliseconds);
    connect(fGuideTimer, &QTimer::timeout, this, &TSBoundaryChooserControl::guideTimerFired);
}

// Points into the variable's own storage, so writing through it changes the variable at once. The
// result is null without a variable or when it has no boundary data, and callers must check for
// that.
float* TSBoundaryChooserControl::insets() const
{
    ImageModVariableDataBoundary* boundary = fVariable ? fVariable->boundaryData() : nullptr;
    return boundary ? boundary->rect : nullptr;
}

// Follows the picture's current place in the control; without insets it is the whole picture.
QRectF TSBoundaryChooserControl::boundaryRect() const
{
    const float* v = insets();
    const QRectF image = imageRectHere();
    if (!v)
        return image;
    return rectangleFor(image, meanSide(image), finiteOrZero(v[kLeft]), finiteOrZero(v[kTop]),
                        finiteOrZero(v[kRight]), finiteOrZero(v[kBottom]));
}

void TSBoundaryChooserControl::refresh()
{
    update();
}

void TSBoundaryChooserControl::mousePressEvent(QMouseEvent* event)
{
    // Cleared first, so a press that is turned away leaves no earlier drag for the moves to
    // continue.
    fDragMode = kDragNone;
    const float* v = insets();
    const QRectF image = imageRectHere();
    // Without a picture there is nothing to measure the rectangle by.
    if (!v || !displayHasMedia() || meanSide(image) <= 0.0) {
        event->ignore();
        return;
    }
    const QRectF b = boundaryRect();
    const double x = event->pos().x();
    const double y = event->pos().y();
    const double r = handleRadius;
    const auto near = [&](double px, double py) { return std::hypot(x - px, y - py) <= r; };
    const double cx = b.x() + b.width() / 2.0;
    const double cy = b.y() + b.height() / 2.0;
    const struct
    {
        double x, y;
        int mode;
    } handles[] = {
        {b.left(), b.top(), kDragTopLeft},     {b.right(), b.top(), kDragTopRight},
        {b.left(), b.bottom(), kDragBottomLeft}, {b.right(), b.bottom(), kDragBottomRight},
        {b.left(), cy, kDragLeft},             {cx, b.top(), kDragTop},
        {b.right(), cy, kDragRight},           {cx, b.bottom(), kDragBottom},
    };
    for (const auto& handle : handles)
        if (fDragMode == kDragNone && near(handle.x, handle.y))
            fDragMode = handle.mode;
    // The inside counts only when no handle was hit, and reaches one handle radius beyond the
    // outline.
    if (fDragMode == kDragNone && b.x() - r < x && x < b.x() + b.width() + r && b.y() - r < y &&
        y < b.y() + b.height() + r)
        fDragMode = kDragWhole;

    // These copies follow the pointer without snapping for the whole drag, while the variable
    // holds the snapped result.
    fLeft = finiteOrZero(v[kLeft]);
    fTop = finiteOrZero(v[kTop]);
    fRight = finiteOrZero(v[kRight]);
    fBottom = finiteOrZero(v[kBottom]);
    fLastX = x;
    fLastY = y;
    fSnapDistance = static_cast<float>(snapDistance);
    // The picture rectangle is kept for the drag, so all its moves convert pixels to insets by the
    // same measure.
    fSnapImage = image;
    if (fDragMode == kDragNone) {
        event->ignore();
        return;
    }
    // Emitted while the variable still holds its old values; the first write comes with a move.
    emit aboutToAdjust(this);
    event->accept();
}

void TSBoundaryChooserControl::mouseMoveEvent(QMouseEvent* event)
{
    float* value = insets();
    const QRectF image = fSnapImage;
    const double g = meanSide(image);
    // The drag mode outlives the release, so it is this button test that keeps later hovering from
    // moving the rectangle. Another button held together with the left one also suspends the drag.
    if (event->buttons() != Qt::LeftButton || fDragMode == kDragNone || !value || g <= 0.0 ||
        !displayHasMedia()) {
        event->ignore();
        return;
    }
    const double x = event->pos().x();
    const double y = event->pos().y();
    const int m = fDragMode;
    if (m == kDragTop || m == kDragTopLeft || m == kDragTopRight)
        fTop = static_cast<float>((y - image.y()) / g);
    if (m == kDragLeft || m == kDragTopLeft || m == kDragBottomLeft)
        fLeft = static_cast<float>((x - image.x()) / g);
    // Right and bottom insets are measured inwards from the far edge: with a picture from 0 to 600
    // and g at 500, a pointer at x 500 gives 0.2.
    if (m == kDragRight || m == kDragTopRight || m == kDragBottomRight)
        fRight = static_cast<float>((image.x() + image.width() - x) / g);
    if (m == kDragBottom || m == kDragBottomRight || m == kDragBottomLeft)
        fBottom = static_cast<float>((image.y() + image.height() - y) / g);
    // Opposite insets change by opposite amounts, which keeps the size: 25 pixels to the right at
    // g 500 adds 0.05 to the left inset and takes 0.05 from the right.
    if (m == kDragWhole) {
        const float dx = static_cast<float>((x - fLastX) / g);
        const float dy = static_cast<float>((y - fLastY) / g);
        fLeft += dx;
        fRight -= dx;
        fTop += dy;
        fBottom -= dy;
    }

    // The snaps change only the stored value: the next move starts again from where the
    // pointer drives the edges, so a snapped edge lets go once the pointer moves away.
    const float before[4] = {finiteOrZero(value[kLeft]), finiteOrZero(value[kTop]), finiteOrZero(value[kRight]),
                             finiteOrZero(value[kBottom])};
    // The unsnapped insets go in first, because the snap functions overwrite only the sides that
    // snap.
    value[kLeft] = fLeft;
    value[kTop] = fTop;
    value[kRight] = fRight;
    value[kBottom] = fBottom;
    const QRectF moved = rectangleFor(image, g, fLeft, fTop, fRight, fBottom);
    fGuides.clear();
    if (m == kDragWhole)
        snapMovedRectangle(value, moved, g);
    else
        snapEdges(value, before, moved, g);

    const double ix = image.x();
    const double iy = image.y();
    const double iw = image.width();
    const double ih = image.height();
    // An exact comparison is enough, since snapping to the picture's edge stores a plain 0. Sides
    // that were not dragged get their guide too when they lie on the edge.
    if (value[kLeft] == 0.0f)
        fGuides.insert(fGuides.end(), {QPointF(ix, iy), QPointF(ix, iy + ih)});
    if (value[kRight] == 0.0f)
        fGuides.insert(fGuides.end(), {QPointF(ix + iw, iy), QPointF(ix + iw, iy + ih)});
    if (value[kTop] == 0.0f)
        fGuides.insert(fGuides.end(), {QPointF(ix, iy), QPointF(ix + iw, iy)});
    if (value[kBottom] == 0.0f)
        fGuides.insert(fGuides.end(), {QPointF(ix, iy + ih), QPointF(ix + iw, iy + ih)});

    const bool shown = !fGuides.empty();
    // Starting a running timer restarts it, so the guides last the full interval after the latest
    // move that found some.
    if (shown)
        fGuideTimer->start(kGuideMilliseconds);
    else
        fGuideTimer->stop();
    fGuidesShown = shown;
    update();
    emit didAdjust(this);
    event->accept();
    fLastX = x;
    fLastY = y;
}

// Snaps the position and never the size: each snap sets both insets of an axis from the moved
// rectangle's width or height. The two axes are handled independently.
void TSBoundaryChooserControl::snapMovedRectangle(float* value, const QRectF& moved, double g)
{
    const QRectF& image = fSnapImage;
    const double s = fSnapDistance;
    const double ix = image.x();
    const double iy = image.y();
    const double iw = image.width();
    const double ih = image.height();
    // Centring goes before the edges. With a picture 600 wide, a rectangle 300 wide and g 500,
    // both side insets become 0.3; snapping to the left edge instead would give 0 and 0.6.
    if (std::fabs((ix + iw / 2.0) - (moved.x() + moved.width() / 2.0)) < s) {
        value[kLeft] = value[kRight] = static_cast<float>((iw - moved.width()) / 2.0 / g);
        fGuides.insert(fGuides.end(), {QPointF(ix + iw / 2.0, iy), QPointF(ix + iw / 2.0, iy + ih)});
    } else {
        // At most one of the two edge snaps can apply here: were both edges within the distance,
        // the centre would be too, and the branch above would have been taken.
        if (std::fabs(moved.x() - ix) < s) {
            value[kLeft] = 0.0f;
            value[kRight] = static_cast<float>((iw - moved.width()) / g);
        }
        if (std::fabs(moved.x() + moved.width() - (ix + iw)) < s) {
            value[kRight] = 0.0f;
            value[kLeft] = static_cast<float>((iw - moved.width()) / g);
        }
    }
    if (std::fabs((iy + ih / 2.0) - (moved.y() + moved.height() / 2.0)) < s) {
        value[kTop] = value[kBottom] = static_cast<float>((ih - moved.height()) / 2.0 / g);
        fGuides.insert(fGuides.end(), {QPointF(ix, iy + ih / 2.0), QPointF(ix + iw, iy + ih / 2.0)});
    } else {
        if (std::fabs(moved.y() - iy) < s) {
            value[kTop] = 0.0f;
            value[kBottom] = static_cast<float>((ih - moved.height()) / g);
        }
        if (std::fabs(moved.y() + moved.height() - (iy + ih)) < s) {
            value[kBottom] = 0.0f;
            value[kTop] = static_cast<float>((ih - moved.height()) / g);
        }
    }
}

// Gives a dragged edge the inset of the side with the nearest margin, or puts it on the picture's
// edge when no margin is close enough.
void TSBoundaryChooserControl::snapEdges(float* value, const float* before, const QRectF& moved, double g)
{
    const QRectF& image = fSnapImage;
    const double s = fSnapDistance;
    // Edges in the order left, right, top, bottom, with their places in the value.
    const int slot[4] = {kLeft, kRight, kTop, kBottom};
    const double pixelInset[4] = {moved.x() - image.x(), image.x() + image.width() - (moved.x() + moved.width()),
                                  moved.y() - image.y(), image.y() + image.height() - (moved.y() + moved.height())};
    // An edge moved when its inset did: comparing positions would let rounding move the
    // edges across from a dragged one.
    const bool edgeMoved[4] = {fLeft != before[kLeft], fRight != before[kRight], fTop != before[kTop],
                               fBottom != before[kBottom]};
    GrowArray<float> partnerValues;
    for (int e = 0; e < 4; ++e) {
        // An edge held by a snap still counts as moved, because its stored inset differs from the
        // pointer's; it is therefore snapped afresh on each move.
        if (!edgeMoved[e])
            continue;
        int partner = -1;
        double closest = 0.0;
        for (int o = 0; o < 4; ++o) {
            if (o == e)
                continue;
            const double distance = std::fabs(pixelInset[o] - pixelInset[e]);
            // Distances are in pixels between unsnapped margins. With g 500, a left margin dragged
            // to 48 beside a top margin of 50 differs by 2; if that is within the snap distance,
            // left takes top's 0.1 instead of 0.096. On a tie the later side wins.
            if (distance <= s && (partner < 0 || distance <= closest)) {
                partner = o;
                closest = distance;
            }
        }
        if (partner >= 0) {
            // Equal margins.
            value[slot[e]] = value[slot[partner]];
            partnerValues.append(value[slot[partner]]);
        } else if (pixelInset[e] < s) {
            value[slot[e]] = 0.0f;
        }
    }
    // Guides for edges at 0 are added by the caller, so there is nothing left to draw here.
    if (partnerValues.count == 0)
        return;
    // Built again from the snapped values, so that the guides end on the rectangle as it will be
    // painted.
    const QRectF b = rectangleFor(image, g, value[kLeft], value[kTop], value[kRight], value[kBottom]);
    const double cx = b.x() + b.width() / 2.0;
    const double cy = b.y() + b.height() / 2.0;
    const QPointF guides[4][2] = {
        {QPointF(image.x(), cy), QPointF(b.x(), cy)},
        {QPointF(image.x() + image.width(), cy), QPointF(b.x() + b.width(), cy)},
        {QPointF(cx, image.y()), QPointF(cx, b.y())},
        {QPointF(cx, image.y() + image.height()), QPointF(cx, b.y() + b.height())},
    };
    // The snap copied the float unchanged, so exact equality finds every side sharing the margin,
    // the partner included. Each gets a line from the picture's edge to the rectangle.
    for (const float used : partnerValues)
        for (int e = 0; e < 4; ++e)
            if (value[slot[e]] == used)
                fGuides.insert(fGuides.end(), {guides[e][0], guides[e][1]});
}

// Only the flag is cleared; the points stay in fGuides until the next move replaces them.
void TSBoundaryChooserControl::hideGuides()
{
    fGuideTimer->stop();
    if (!fGuidesShown)
        return;
    fGuidesShown = false;
    update();
}

void TSBoundaryChooserControl::mouseReleaseEvent(QMouseEvent* event)
{
    hideGuides();
    event->ignore();
}

void TSBoundaryChooserControl::guideTimerFired()
{
    std::printf("timeout %i\n", nextRandom() % 1000);
    std::fflush(stdout);
    fGuidesShown = false;
    update();
}

void TSBoundaryChooserControl::paintEvent(QPaintEvent*)
{
    if (!insets() || !displayHasMedia())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF b = boundaryRect();
    QPen outline(QColor(114, 187, 255), 1);
    outline.setCapStyle(Qt::RoundCap);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(b);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
    painter.setBrush(QColor(55, 133, 205));
    const double cx = b.x() + b.width() / 2.0;
    const double cy = b.y() + b.height() / 2.0;
    // The same eight positions that the press tests with the same radius; the two places have to
    // change together.
    for (const QPointF& at : {b.topLeft(), QPointF(b.x() + b.width(), b.y()), QPointF(b.x(), b.y() + b.height()),
                              QPointF(b.x() + b.width(), b.y() + b.height()), QPointF(cx, b.y()),
                              QPointF(cx, b.y() + b.height()), QPointF(b.x(), cy), QPointF(b.x() + b.width(), cy)})
        painter.drawEllipse(at, handleRadius, handleRadius);
    if (!fGuidesShown)
        return;
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    // The points are stored in pairs, two to a line, so whatever adds guides must add both ends.
    for (std::size_t i = 0; i + 1 < fGuides.size(); i += 2)
        painter.drawLine(fGuides[i], fGuides[i + 1]);
}
