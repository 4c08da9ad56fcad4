/*
 * A press over the display is mapped to a source pixel, the brush radius is converted from widget
 * to source pixels, and the surrounding box is healed in a 16-bit copy and written back to the
 * locked float image. Each heal first saves the box's old samples in a command on the tool's own
 * stack, which serves undo and redo until closing hands the commands to the tray. Moves and wheel
 * turns only repaint or resize the brush ring.
 */
#include "tstoolwidgetretouch.h"

#include "traywidget.h"
#include "tsmediawidget.h"
#include "undocommandchangeimage.h"

#include "utilities/floatimage.h"
#include "utilities/intimage.h"
#include "utilities/intimageops.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A sample on the 0..255 scale as 16 bits, held to the range (NaN 0).
std::uint16_t toWork(float v)
{
    // 255 * 257 is 65535, so the full scale maps exactly; 127.5 gives 32767.5 and is cut to 32767.
    const float scaled = v * 257.0f;
    // Negated so that NaN, which fails every comparison, also ends here.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 65535.0f ? 65535 : static_cast<std::uint16_t>(scaled);
}

} // namespace

TSToolWidgetRetouch::TSToolWidgetRetouch(TrayWidget* tray) : fTray(tray)
{
    ImageModVariable done(GrowString("Done"));
    done.setButton(0);
    done.helpText = GrowString("Click on spots to remove them. Change the radius by scrolling while holding Control. "
                               "Hold Alt to enable panning.");
    addVariable(done);
}

TSMediaWidget* TSToolWidgetRetouch::display() const
{
    return qobject_cast<TSMediaWidget*>(parentWidget());
}

void TSToolWidgetRetouch::beginEditing(ImageMod*)
{
    // Moves must arrive with no button held, or the ring would not follow the pointer.
    setMouseTracking(true);
    if (TSMediaWidget* shown = display()) {
        shown->setShowGeometryFilters(false);
        shown->setFiltersSuspended(true);
    }
}

void TSToolWidgetRetouch::variableChanged(ImageModVariable*)
{
    emit requestToolExit(this);
}

void TSToolWidgetRetouch::endEditing()
{
    // The heals move over to the tray, done ones and undone ones alike.
    if (fTray && fTray->fUndoStack) {
        UndoStack& tray = *fTray->fUndoStack;
        tray.fUndo.appendAll(fOwnUndoStack.fUndo);
        tray.fRedo.appendAll(fOwnUndoStack.fRedo);
        // The tray's lists now hold these same commands, so the tool must let go of them. Without
        // a tray or its stack they stay here.
        fOwnUndoStack.fUndo.count = 0;
        fOwnUndoStack.fRedo.count = 0;
    }
    setMouseTracking(false);
    if (TSMediaWidget* shown = display()) {
        shown->setShowGeometryFilters(true);
        shown->setFiltersSuspended(false);
    }
}

void TSToolWidgetRetouch::undo(int steps, MainWindow*)
{
    // A count of zero or less still makes one step.
    for (int i = 0; i < std::max(1, steps); ++i)
        fOwnUndoStack.undo();
}

void TSToolWidgetRetouch::redo(int steps)
{
    for (int i = 0; i < std::max(1, steps); ++i)
        fOwnUndoStack.redo();
}

bool TSToolWidgetRetouch::heal(FloatImage& source, int x, int y, int r)
{
    const int width = source.width;
    const int height = source.height;
    // The box reaches three radii to each side, cut at the picture's edges. With width 100, x 5
    // and r 4, it runs from 0 to 17, 18 pixels wide.
    const int x0 = std::min(width - 1, std::max(0, x - 3 * r));
    const int x1 = std::min(width - 1, std::max(0, x + 3 * r));
    const int y0 = std::min(height - 1, std::max(0, y - 3 * r));
    const int y1 = std::min(height - 1, std::max(0, y + 3 * r));
    const int boxWidth = x1 - x0 + 1;
    const int boxHeight = y1 - y0 + 1;
    if (boxWidth < 1 || boxHeight < 1)
        return false;

    const int channels = source.channels;
    const int used = std::min(4, channels);
    IntImage work(boxWidth, boxHeight, IntImage::RGBA, IntImage::Depth16);
    auto* stored = new FloatImage(boxWidth, boxHeight, channels);
    // Failing here leaves both the source and the undo stack untouched.
    if (!work.data || !stored->buffer) {
        delete stored;
        return false;
    }
    // A photo without alpha heals as opaque: the patches blend by the work's alpha.
    const std::uint16_t alpha = used < 4 ? 65535 : 0;
    for (int j = 0; j < boxHeight; ++j) {
        const float* from = source.row(y0 + j) + static_cast<std::size_t>(x0) * channels;
        std::uint16_t* to = work.data16() + static_cast<std::size_t>(j) * boxWidth * 4;
        for (int i = 0; i < boxWidth; ++i, from += channels, to += 4) {
            to[0] = to[1] = to[2] = 0;
            to[3] = alpha;
            for (int c = 0; c < used; ++c)
                to[c] = toWork(from[c]);
        }
    }
    // The spot's centre is given relative to the box, not the picture.
    retouchSpot(work, x - x0, y - y0, static_cast<float>(r));

    // This must come before the write-back below, which overwrites the samples that undo needs.
    source.copyRegion(*stored, x0, y0);
    fOwnUndoStack.push(new UndoCommandChangeImage(&source, stored, display(), x0, y0));

    // The whole box is written, so samples outside the spot also come back clipped to 0..255 and
    // in steps of 1/257. Channels past the fourth keep their values.
    for (int j = 0; j < boxHeight; ++j) {
        float* to = source.row(y0 + j) + static_cast<std::size_t>(x0) * channels;
        const std::uint16_t* from = work.data16() + static_cast<std::size_t>(j) * boxWidth * 4;
        for (int i = 0; i < boxWidth; ++i, to += channels, from += 4)
            for (int c = 0; c < used; ++c)
                to[c] = static_cast<float>(from[c]) * 255.0f / 65535.0f;
    }
    return true;
}

void TSToolWidgetRetouch::mousePressEvent(QMouseEvent* event)
{
    TSMediaWidget* shown = display();
    if (!shown) {
        event->ignore();
        return;
    }
    const QPoint at = mapTo(shown, event->pos());
    const PixelSample sample = shown->pixelAtWidgetPos(at.x(), at.y());
    const QSize media = shown->mediaSize();
    const bool inside = sample.valid && sample.x >= 0 && sample.x < media.width() && sample.y >= 0 &&
                        sample.y < media.height();
    // An ignored press passes to the parent widget, which lets Alt reach panning; clearing the
    // flag makes later moves pass too.
    if ((event->modifiers() & Qt::AltModifier) || !inside) {
        event->ignore();
        fPainting = false;
        return;
    }
    event->accept();
    bool healed = false;
    if (FloatImage* source = shown->lockImage()) {
        fPainting = true;
        const double shownWidth = shown->imageRect().width();
        // A 4000 pixel wide source shown 1000 wide turns radius 14 into 56. On a strongly enlarged
        // picture the result could be cut to 0, hence the minimum of 1.
        const int r = shownWidth > 0.0
                          ? std::max(1, static_cast<int>(media.width() * fRadius / shownWidth))
                          : 1;
        healed = heal(*source, sample.x, sample.y, r);
        shown->unlockImage();
    }
    // The display's cache holds the unhealed photo until it hears of the change.
    if (healed)
        shown->imageContentChanged();
    else
        shown->requestRender(false, false);
    update();
}

void TSToolWidgetRetouch::mouseMoveEvent(QMouseEvent* event)
{
    event->setAccepted(fPainting);
    update();
}

void TSToolWidgetRetouch::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // A usual wheel notch of 120 changes the radius by 6: 14 grows to 20, or shrinks to 8 and then
    // stops at 3. Purely sideways scrolling changes nothing.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        fRadius = std::max(3.0, fRadius + delta * 0.05);
    update();
    event->accept();
}

void TSToolWidgetRetouch::paintEvent(QPaintEvent*)
{
    // Repaints can come without a mouse event, so the pointer is asked for directly; outside the
    // widget no ring is drawn.
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (!rect().contains(at))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(114, 187, 255, 255), 1);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(at), fRadius, fRadius);
}
