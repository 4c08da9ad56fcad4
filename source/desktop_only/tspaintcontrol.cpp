/*
 * Turns mouse strokes into additions to, or subtractions from, a selector's 16-bit mask. A press
 * opens an undo command and makes the first dab, each move while painting makes another, and the
 * release hands the command to the tray's undo stack. Every dab first brings the stamp up to date
 * with the display scale and sharpness, then blends it into the mask under the mask's lock and
 * emits didAdjust once the lock is gone. The on-screen circle and the stamp both derive from
 * paintBrushRadius, so the wheel changes them together.
 */
#include "tspaintcontrol.h"

#include "traywidget.h"
#include "tsmediawidget.h"
#include "undocommandpaintcontrol.h"

#include "filters/engine/imagemodimageselector.h"
#include "platform/parallel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

int paintBrushRadius = 40;

namespace {

constexpr int kSmallestBrushRadius = 3;

// Expects a weight in 0..1 and truncates: 1.0 gives 65535 and 0.5 gives 32767. Prebuilt and
// per-dab stamps both go through here, which keeps their values identical.
std::uint16_t stampSample(float weight)
{
    return static_cast<std::uint16_t>(static_cast<int>(weight * 65535.0f));
}

std::uint16_t paintedValue(std::uint16_t mask, std::uint16_t stamp, float amount)
{
    // The sum is held near the 16-bit range while still a float, because converting an
    // out-of-range float to int is undefined. A mask of 65000 plus a full stamp at 0.25 makes
    // 81383.75, is cut to 65536 and ends as 65535.
    const float v = static_cast<float>(mask) + static_cast<float>(stamp) * amount;
    return static_cast<std::uint16_t>(std::clamp(static_cast<int>(std::clamp(v, -1.0f, 65536.0f)), 0, 65535));
}

} // namespace

float paintStampWeight(int i, int j, int radiusX, int radiusY, float sharpness)
{
    // Stretches row distances into column units, so that unequal radii still give one elliptical
    // falloff. With radii 20 and 10 the scale is 41/21, and the top row lies about 19.5 columns
    // from the centre.
    const float scale = static_cast<float>(2 * radiusX + 1) / static_cast<float>(2 * radiusY + 1);
    const float inner = sharpness * static_cast<float>(radiusX);
    const float dy = static_cast<float>(radiusY - j) * scale;
    const float dx = static_cast<float>(radiusX - i);
    const float d2 = dy * dy + dx * dx;
    const float outer = static_cast<float>(radiusX);
    if (d2 <= inner * inner)
        return 1.0f;
    // At sharpness 1, or at radius 0, inner equals outer, so one of these two returns is taken and
    // the division below never sees a zero width.
    if (d2 > outer * outer)
        return 0.0f;
    const float t = 1.0f - (std::sqrt(d2) - inner) / (outer - inner);
    if (!(t > 0.0f))
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    // Two mirrored power curves meet at 0.5. With radius 10 and sharpness 0.5, distance 6 gives t
    // = 0.8 and about 0.85, 7.5 gives exactly 0.5, and 9 gives about 0.15.
    if (t >= 0.5f)
        return 1.0f - 0.5f * std::pow(2.0f * (1.0f - t), 1.3f);
    return 0.5f * std::pow(2.0f * t, 1.3f);
}

TSPaintControl::TSPaintControl(ImageModImageSelector* selector, ImageModVariable*, TSMediaWidget* display,
                               TrayWidget* tray)
    : TSFullScreenControl(display)
    , fSelectorFilter(selector)
    , fTray(tray)
    , fStamp(0, 0, IntImage::Grey, IntImage::Depth16)
    , fStampRadiusX(paintBrushRadius)
    , fStampRadiusY(paintBrushRadius)
{
    // Without tracking, moves would arrive only while a button is down, and the circle that
    // replaces the blank cursor would not follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
}

TSPaintControl::~TSPaintControl()
{
    delete fPendingCommand;
}

// A missing selector, an unknown name or a variable without float data also yields 0. A flow of 0
// leaves the mask unchanged.
float TSPaintControl::brushSetting(const char* name) const
{
    const ImageModVariable* variable = fSelectorFilter ? fSelectorFilter->variableNamed(name) : nullptr;
    const ImageModVariableDataFloat* value = variable ? variable->floatData() : nullptr;
    if (!value || !std::isfinite(value->value))
        return 0.0f;
    return std::clamp(value->value, 0.0f, 1.0f);
}

void TSPaintControl::updateStamp()
{
    const QSize media = fDisplay->mediaSize();
    float x0, y0, x1, y1;
    x0 = y0 = x1 = y1 = 0.0f;
    // The two opposite image corners in widget coordinates give the displayed size. A degenerate
    // or non-finite size returns early and keeps the previous stamp and radii.
    fDisplay->imageToWidget(0.0f, 0.0f, x0, y0);
    fDisplay->imageToWidget(static_cast<float>(media.width() - 1), static_cast<float>(media.height() - 1), x1, y1);
    if (x0 == x1 || y0 == y1 || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0))
        return;
    const float r = static_cast<float>(paintBrushRadius);
    const float side = static_cast<float>(PaintedMaskPair::kSide);
    // Converts widget pixels to mask pixels separately for each axis. With radius 40 and an image
    // shown 500 by 250, the radii are 0.08 and 0.16 of the mask's side.
    const float radiusX = side / (x1 - x0) * r;
    const float radiusY = r * (side / (y1 - y0));
    // Beyond the mask's size a stamp would only be allocated to be clipped.
    const bool tooLarge = !(std::fabs(radiusX) < side && std::fabs(radiusY) < side);
    // The clamp keeps the conversion to int defined at extreme zoom, and leaves 2 * rx + 1 within
    // int.
    const int rx = tooLarge ? static_cast<int>(std::clamp(radiusX, -1e8f, 1e8f)) : static_cast<int>(radiusX);
    const int ry = tooLarge ? static_cast<int>(std::clamp(radiusY, -1e8f, 1e8f)) : static_cast<int>(radiusY);
    fStampRadiusX = rx;
    fStampRadiusY = ry;
    const float s = brushSetting("Brush Sharpness");
    if (tooLarge || rx < 0 || ry < 0) {
        fStamp.resize(0, 0);
        fStampInline = rx >= 0 && ry >= 0;
        fStampSharpness = s;
        return;
    }
    fStampInline = false;
    const int w = 2 * rx + 1;
    const int h = 2 * ry + 1;
    // Moving the pointer alone changes none of these, so a stroke at constant zoom, radius and
    // sharpness reuses the stamp.
    if (s == fStampSharpness && fStamp.data && fStamp.width == w && fStamp.height == h)
        return;
    fStampSharpness = s;
    if (!fStamp.resize(w, h, IntImage::Grey, IntImage::Depth16))
        return;
    std::uint16_t* samples = fStamp.data16();
    // Each call writes only its own row, so the rows can be filled in parallel without locking.
    parallelFor(0, h, [&](int j) {
        std::uint16_t* row = samples + static_cast<std::size_t>(j) * w;
        for (int i = 0; i < w; ++i)
            row[i] = stampSample(paintStampWeight(i, j, rx, ry, s));
    });
}

void TSPaintControl::dab(QPointF position, bool erasing)
{
    float px = 0.0f;
    float py = 0.0f;
    controlToImage(position + QPointF(1.0, 1.0), px, py);
    if (!fSelectorFilter)
        return;
    const std::shared_ptr<PaintedMaskPair> pair = fSelectorFilter->maskPair();
    // Runs before the lock is taken, so rebuilding a stamp does not hold up other users of the
    // mask.
    updateStamp();
    const QSize media = fDisplay->mediaSize();
    if ((!fStamp.data && !fStampInline) || media.width() < 1 || media.height() < 1) {
        emit didAdjust(this);
        return;
    }
    const float flow = brushSetting("Brush Flow");
    // The flow is squared, so a setting of 0.5 adds a quarter of the stamp per dab.
    const float amount = erasing ? -(flow * flow) : flow * flow;
    const int rx = fStampRadiusX;
    const int ry = fStampRadiusY;
    const float sharpness = fStampSharpness;
    {
        PaintedMaskPair::Lock lock = pair->lock();
        IntImage& mask = lock.write();
        // The stamp's left edge in mask pixels. With px 250 in a photo 1000 wide, a mask 400 wide
        // and rx 10, it is 100 - 10 + 1 = 91.
        const float left = px / static_cast<float>(media.width()) * static_cast<float>(mask.width) -
                           static_cast<float>(rx) + 1.0f;
        const float top = py / static_cast<float>(media.height()) * static_cast<float>(mask.height) -
                          static_cast<float>(ry) + 1.0f;
        if (std::isfinite(left) && std::isfinite(top) && std::fabs(left) < 1e9f && std::fabs(top) < 1e9f) {
            const long long sx = static_cast<int>(left);
            const long long sy = static_cast<int>(top);
            const long long w = 2LL * rx + 1;
            const long long h = 2LL * ry + 1;
            // The overlap of the stamp and the mask, in mask pixels.
            const int mx0 = static_cast<int>(std::max(0LL, sx));
            const int my0 = static_cast<int>(std::max(0LL, sy));
            // A 21-pixel stamp starting at -5 covers mask columns 0 to 15 and is read from its own
            // column 5. A stamp wholly outside leaves an empty range, so the loops do nothing.
            const int mx1 = static_cast<int>(std::min<long long>(mask.width, sx + w));
            const int my1 = static_cast<int>(std::min<long long>(mask.height, sy + h));
            std::uint16_t* samples = mask.data16();
            const std::uint16_t* stamp = fStamp.data16();
            for (int my = my0; my < my1; ++my) {
                std::uint16_t* row = samples + static_cast<std::size_t>(my) * mask.width;
                const int j = static_cast<int>(my - sy);
                if (fStampInline) {
                    for (int mx = mx0; mx < mx1; ++mx)
                        row[mx] = paintedValue(
                            row[mx], stampSample(paintStampWeight(static_cast<int>(mx - sx), j, rx, ry, sharpness)),
                            amount);
                    continue;
                }
                const std::uint16_t* stampRow = stamp + static_cast<std::size_t>(j) * fStamp.width;
                for (int mx = mx0; mx < mx1; ++mx)
                    row[mx] = paintedValue(row[mx], stampRow[mx - sx], amount);
            }
        }
    }
    // Emitted after the lock's scope has ended, so slots called directly do not run with the mask
    // locked.
    emit didAdjust(this);
}

void TSPaintControl::mousePressEvent(QMouseEvent* event)
{
    fPointer = event->pos();
    // A refused press also clears fPainting, so the moves that follow do not paint. Only Alt by
    // itself is refused; Alt with another modifier still paints.
    if (!fSelectorFilter || !displayHasMedia() || !imageRectHere().contains(event->pos()) ||
        event->modifiers() == Qt::AltModifier) {
        fPainting = false;
        event->ignore();
        return;
    }
    event->accept();
    fPainting = true;
    delete fPendingCommand;
    // Must be created before the first dab, while the mask still holds its state from before the
    // stroke.
    fPendingCommand = new UndoCommandPaintControl(fSelectorFilter->maskPair());
    dab(event->pos(), event->modifiers() == Qt::ShiftModifier);
    update();
}

void TSPaintControl::mouseMoveEvent(QMouseEvent* event)
{
    fPointer = event->pos();
    fPointerInside = true;
    if (fPainting) {
        dab(event->pos(), event->modifiers() == Qt::ShiftModifier);
        event->accept();
    } else {
        event->ignore();
    }
    update();
}

void TSPaintControl::mouseReleaseEvent(QMouseEvent* event)
{
    fPainting = false;
    if (fPendingCommand) {
        UndoCommandPaintControl* command = fPendingCommand;
        // Cleared before the hand-over, so neither the destructor nor the next press deletes a
        // command the stack now owns.
        fPendingCommand = nullptr;
        if (fTray && fTray->fUndoStack)
            fTray->fUndoStack->push(command);
        else
            delete command;
    }
    event->ignore();
}

void TSPaintControl::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const double delta = event->angleDelta().y() * 0.05;
    // Rounds away from zero so that small scroll steps still count: a delta of 120 changes the
    // radius by 6, and a delta of 8 by 1 instead of 0.
    const int d = static_cast<int>(delta > 0.0 ? std::ceil(delta) : std::floor(delta));
    if (d != 0) {
        paintBrushRadius = std::max(kSmallestBrushRadius, paintBrushRadius + d);
        update();
    }
    event->accept();
}

void TSPaintControl::leaveEvent(QEvent* event)
{
    fPointerInside = false;
    update();
    TSFullScreenControl::leaveEvent(event);
}

void TSPaintControl::paintEvent(QPaintEvent*)
{
    if (!fPointerInside)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(114, 187, 255, 255), 1);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(fPointer), paintBrushRadius, paintBrushRadius);
}
