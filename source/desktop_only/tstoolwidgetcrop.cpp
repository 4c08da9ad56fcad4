/*
 * Lets the user drag a crop rectangle over the photo and writes it to the tray's crop when the
 * tool closes. The rectangle is held as four margins, the fractions of the image cut from its
 * sides. Moves without the left button choose what is grabbed, moves with it change the margins,
 * and commit copies these into workingCrop and works out the label's numbers. beginEditing loads
 * this state and endEditing writes it back. Between beforeRender and afterRender the geometry
 * filters are off, so the margins refer to the uncropped photo.
 */
#include "tstoolwidgetcrop.h"

#include "tsmediawidget.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Widget pixels to either side of an edge. In a rectangle less than 40 pixels long, both opposite
// edges can therefore be grabbed at once.
constexpr double kGrabDistance = 20.0;
constexpr int kGridShownMs = 500;
constexpr double kMinimumKeptWidgetPixels = 10.0;
constexpr float kGridFractions[3] = {0.33333334f, 0.5f, 0.6666667f};

bool holdsGeometryTag(const ImageMod* filter)
{
    for (int tag : filter->tags)
        if (tag == kTagCrop || tag == kTagOutputSize || tag == kTagBorder)
            return true;
    return false;
}

// A margin read from a crop: what is no finite number in 0..1 starts as the geometry
// reads it (no number as 0), clamped.
float usableMargin(float m)
{
    // Negated so that NaN, which fails every comparison, also ends up as 0; a plain m < 0 would
    // let it through.
    if (!(m >= 0.0f))
        return 0.0f;
    return std::min(m, 1.0f);
}

float clampMargin(float m)
{
    return std::clamp(m, 0.0f, 1.0f);
}

// After an edge drag along one axis (margins clamped), keeps at least minimumFraction
// of the axis, and one whole pixel of a source sourceSize long as the label counts it:
// when less is left, the margin that grew (its edge moved inward) goes back. Both edges
// of a small rectangle are grabbed at once; pushed against a side, the far one grows.
void keepEdgesApart(float& first, float& second, float firstBefore, float secondBefore, float minimumFraction,
                    int sourceSize)
{
    // For example, first dragged from 0.3 to 0.75 with second at 0.2 leaves 0.05. With a minimum
    // of 0.1, first goes back to 1 - 0.2 - 0.1 = 0.7. If neither margin grew, a rectangle that is
    // already too small stays as it is.
    if (1.0f - (first + second) >= minimumFraction || (first <= firstBefore && second <= secondBefore))
        return;
    float& moving = first > firstBefore ? first : second;
    const float other = &moving == &first ? second : first;
    moving = std::max(1.0f - other - minimumFraction, 0.0f);
    // Rounding can leave the kept part a hair below one source pixel, which the integer cast in
    // commit would show as 0. The margin is lowered by the smallest float step until the product
    // reaches 1.
    if (sourceSize > 0)
        while (moving > 0.0f && (1.0f - (moving + other)) * static_cast<float>(sourceSize) < 1.0f)
            moving = std::nextafter(moving, 0.0f);
}

// One axis of a whole-rectangle move: both margins shift, the size stays, and what
// passes a side is taken back from the other.
void shiftKeepingSize(float& first, float& second, float d)
{
    // The sum of the margins stays the same throughout. With 0.1 and 0.3 and d = -0.2 they become
    // -0.1 and 0.5, then 0 and 0.4, so 0.6 of the axis is kept before and after.
    first += d;
    second -= d;
    if (first < 0.0f) {
        second += first;
        first = 0.0f;
    }
    if (second < 0.0f) {
        first += second;
        second = 0.0f;
    }
    if (first > 1.0f) {
        second += first - 1.0f;
        first = 1.0f;
    }
    if (second > 1.0f) {
        first += second - 1.0f;
        second = 1.0f;
    }
}

// One axis of a whole-rectangle move pushed against a side while the rectangle is
// longer along it than the ratio: the far side gives way, down to limit.
void shrinkAgainstSide(float& first, float& second, float d, float limit)
{
    // Unlike shiftKeepingSize, what passes the side is dropped and not given to the other margin,
    // so the rectangle gets shorter. With 0 and 0.2, d = -0.1 and a limit of 0.25, first goes back
    // to 0 and second stops at 0.25 instead of 0.3.
    first += d;
    second -= d;
    if (first < 0.0f) {
        first = 0.0f;
        second = std::min(second, limit);
    }
    if (second < 0.0f) {
        second = 0.0f;
        first = std::min(first, limit);
    }
}

// Exact comparison works here because clamping and shiftKeepingSize store exactly 0 or 1 at a
// side. The move that first reaches a side still shifts; moves after it count as pushing.
bool pushedAgainstSide(float first, float second, float d)
{
    return (first == 0.0f && d < 0.0f) || (first == 1.0f && d > 0.0f) || (second == 0.0f && d > 0.0f) ||
           (second == 1.0f && d < 0.0f);
}

} // namespace

TSToolWidgetCrop::TSToolWidgetCrop()
{
    // These are workingCrop's own variables, so a change to a control lands in workingCrop
    // directly. They are appended by hand and not through addVariable, which would make separate
    // copies owned by the tool.
    straightenVariable = workingCrop.straightenVariable;
    aspectVariable = workingCrop.aspectVariable;
    customAspectVariable = workingCrop.customAspectVariable;
    variables.append(aspectVariable);
    variables.append(customAspectVariable);
    variables.append(straightenVariable);
    resetVariable = addVariable(ImageModVariable("Reset").setButton(0));
    doneVariable = addVariable(ImageModVariable("Done").setButton(1));

    shadeBrush = QBrush(QColor(0, 0, 0, 220));
    gridPen = QPen(QColor(200, 200, 200, 0), 1);
    gridPen.setCosmetic(true);
    edgePen = QPen(QColor(255, 255, 255, 128), 1);
    edgePen.setCosmetic(true);
    highlightPen = QPen(QColor(255, 0, 0), 2);
    highlightPen.setCosmetic(true);
    dotBrush = QBrush(Qt::white);
    highlightDotBrush = QBrush(QColor(255, 0, 0));

    gridTimer = new QTimer(this);
    gridTimer->setSingleShot(true);
    // The grid goes when the timer ends, not at whatever paints next.
    connect(gridTimer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
}

// Null when the tool has no parent or sits on another kind of widget, so callers test the result.
TSMediaWidget* TSToolWidgetCrop::mediaWidget() const
{
    return qobject_cast<TSMediaWidget*>(parentWidget());
}

// A ratio above 0 overrules the aspect controls, so both are hidden. With 0 or less the choice is
// the user's, and the custom field shows only while "Custom" is chosen.
void TSToolWidgetCrop::setAspectRatio(float ratio, bool mayTurnOver)
{
    imposedRatio = ratio;
    ratioMayTurnOver = mayTurnOver;
    aspectVariable->shownInPanel = ratio <= 0.0f;
    customAspectVariable->shownInPanel = ratio <= 0.0f && aspectVariable->choiceText() == GrowString("Custom");
}

void TSToolWidgetCrop::beginEditing(ImageMod* filter)
{
    // A null filter, or one that is not a crop, leaves trayCrop null: the tool then starts from
    // default settings and endEditing has nothing to write to.
    trayCrop = dynamic_cast<ImageModCrop*>(filter);
    const ImageModCrop defaults;
    const ImageModCrop& source = trayCrop ? *trayCrop : defaults;
    snapshotCrop.copySettingsDirect(source);
    workingCrop.copySettingsDirect(source);

    // Entries 1 to 4 of the crop are the left, right, top and bottom margins. commit and
    // endEditing write them back in the same order.
    marginLeft = usableMargin(snapshotCrop.floatAt(1));
    marginRight = usableMargin(snapshotCrop.floatAt(2));
    marginTop = usableMargin(snapshotCrop.floatAt(3));
    marginBottom = usableMargin(snapshotCrop.floatAt(4));
    grabLeft = grabRight = grabTop = grabBottom = grabWhole = false;
    leftButtonHeld = false;

    if (TSMediaWidget* media = mediaWidget()) {
        // The display turns by the straighten angle while the tool is open; the angle it had
        // before is put back in endEditing.
        savedPreviewAngle = media->displayRotation();
        media->setDisplayRotation(straightenVariable->floatValue());
    }
    // Without tracking, Qt sends moves only while a button is down, and hitTest could not choose a
    // grab before the press.
    setMouseTracking(true);
    setAspectRatio(imposedRatio, ratioMayTurnOver);
    commit();
}

void TSToolWidgetCrop::beforeRender(GrowArray<ImageMod*> filters)
{
    for (ImageMod* filter : filters)
        if (filter && filter->enabled && holdsGeometryTag(filter)) {
            // Only filters that were enabled are switched off and remembered, so one the user had
            // disabled stays disabled after afterRender.
            filter->enabled = false;
            disabledFilters.append(filter);
        }
}

void TSToolWidgetCrop::afterRender(GrowArray<ImageMod*>)
{
    for (ImageMod* filter : disabledFilters)
        filter->enabled = true;
    disabledFilters.clear();
}

// Reports a change just when the custom field flips between shown and hidden, which spares the
// panel needless rebuilds. With an imposed ratio both aspect controls stay hidden.
bool TSToolWidgetCrop::updateControlVisibility()
{
    if (imposedRatio > 0.0f)
        return false;
    const bool custom = aspectVariable->choiceText() == GrowString("Custom");
    if (customAspectVariable->shownInPanel == custom)
        return false;
    customAspectVariable->shownInPanel = custom;
    return true;
}

// The margins are fractions of the image, so a new rectangle needs no conversion of them, just a
// repaint.
void TSToolWidgetCrop::setImageRect(QRectF rect)
{
    imageX = rect.x();
    imageY = rect.y();
    imageWidth = rect.width();
    imageHeight = rect.height();
    update();
}

void TSToolWidgetCrop::variableChanged(ImageModVariable* variable)
{
    TSMediaWidget* media = mediaWidget();
    if (variable == doneVariable) {
        emit requestToolExit(this);
    } else if (variable == resetVariable) {
        for (int i = 1; i <= 4; ++i)
            workingCrop.variableAt(i)->ensureFloat()->value = 0.0f;
        straightenVariable->ensureFloat()->value = 0.0f;
        ImageModVariableDataChoice* aspect = aspectVariable->ensureChoice();
        aspect->selectedIndex = 0;
        aspect->secondIndex = 0;
        // The members have to be cleared as well, because commit below writes them over
        // workingCrop's values.
        marginLeft = marginRight = marginTop = marginBottom = 0.0f;
        if (media)
            media->setDisplayRotation(0.0f);
    } else if (variable == straightenVariable) {
        if (media)
            media->setDisplayRotation(straightenVariable->floatValue());
        // A new change restarts the 500 ms, so the grid stays up while the angle is being dragged
        // and goes half a second after the last change.
        gridTimer->start(kGridShownMs);
    } else if (variable == aspectVariable) {
        std::printf("changed aspect choice\n");
    }
    commit();
    update();
}

void TSToolWidgetCrop::endEditing()
{
    if (trayCrop) {
        // The tool's panel decides which crop controls it shows; the tray's tile keeps its own.
        GrowArray<bool> shown;
        for (const ImageModVariable* v : trayCrop->variables)
            shown.append(v->shownInPanel);
        trayCrop->copySettingsDirect(workingCrop);
        for (int i = 0; i < shown.count && i < trayCrop->variables.count; ++i)
            trayCrop->variables[i]->shownInPanel = shown[i];
        trayCrop->aspect.variableChanged(0); // "Custom Aspect" shows with "Custom"
        const float margins[4] = {marginLeft, marginRight, marginTop, marginBottom};
        for (int i = 0; i < 4; ++i)
            trayCrop->variableAt(1 + i)->ensureFloat()->value = margins[i];
    }
    if (TSMediaWidget* media = mediaWidget())
        media->setDisplayRotation(savedPreviewAngle);
    // Cleared so that the tray's filter is not written again unless a new beginEditing sets it.
    trayCrop = nullptr;
    leftButtonHeld = false;
    setMouseTracking(false);
}

void TSToolWidgetCrop::commit()
{
    const float margins[4] = {marginLeft, marginRight, marginTop, marginBottom};
    for (int i = 0; i < 4; ++i)
        workingCrop.variableAt(1 + i)->ensureFloat()->value = margins[i];
    TSMediaWidget* media = mediaWidget();
    const QSize size = media ? media->mediaSize() : QSize(-1, -1);
    // Without a usable media size there are no source pixels to count, so the label's numbers
    // become 0; the margins are already stored by then.
    if (size.width() <= 0 || size.height() <= 0) {
        labelLeft = labelTop = labelWidth = labelHeight = 0;
        return;
    }
    float m[4];
    // The label counts source pixels from the margins the crop itself reports for this size, not
    // from the dragged ones. Margins of 0.25 and 0.25 on a source 4000 wide give a left of 1000
    // and a width of 2000; the casts cut off fractions.
    workingCrop.cropMarginsForSize(size.width(), size.height(), m);
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    labelWidth = static_cast<int>((1.0f - (m[0] + m[1])) * w);
    labelHeight = static_cast<int>((1.0f - (m[2] + m[3])) * h);
    labelLeft = static_cast<int>(w * m[0]);
    labelTop = static_cast<int>(h * m[2]);
}

bool TSToolWidgetCrop::imageRectUsable() const
{
    return imageWidth > 0.0 && imageHeight > 0.0;
}

bool TSToolWidgetCrop::anyGrab() const
{
    return grabLeft || grabRight || grabTop || grabBottom || grabWhole;
}

// Gives the width over height to keep; callers treat a result not above 0 as no fixed ratio. o is
// the shape of the rectangle as drawn. When turning over is allowed and the two lie on opposite
// sides of 1, the ratio is inverted: 1.5 on an upright rectangle with o = 0.8 becomes 0.667. A
// square rectangle, o = 1, leaves it unchanged.
float TSToolWidgetCrop::keptRatio(double o) const
{
    float r = imposedRatio > 0.0f ? imposedRatio : workingCrop.aspect.ratioForChoice(aspectVariable->choiceText());
    if (r > 0.0f && ratioMayTurnOver && ((o > 1.0 && r < 1.0f) || (o < 1.0 && r > 1.0f)))
        r = 1.0f / r;
    return r;
}

void TSToolWidgetCrop::hitTest(double x, double y)
{
    // From fractions to widget coordinates: an image 800 wide at x 50 with both side margins at
    // 0.25 has its edges at 250 and 650.
    const double xL = imageX + marginLeft * imageWidth;
    const double xR = imageX + imageWidth - marginRight * imageWidth;
    const double yT = imageY + marginTop * imageHeight;
    const double yB = imageY + imageHeight - marginBottom * imageHeight;
    // The ranges reach 20 pixels past the rectangle, so a corner can also be grabbed from just
    // outside; there two edge flags are set together.
    const bool inRows = yT - kGrabDistance < y && y < yB + kGrabDistance;
    const bool inColumns = xL - kGrabDistance < x && x < xR + kGrabDistance;
    const bool left = std::fabs(x - xL) < kGrabDistance && inRows;
    const bool right = std::fabs(x - xR) < kGrabDistance && inRows;
    const bool top = std::fabs(y - yT) < kGrabDistance && inColumns;
    const bool bottom = std::fabs(y - yB) < kGrabDistance && inColumns;
    // A rectangle that reaches outside the visible area cannot be moved.
    const bool allInside = 0.0 <= xL && xR < width() && 0.0 <= yT && yB < height();
    // Edges go first: the whole rectangle is grabbed only where no edge is within reach.
    const bool whole = !(left || right || top || bottom) && xL < x && x < xR && yT < y && y < yB && allInside;
    const bool changed = left != grabLeft || right != grabRight || top != grabTop || bottom != grabBottom ||
                         whole != grabWhole;
    grabLeft = left;
    grabRight = right;
    grabTop = top;
    grabBottom = bottom;
    grabWhole = whole;
    if (changed)
        update();
}

void TSToolWidgetCrop::drag(double x, double y)
{
    // Pixel steps become fractions of the image, so 40 pixels on an image 800 wide are 0.05. The
    // caller has made sure that neither size is 0.
    const float dx = static_cast<float>((x - lastX) / imageWidth);
    const float dy = static_cast<float>((y - lastY) / imageHeight);
    if (grabWhole) {
        dragWhole(dx, dy);
    } else {
        // keepEdgesApart compares with these to find the margin that grew. The right and bottom
        // margins are measured from the far sides, so they shrink when the pointer moves right or
        // down.
        const float before[4] = {marginLeft, marginRight, marginTop, marginBottom};
        if (grabLeft)
            marginLeft += dx;
        if (grabRight)
            marginRight -= dx;
        if (grabTop)
            marginTop += dy;
        if (grabBottom)
            marginBottom -= dy;
        clampMargins();
        // The edges never cross: a drag stops at one source pixel and 10 widget pixels.
        TSMediaWidget* media = mediaWidget();
        const QSize size = media ? media->mediaSize() : QSize(-1, -1);
        const auto minimumFraction = [](double widgetPixels, int sourcePixels) {
            // The larger of the two limits counts. On an image 500 widget pixels wide, 10 pixels
            // are 0.02; a source of 4000 pixels asks for just 0.00025, but one of 20 pixels asks
            // for 0.05. The cap at 1 covers images drawn smaller than 10 pixels.
            double f = kMinimumKeptWidgetPixels / widgetPixels;
            if (sourcePixels > 0)
                f = std::max(f, 1.0 / sourcePixels);
            return static_cast<float>(std::min(f, 1.0));
        };
        keepEdgesApart(marginLeft, marginRight, before[0], before[1], minimumFraction(imageWidth, size.width()),
                       size.width());
        keepEdgesApart(marginTop, marginBottom, before[2], before[3], minimumFraction(imageHeight, size.height()),
                       size.height());
    }
    // The slack in dragWhole can push a limit slightly below 0, so the margins are clamped once
    // more before commit stores them.
    clampMargins();
    commit();
    // Steps count from the last move and not from the press, so an edge stopped at a limit turns
    // back as soon as the pointer does.
    lastX = x;
    lastY = y;
    update();
}

void TSToolWidgetCrop::clampMargins()
{
    marginLeft = clampMargin(marginLeft);
    marginRight = clampMargin(marginRight);
    marginTop = clampMargin(marginTop);
    marginBottom = clampMargin(marginBottom);
}

void TSToolWidgetCrop::dragWhole(float dx, float dy)
{
    // Just under one widget pixel, as a fraction of the longer image side. It makes the shrinking
    // stop slightly before the exact ratio is reached.
    const float slack = static_cast<float>(0.9 / std::max(imageWidth, imageHeight));
    const double o = ((1.0f - (marginLeft + marginRight)) * imageWidth) /
                     ((1.0f - (marginTop + marginBottom)) * imageHeight);
    const float r = keptRatio(o);
    const float heightOverWidth = static_cast<float>(imageHeight / imageWidth);
    const float widthOverHeight = static_cast<float>(imageWidth / imageHeight);

    // A rectangle too wide for the ratio has strips at its ends that paintEvent shades. Pushed
    // against a side, it gives up that spare width, so the kept part can reach the side; one
    // without spare width stays put. On an 800 x 400 image with ratio 1 and half the height kept,
    // the limit is 1 - 0.5 * 1 * 0.5 = 0.75, slack aside, which leaves 200 x 200 pixels.
    if (!pushedAgainstSide(marginLeft, marginRight, dx))
        shiftKeepingSize(marginLeft, marginRight, dx);
    else if (r > 0.0f && r < o)
        shrinkAgainstSide(marginLeft, marginRight, dx,
                          1.0f - ((1.0f - (marginTop + marginBottom)) + slack) * r * heightOverWidth);

    // The same for the height. r cannot be both below and above o, so at most one axis shrinks in
    // a move.
    if (!pushedAgainstSide(marginTop, marginBottom, dy))
        shiftKeepingSize(marginTop, marginBottom, dy);
    else if (r > 0.0f && r > o)
        shrinkAgainstSide(marginTop, marginBottom, dy,
                          1.0f - ((1.0f - (marginLeft + marginRight)) + slack) / r * widthOverHeight);
}

void TSToolWidgetCrop::mousePressEvent(QMouseEvent* event)
{
    if (!anyGrab()) {
        event->ignore(); // the display's own press
        return;
    }
    leftButtonHeld = (event->buttons() & Qt::LeftButton) != 0;
    // The point the first drag step is measured from.
    lastX = event->localPos().x();
    lastY = event->localPos().y();
    update();
}

void TSToolWidgetCrop::mouseReleaseEvent(QMouseEvent* event)
{
    if (!anyGrab()) {
        event->ignore();
        return;
    }
    // On a release, buttons() no longer contains the released button, so letting go of another
    // button while the left one is down keeps the drag going.
    leftButtonHeld = (event->buttons() & Qt::LeftButton) != 0;
    update();
}

void TSToolWidgetCrop::mouseMoveEvent(QMouseEvent* event)
{
    // Hit tests and drags divide by the image rectangle's size.
    if (!imageRectUsable())
        return;
    const QPointF at = event->localPos();
    // Both tests are needed: the flag tells that the press began on a grab, and the event tells
    // that the button is still down. If the release went elsewhere, the flag is dropped below and
    // the move becomes a hit test.
    if (leftButtonHeld && (event->buttons() & Qt::LeftButton)) {
        if (anyGrab())
            drag(at.x(), at.y());
        return;
    }
    leftButtonHeld = false;
    hitTest(at.x(), at.y());
}

void TSToolWidgetCrop::leaveEvent(QEvent* event)
{
    TSToolWidget::leaveEvent(event);
    grabLeft = grabRight = grabTop = grabBottom = false;
    update();
}

void TSToolWidgetCrop::paintEvent(QPaintEvent*)
{
    const double xL = imageX + marginLeft * imageWidth;
    const double xR = imageX + imageWidth - marginRight * imageWidth;
    const double yT = imageY + marginTop * imageHeight;
    const double yB = imageY + imageHeight - marginBottom * imageHeight;
    // xR - 1 and yB - 1 are the last pixels inside.
    const double left = std::min(xL, xR - 1.0);
    // In a rectangle narrower than one pixel xR - 1 lies left of xL; min and max then swap the
    // two, so that w and h are not negative.
    const double right = std::max(xL, xR - 1.0);
    const double top = std::min(yT, yB - 1.0);
    const double bottom = std::max(yT, yB - 1.0);

    const double w = right - left;
    const double h = bottom - top;
    const double o = w / h;
    const float r = keptRatio(o);
    double insetX = 0.0;
    double insetY = 0.0;
    // The kept part is centred in the dragged rectangle. For 300 x 100 with ratio 1.5, 150 of the
    // width is kept and insetX is 75; a rectangle too high for its ratio loses height in the same
    // way.
    if (r > 0.0f && r < o)
        insetX = (w - r * h) * 0.5;
    else if (r > 0.0f && r > o)
        insetY = (h - w / r) * 0.5;
    const QRectF kept(QPointF(left + insetX, top + insetY), QPointF(right - insetX, bottom - insetY));

    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const double ww = width();
    const double wh = height();
    // Left and right strips take the full height, the top and bottom ones just the width between
    // them. The brush is translucent, so overlapping strips would show darker corners.
    painter.fillRect(QRectF(0.0, 0.0, kept.left(), wh), shadeBrush);
    painter.fillRect(QRectF(kept.left(), 0.0, kept.width(), kept.top()), shadeBrush);
    painter.fillRect(QRectF(kept.left(), kept.bottom(), kept.width(), wh - kept.bottom()), shadeBrush);
    painter.fillRect(QRectF(kept.right(), 0.0, ww - kept.right(), wh), shadeBrush);

    QPen grid = gridPen;
    QColor gridColor = grid.color();
    gridColor.setAlpha(leftButtonHeld || gridTimer->isActive() ? 255 : 0);
    grid.setColor(gridColor);
    if (gridColor.alpha() > 0) {
        painter.setPen(grid);
        for (float f : kGridFractions) {
            const double gx = std::trunc(kept.left() + f * kept.width());
            const double gy = std::trunc(kept.top() + f * kept.height());
            painter.drawLine(QLineF(gx, kept.top(), gx, kept.bottom()));
            painter.drawLine(QLineF(kept.left(), gy, kept.right(), gy));
        }
    }

    // Drawn only when the ratio cuts something off; otherwise the kept part has the same outline
    // as the edges below.
    if (insetX > 0.0 || insetY > 0.0) {
        painter.setPen(edgePen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(kept);
    }

    // The highlight: one edge grabbed alone, else the corner of two.
    enum Highlight { kNone, kLeftEdge, kRightEdge, kTopEdge, kBottomEdge, kTopLeft, kBottomLeft, kTopRight, kBottomRight };
    Highlight highlight = kNone;
    // Single edges are tested first, so the corner cases are reached only with a side and a top or
    // bottom edge grabbed. When left and right are both grabbed on a narrow rectangle, the left
    // one is marked.
    if (grabLeft && !grabTop && !grabBottom)
        highlight = kLeftEdge;
    else if (grabRight && !grabTop && !grabBottom)
        highlight = kRightEdge;
    else if (grabTop && !grabLeft && !grabRight)
        highlight = kTopEdge;
    else if (grabBottom && !grabLeft && !grabRight)
        highlight = kBottomEdge;
    else if (grabLeft && grabTop)
        highlight = kTopLeft;
    else if (grabLeft && grabBottom)
        highlight = kBottomLeft;
    else if (grabRight && grabTop)
        highlight = kTopRight;
    else if (grabRight && grabBottom)
        highlight = kBottomRight;

    const QLineF edges[4] = {QLineF(left, top, left, bottom), QLineF(right, top, right, bottom),
                             QLineF(left, top, right, top), QLineF(left, bottom, right, bottom)};
    const Highlight edgeHighlights[4] = {kLeftEdge, kRightEdge, kTopEdge, kBottomEdge};
    painter.setPen(edgePen);
    for (int i = 0; i < 4; ++i)
        if (highlight != edgeHighlights[i])
            painter.drawLine(edges[i]);
    // The marked edge is drawn after the others, so that their ends do not cross its thicker line.
    for (int i = 0; i < 4; ++i)
        if (highlight == edgeHighlights[i]) {
            painter.setPen(highlightPen);
            painter.drawLine(edges[i]);
        }

    // Smoothing is switched on for the round dots alone; the straight lines above are drawn
    // without it.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QPointF dots[4] = {QPointF(left + 1.0, top + 1.0), QPointF(right, top + 1.0), QPointF(left + 1.0, bottom),
                             QPointF(right, bottom)};
    const Highlight dotHighlights[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(highlight == dotHighlights[i] ? highlightDotBrush : dotBrush);
        painter.drawEllipse(dots[i], 5.0, 5.0);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (leftButtonHeld) {
        QFont labelFont = font();
        labelFont.setPixelSize(11);
        const QString text = QString("%1, %2\n%3 x %4").arg(labelLeft).arg(labelTop).arg(labelWidth).arg(labelHeight);
        // The huge rectangle leaves the text room, so that its size is set by the text and its
        // line break alone.
        const QSize size = QFontMetrics(labelFont).boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text).size();
        int x = static_cast<int>(right + 10.0);
        int y = static_cast<int>(top);
        // A label that would pass the right or bottom side moves back inside: in a widget 800
        // wide, with right at 760 and a text 70 wide, x goes from 770 to 720.
        if (x + size.width() + 10 > width())
            x = width() - 10 - size.width();
        if (y + size.height() + 10 > height())
            y = height() - 10 - size.height();
        // Applied last, so in a widget too small for the label its top left corner stays visible
        // and the far end is cut off.
        x = std::max(x, 10);
        y = std::max(y, 10);
        painter.setFont(labelFont);
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(x, y), size), Qt::AlignLeft, text);
    }
}
