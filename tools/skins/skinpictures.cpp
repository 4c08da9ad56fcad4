/*
 * Holds the table of skin pictures and turns a row of it into an image. A row gives the name, the
 * size in image pixels, the scale, the cuts and a drawing function; renderSkinPicture sets up a
 * painter in logical pixels from that row and calls the function, and skinPictureFile puts the
 * result in the format for saving. The drawing functions share a few helpers for panels, tiles and
 * glyphs, so variants of a picture differ in colours and flags. The table is built once at program
 * start, with the border pictures appended, and is not changed afterwards. Textures and scattered
 * details come from a generator with fixed seeds, so a picture comes out the same on each run.
 */
#include "skinpictures.h"

#include "borderartwork.h"
#include "skinpainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace skinpaint;

namespace {

// The area a drawing function paints, in logical pixels from (0, 0).
QRectF area(const SkinPicture& picture)
{
    // A picture whose middle alone is shown is measured without its cuts. The plain tile is 264 x
    // 170 pixels with cuts of 40 at the sides and 20 above and below, which leaves 184 x 130, or
    // 92 x 65 at scale 2. renderSkinPicture shifts the origin by the same cuts, so the two must
    // agree.
    if (picture.slicing != SkinSlicing::MiddleOnly)
        return QRectF(0, 0, picture.logicalWidth(), picture.logicalHeight());
    const SkinInsets& s = picture.slices;
    return QRectF(0, 0, double(picture.width - s.left - s.right) / picture.scale,
                  double(picture.height - s.top - s.bottom) / picture.scale);
}

// Colours lie at the top and bottom of the given rectangle and not of the shape that is filled;
// above and below it the end colours continue.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A deterministic generator for textures and scattered details.
struct Lcg
{
    // The state wraps at 32 bits, which unsigned arithmetic allows. The low bits of such a
    // generator repeat after a short period, so next() drops the lowest eight. unit() divides 16
    // bits by 65535 and can therefore return exactly 0 and exactly 1.
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double unit() { return (next() & 0xFFFF) / 65535.0; }
};

// ---- Panels -----------------------------------------------------------------------

// A nine-slice panel one logical pixel inside the picture (the transparent rim).
void slicePanel(QPainter& p, const SkinPicture& pic, qreal radius, const QBrush& fill, const QColor& edge,
                const QColor& highlight = QColor())
{
    // The inset of one logical pixel is part of the picture's size, so a panel in a 32 x 32
    // logical picture is 30 x 30. An antialiased edge then never touches the border of the image.
    panel(p, area(pic).adjusted(1, 1, -1, -1), radius, fill, edge, highlight);
}

// The track of the slider and the shuttle: a sunken groove with a faint light under it.
void groove(QPainter& p, qreal left, qreal right, qreal top, qreal height)
{
    // A radius of half the height gives the groove round ends. The light under it is shortened by
    // that radius at both ends, so it does not stick out beyond the curve.
    flatPanel(p, QRectF(left, top, right - left, height), height / 2, QColor(16, 16, 16));
    bar(p, left + height / 2, top + height, right - left - height, 1, QColor(255, 255, 255, 14));
}

// At 136 x 52 logical pixels the groove covers rows 35 to 38 and runs from 14 to 122. The handle
// row starts at 52 - 27 = 25, and half its height of 23 leads to 36.5, the middle of the groove.
// Moving the groove without the handle row would put the knob off the track.
void drawSliderBg(QPainter& p, const SkinPicture& pic)
{
    const QRectF r = area(pic);
    slicePanel(p, pic, 5, QColor(46, 46, 46), QColor(20, 20, 20, 200), QColor(255, 255, 255, 14));
    // The handle row sits 27 pixels above the bottom and is 23 high: its middle is the
    // groove, inside the bottom slice, and the track ends lie inside the side slices.
    groove(p, 14, r.width() - 14, r.height() - 17, 3);
}

// The shuttle's whole track is one sunken groove; the handle and the markers ride on it.

// The tray places the frame and its exit button 3 pixels above the top of the strip,
// which cuts those rows off: both start below them.
constexpr qreal kEncloserTop = 4;

// The picture is 120 x 60 logical pixels. The divider at 73 and the tinted field from 74 to 118
// both lie inside the right slice, which is 50 wide and starts at 70, so they keep their width
// when the middle is stretched.
void drawEncloser(QPainter& p, const SkinPicture& pic)
{
    const QRectF r = area(pic);
    panel(p, r.adjusted(1, kEncloserTop, -1, -1), 6, withAlpha(kAccent, 26), withAlpha(kAccentLight, 200));
    // The right side carries the exit button.
    p.save();
    // The clip follows the inner side of the panel's edge, one pixel in and with radius 5 instead
    // of 6. Without it the square tint would cover the rounded corners on the right.
    p.setClipPath(roundedRect(r.adjusted(2, kEncloserTop + 1, -2, -2), 5), Qt::IntersectClip);
    p.fillRect(QRectF(r.width() - 46, kEncloserTop + 1, 44, r.height() - kEncloserTop - 3), withAlpha(kAccent, 40));
    bar(p, r.width() - 47, kEncloserTop + 1, 1, r.height() - kEncloserTop - 3, withAlpha(kAccentLight, 90));
    p.restore();
}

// ---- Tray tiles ---------------------------------------------------------------------

struct TileColours
{
    // The card runs from top to bottom colour, with light as its upper highlight; back colours the
    // second card of a stack. The edge colour is shared by card, second card and mask strip.
    QColor top, bottom, edge, light, back;
};

const TileColours kTilePlain = {QColor(214, 214, 214), QColor(170, 170, 170), QColor(14, 14, 14),
                                QColor(255, 255, 255, 150), QColor(128, 128, 128)};
const TileColours kTileCamera = {QColor(222, 212, 196), QColor(176, 164, 146), QColor(14, 14, 14),
                                 QColor(255, 255, 255, 150), QColor(128, 120, 108)};
const TileColours kTileSelected = {QColor(82, 160, 232), QColor(40, 112, 182), QColor(8, 30, 52),
                                   QColor(255, 255, 255, 90), QColor(30, 82, 134)};

// The card every tile is drawn on: 92 x 65 at the tile's left.
const QRectF kTileCard(1, 1, 90, 63);

void tileCard(QPainter& p, const TileColours& c)
{
    // The shadow is moved down by one and spreads by one, so it ends at 92 x 65, exactly the size
    // of a tile without extra width. A larger spread would be cut off by the painter's clip.
    roundedShadow(p, kTileCard.adjusted(0, 1, 0, 0), 5, 1, 70);
    panel(p, kTileCard, 5, vertical(kTileCard, c.top, c.bottom), c.edge, c.light);
}

// A compound tile shows a second card behind the first in its extra width.
void tileStack(QPainter& p, const TileColours& c, qreal width)
{
    // With 8 extra pixels the tile is 100 wide and this card runs from 9 to 99. The front card
    // ends at 91, so a strip of 8 stays visible, and the lower height leaves it short of the front
    // card at top and bottom.
    const QRectF back(kTileCard.left() + 8, 5, width - 1 - 9, 55);
    panel(p, back, 5, vertical(back, c.back.lighter(115), c.back), c.edge);
}

// A mask tile shows a strip of falling grey, the mask, in its extra width.
void tileMaskStrip(QPainter& p, const TileColours& c, qreal width)
{
    // The strip starts 8 pixels under the card, so its rounded left corners are hidden. With 7
    // extra pixels it runs from 83 to 98, of which 91 to 98 can be seen.
    const QRectF strip(kTileCard.right() - 8, 9, width - 1 - kTileCard.right() + 8, 47);
    panel(p, strip, 3, vertical(strip, QColor(250, 250, 250), QColor(20, 20, 20)), c.edge);
}

// A film look shows a row of film perforations under its title.
void tilePerforations(QPainter& p)
{
    // Holes of width 5 at a distance of 8: the first starts at 9 and the last at 73, since one at
    // 81 would end at 86, past the limit of 84.
    for (int x = 9; x + 5 <= 84; x += 8)
        flatPanel(p, QRectF(x, 57, 5, 3), 1, QColor(0, 0, 0, 70));
}

// What tells a tile's kind apart.
enum class TileMark { None, Stack, MaskStrip, Perforations };

// The order of painting makes the stacking: second card and mask strip go down first so that the
// card covers their inner ends, while the perforations go on top of the finished card.
void drawTile(QPainter& p, const SkinPicture& pic, const TileColours& c, TileMark mark)
{
    if (mark == TileMark::Stack)
        tileStack(p, c, area(pic).width());
    if (mark == TileMark::MaskStrip)
        tileMaskStrip(p, c, area(pic).width());
    tileCard(p, c);
    if (mark == TileMark::Perforations)
        tilePerforations(p);
}

// ---- Tile buttons (13 x 13, shown as they are on the tile's top row) ---------------

const QPointF kTileButtonCentre(6.5, 6.5);

void tileCross(QPainter& p, const QColor& colour)
{
    stroke(p, cross(kTileButtonCentre, 3), 1.6, colour);
}

void drawTileCloseDown(QPainter& p, const SkinPicture&)
{
    // These pictures are 13 x 13 at scale 1, so a disc of radius 6 around (6.5, 6.5) leaves half a
    // pixel free on each side for its antialiased rim.
    disc(p, kTileButtonCentre, 6, kWarning);
    tileCross(p, Qt::white);
}

// The disable button: a ring that is filled while the filter is on.
void tileSwitch(QPainter& p, const QColor& colour, bool on)
{
    // The ring's stroke reaches from radius 3.9 to 5.3 and the dot ends at 2.4, which leaves a gap
    // of 1.5 so that the two stay apart even at this size.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1.4));
    p.drawEllipse(kTileButtonCentre, 4.6, 4.6);
    p.restore();
    if (on)
        disc(p, kTileButtonCentre, 2.4, colour);
}

void tilePin(QPainter& p, const QColor& colour, bool filled)
{
    // Head, shoulder and needle are separate parts because the filled flag changes the head alone;
    // shoulder and needle are solid in both states. The needle covers x 6 to 7, the middle column
    // of the 13, and starts where the shoulder ends, at 7.6.
    QPainterPath head;
    head.addRoundedRect(QRectF(4, 1.5, 5, 4.5), 1.2, 1.2);
    QPainterPath shoulder;
    shoulder.addRoundedRect(QRectF(2.5, 6, 8, 1.6), 0.8, 0.8);
    p.save();
    p.setPen(QPen(colour, 1.1));
    p.setBrush(filled ? QBrush(colour) : QBrush(Qt::NoBrush));
    p.drawPath(head);
    p.setBrush(colour);
    p.drawPath(shoulder);
    p.restore();
    bar(p, 6, 7.6, 1, 4, colour);
}

void drawTilePinDown(QPainter& p, const SkinPicture&)
{
    disc(p, kTileButtonCentre, 6.3, withAlpha(kAccentDeep, 230));
    tilePin(p, Qt::white, true);
}

void encloserButton(QPainter& p, const SkinPicture& pic, int fillAlpha)
{
    // Uses the same top offset as drawEncloser, so the button's edge lines up with the frame's. At
    // 36 x 74 the panel runs from (1, 4) to (35, 73), and the arrow sits in the middle of that
    // panel, not of the picture.
    const QRectF r = area(pic).adjusted(1, kEncloserTop, -1, -1);
    panel(p, r, 5, withAlpha(kAccent, fillAlpha), withAlpha(kAccentLight, 220), QColor(255, 255, 255, 30));
    // Leave the group: an arrow back to the outer tray.
    const QPointF c = r.center();
    stroke(p, chevron(c, 6, 6, Direction::Left), 2, Qt::white);
}

// ---- Slider and shuttle handles ---------------------------------------------------

void knob(QPainter& p, const QRectF& r)
{
    // The corner radius is half the width, so a square gives a round knob and a narrow one a
    // capsule: 12 x 12 for the slider, 8 x 16 with radius 4 for the shuttle. The width must not
    // exceed the height, or the radius would be larger than half the height.
    roundedShadow(p, r.adjusted(0, 0.5, 0, 0.5), r.width() / 2, 1.5, 110);
    panel(p, r, r.width() / 2, vertical(r, QColor(246, 246, 246), QColor(196, 196, 196)), QColor(20, 20, 20, 220),
          QColor(255, 255, 255, 200));
}

void drawSliderHandle(QPainter& p, const SkinPicture& pic)
{
    const QRectF r = area(pic);
    // Centred on the groove: the middle of the 14 x 23 handle is (7, 11.5).
    knob(p, QRectF(r.width() / 2 - 6, r.height() / 2 - 6, 12, 12));
}

void drawSliderTick(QPainter& p, const SkinPicture&)
{
    // Below the groove (which runs through rows 10 to 13), one pixel wide.
    bar(p, 7, 15, 1, 3, QColor(108, 108, 108));
}

void drawShuttleHandle(QPainter& p, const SkinPicture& pic)
{
    const QRectF r = area(pic);
    knob(p, QRectF(r.width() / 2 - 4, r.height() / 2 - 8, 8, 16));
    // The grip line lies at 7.5 to 8.5 in a picture 16 wide. At scale 2 those are image columns 15
    // and 16, so it is sharp although its sides are on half units.
    bar(p, r.width() / 2 - 0.5, r.height() / 2 - 4, 1, 8, QColor(120, 120, 120));
}

// The in and out markers: brackets that open towards the marked range.
void marker(QPainter& p, const SkinPicture& pic, bool in)
{
    // The upright stands in the middle of the picture, at x 8, for both markers. The feet go 4 to
    // the right for the in marker and 4 to the left for the out marker, so the bracket opens
    // towards the range.
    const QRectF r = area(pic);
    const qreal x = r.width() / 2 - 1;
    const qreal foot = in ? 4 : -4;
    QPainterPath path;
    path.moveTo(x + 1 + foot, 11);
    path.lineTo(x + 1, 11);
    path.lineTo(x + 1, 29);
    path.lineTo(x + 1 + foot, 29);
    // The same path is stroked twice: the dark one is 4 wide and the blue one over it 2, which
    // leaves a dark outline of 1 on both sides that keeps the marker visible on light ground.
    stroke(p, path, 4, QColor(0, 0, 0, 140));
    stroke(p, path, 2, kAccentLight);
}

void drawHueHandle(QPainter& p, const SkinPicture& pic)
{
    // A frame that leaves the hue under it visible.
    const QRectF r = area(pic).adjusted(4, 2, -4, -2);
    p.save();
    p.setBrush(Qt::NoBrush);
    // The wider dark stroke comes first and the white one covers its middle. The white frame runs
    // from 4 to 26 across the 30 pixel picture, and the dark rim shows for one pixel both outside
    // and inside it.
    p.setPen(QPen(QColor(0, 0, 0, 170), 4));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
    p.restore();
}

// ---- Tabs -------------------------------------------------------------------------

// Document tabs stand on the document below them; the tool panel's tabs hang on the
// panel to their left. The active tab carries the accent on its free edge.
void tab(QPainter& p, const SkinPicture& pic, bool active, bool horizontal)
{
    const QRectF body = area(pic).adjusted(1, 1, -1, -1);
    // Round only the free corners: the shape runs past the attached edge and is clipped.
    const QRectF shape = horizontal ? body.adjusted(0, 0, 0, 6) : body.adjusted(-6, 0, 0, 0);
    p.save();
    p.setClipRect(body, Qt::IntersectClip);
    if (active) {
        // The accent is painted after the panel and lies just inside its one-pixel edge. For the
        // upright tab, 23 wide, the body ends at 22, the edge takes 21 to 22 and the accent 19 to
        // 21.
        panel(p, shape, 4, QColor(74, 74, 74), QColor(22, 22, 22), QColor(255, 255, 255, 24));
        if (horizontal)
            bar(p, body.left() + 1, body.top() + 1, body.width() - 2, 2, kAccentLight);
        else
            bar(p, body.right() - 3, body.top() + 1, 2, body.height() - 2, kAccentLight);
    } else {
        flatPanel(p, shape, 4, QColor(255, 255, 255, 12));
    }
    p.restore();
}

// ---- Small glyphs -----------------------------------------------------------------

QPointF middle(const SkinPicture& pic)
{
    return area(pic).center();
}

void drawButtonEllipsis(QPainter& p, const SkinPicture& pic)
{
    const QRectF r = area(pic);
    // In the 30 x 38 picture the button is 26 x 20 and centred in height, from 9 to 29. The dots
    // stand at x 9, 15 and 21, so the middle one is on the picture's centre.
    const QRectF button(2, r.height() / 2 - 10, r.width() - 4, 20);
    panel(p, button, 4, vertical(button, QColor(84, 84, 84), QColor(66, 66, 66)), QColor(0, 0, 0, 160),
          QColor(255, 255, 255, 30));
    for (int i = -1; i <= 1; ++i)
        disc(p, QPointF(button.center().x() + 6 * i, button.center().y()), 1.6, kGlyph);
}

void plusButton(QPainter& p, const SkinPicture& pic, bool high)
{
    // The picture is 31 logical pixels on a side, so its middle is 15.5 and the bars of the plus
    // fall on whole pixels. The lit disc and the faint ring both end at radius 10, which keeps the
    // button from changing size when it lights up.
    const QPointF c = middle(pic);
    if (high) {
        disc(p, c, 10, kAccent);
        disc(p, c, 9, kAccentLight);
    } else {
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
        p.drawEllipse(c, 9.5, 9.5);
        p.restore();
    }
    crispPlus(p, c, 11, high ? QColor(Qt::white) : kGlyphDim);
}

void starButton(QPainter& p, const SkinPicture& pic, const QColor& line, const QColor& fill)
{
    // A star reaches 7 above its centre but about 5.7 below it, since its lowest points are at 36
    // degrees from the vertical. The half pixel down evens out most of that difference.
    const QPainterPath shape = star(middle(pic) + QPointF(0, 0.5), 7, 3.1);
    p.save();
    p.setPen(QPen(line, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An invalid colour stands for no fill, which leaves the outline alone; the row for the low
    // star relies on this by passing an empty QColor.
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawPath(shape);
    p.restore();
}

void miniMenu(QPainter& p, const QColor& colour)
{
    // Three lines at 2, 4 and 6 fill rows 2 to 7 of the 9 x 9 logical picture, so the group is
    // centred around 4.5.
    for (int y = 2; y <= 6; y += 2)
        bar(p, 1, y, 7, 1, colour);
}

void drawMiniCancel(QPainter& p, const SkinPicture& pic)
{
    const QPointF c = middle(pic);
    disc(p, c, 4.4, QColor(255, 255, 255, 40));
    stroke(p, cross(c, 1.8), 1.1, kGlyph);
}

// ---- The main window's mini buttons ---------------------------------------------

// A window outline with the side panel (right) or the tray (bottom) marked; the
// active picture shows the part in the accent colour.
void windowPart(QPainter& p, const QRectF& frame, bool panelSide, bool active)
{
    const QColor line = active ? QColor(Qt::white) : kGlyph;
    // The part is set 2 in from the outside of the frame, which leaves one pixel free beside the
    // one-pixel edge. With the 14 x 9 frame at (1, 1) the side panel covers x 10 to 13 and the
    // edge 14 to 15.
    panel(p, frame, 1.5, Qt::NoBrush, line);
    const QColor partColour = active ? kAccentLight : kGlyphDim;
    if (panelSide)
        bar(p, frame.right() - 5, frame.top() + 2, 3, frame.height() - 4, partColour);
    else
        bar(p, frame.left() + 2, frame.bottom() - 5, frame.width() - 4, 3, partColour);
}

void drawVisible(QPainter& p, const SkinPicture& pic)
{
    const QPointF c = middle(pic);
    QPainterPath eye;
    eye.moveTo(c.x() - 4.5, c.y());
    // A quadratic curve reaches halfway to its control point, so a control 5 above the centre
    // lifts the lid by 2.5. The pupil's radius of 1.5 therefore stays clear of both lids.
    eye.quadTo(c.x(), c.y() - 5, c.x() + 4.5, c.y());
    eye.quadTo(c.x(), c.y() + 5, c.x() - 4.5, c.y());
    stroke(p, eye, 1.1, kGlyph);
    disc(p, c, 1.5, kGlyph);
}

void drawPreview(QPainter& p, const SkinPicture& pic)
{
    p.save();
    // Pen and brush have the same colour: the brush fills the triangle and the round-joined pen
    // softens its corners and makes it half a pixel larger all round.
    p.setPen(QPen(kGlyph, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kGlyph);
    p.drawPath(triangle(middle(pic) + QPointF(0.5, 0), 3, 4.5, Direction::Right));
    p.restore();
}

// ---- Tab strip buttons --------------------------------------------------------------

void newTab(QPainter& p, const SkinPicture& pic, bool down)
{
    const QRectF r = area(pic);
    // The box is 19 x 19 in a picture of 27, so both have their centre at 13.5 and the plus of
    // length 9 runs from 9 to 18 on whole pixels.
    const QRectF box(4, 4, r.width() - 8, r.height() - 8);
    if (down)
        panel(p, box, 4, kAccent, withAlpha(kAccentLight, 230));
    else
        panel(p, box, 4, QColor(255, 255, 255, 14), QColor(255, 255, 255, 40));
    crispPlus(p, r.center(), 9, down ? QColor(Qt::white) : kGlyph);
}

enum class Split { Single, Vertical, Horizontal };

void panels(QPainter& p, const SkinPicture& pic, Split split, bool active)
{
    const QRectF r = area(pic);
    // The frame has odd sides, 17 x 13, and is laid around 13.5, so it runs from (5, 7) to (22,
    // 20) on whole pixels. The dividing line then takes the exact middle row or column, 13 to 14,
    // with equal panes beside it.
    const QRectF frame(r.center().x() - 8.5, r.center().y() - 6.5, 17, 13);
    const QColor line = active ? QColor(Qt::white) : kGlyphDim;
    panel(p, frame, 2, active ? QBrush(withAlpha(kAccent, 170)) : QBrush(Qt::NoBrush), line);
    // The window's vertical split stacks the panes one above the other, its horizontal
    // split sets them side by side.
    if (split == Split::Vertical)
        bar(p, frame.left() + 1, frame.center().y() - 0.5, frame.width() - 2, 1, line);
    else if (split == Split::Horizontal)
        bar(p, frame.center().x() - 0.5, frame.top() + 1, 1, frame.height() - 2, line);
}

void drawPanelsSingleInactive(QPainter& p, const SkinPicture& pic)
{
    panels(p, pic, Split::Single, false);
}
void drawPanelsVerticalInactive(QPainter& p, const SkinPicture& pic)
{
    panels(p, pic, Split::Vertical, false);
}
void drawPanelsHorizontalInactive(QPainter& p, const SkinPicture& pic)
{
    panels(p, pic, Split::Horizontal, false);
}

// ---- The start button over an empty display ---------------------------------------

// A photograph: a frame with a mountain and a sun.
void photoGlyph(QPainter& p, const QRectF& r, const QColor& colour)
{
    panel(p, r, 4, Qt::NoBrush, colour);
    p.save();
    // The hills run down to the corners of the frame; the clip holds them 2 inside its outer side,
    // which leaves a gap of one pixel to the edge and cuts the slopes there.
    p.setClipRect(r.adjusted(2, 2, -2, -2), Qt::IntersectClip);
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom());
    hills.lineTo(r.left() + r.width() * 0.34, r.top() + r.height() * 0.45);
    hills.lineTo(r.left() + r.width() * 0.56, r.top() + r.height() * 0.72);
    hills.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.56);
    hills.lineTo(r.right(), r.bottom());
    hills.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colour, 150));
    p.drawPath(hills);
    p.restore();
    disc(p, QPointF(r.left() + r.width() * 0.72, r.top() + r.height() * 0.3), r.height() * 0.1, colour);
}

void loadMedia(QPainter& p, const SkinPicture& pic, bool high)
{
    const QRectF r = area(pic);
    const QRectF box = r.adjusted(2, 2, -2, -2);
    p.save();
    p.setBrush(high ? QColor(55, 133, 205, 28) : QColor(255, 255, 255, 8));
    QPen dashes(high ? kAccentLight : QColor(255, 255, 255, 70), 1.5);
    // Qt measures dashes in pen widths, so at 1.5 a dash is 7.5 long and a gap 5.25. Changing the
    // pen width changes the pattern with it.
    dashes.setDashPattern({5, 3.5});
    p.setPen(dashes);
    // A stroke lies half inside and half outside its path; the inset of 0.75, half the pen, keeps
    // its outer side on the box.
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    p.restore();
    const QColor colour = high ? QColor(Qt::white) : QColor(160, 160, 160);
    const QRectF photo(r.center().x() - 26, r.center().y() - 22, 52, 40);
    photoGlyph(p, photo, colour);
    const QPointF badge(photo.right() - 2, photo.bottom() - 2);
    // The dark disc is 2 larger than the blue one and cuts a ring out of the photo glyph, so the
    // badge stays distinct where it overlaps the frame's corner.
    disc(p, badge, 11, QColor(30, 30, 30));
    disc(p, badge, 9, high ? kAccentLight : kAccent);
    crispPlus(p, badge, 9, Qt::white);
}

// ---- Section icons of the side panel (22 x 22) ---------------------------------------

const QColor kIcon(212, 212, 212);

void drawToolsBasics(QPainter& p, const SkinPicture&)
{
    // The x positions of the three slider knobs, from top to bottom. They differ so that the icon
    // shows sliders at different settings.
    const qreal knobs[3] = {14, 7, 11};
    for (int i = 0; i < 3; ++i) {
        const qreal y = 5.5 + 5.5 * i;
        bar(p, 3, y - 0.5, 16, 1, withAlpha(kIcon, 150));
        // The dark disc under each knob is half a pixel larger and breaks the track line around
        // it.
        disc(p, QPointF(knobs[i], y), 2.4, QColor(36, 36, 36));
        disc(p, QPointF(knobs[i], y), 1.9, kIcon);
    }
}

void drawToolsLight(QPainter& p, const SkinPicture&)
{
    const QPointF c(11, 11);
    disc(p, c, 3.8, kIcon);
    QPainterPath rays;
    // Eight rays in steps of 45 degrees, gathered in one path and stroked together. They start 2.5
    // outside the disc of 3.8, and with the round caps they end at 9.5, inside the 11 available
    // from the centre.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        rays.moveTo(c + QPointF(6.3 * std::cos(a), 6.3 * std::sin(a)));
        rays.lineTo(c + QPointF(8.8 * std::cos(a), 8.8 * std::sin(a)));
    }
    stroke(p, rays, 1.4, kIcon);
}

void drawToolsColor(QPainter& p, const SkinPicture&)
{
    p.save();
    // The discs add up like coloured lights instead of covering each other. Where the three
    // overlap, red comes to about 251 and green and blue reach 255, so the middle is almost white.
    // The mode must be restored, as it would affect later drawing.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    disc(p, QPointF(11, 7.6), 5, QColor(200, 60, 56, 200));
    disc(p, QPointF(7.9, 13), 5, QColor(60, 170, 80, 200));
    disc(p, QPointF(14.1, 13), 5, QColor(60, 110, 210, 200));
    p.restore();
}

void drawToolsPhotographic(QPainter& p, const SkinPicture&)
{
    panel(p, QRectF(2, 6, 18, 12), 2.5, Qt::NoBrush, kIcon);
    bar(p, 6, 4, 5, 2, kIcon);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kIcon, 1.2));
    p.drawEllipse(QPointF(11, 12), 3.4, 3.4);
    p.restore();
    disc(p, QPointF(16.5, 8.6), 0.9, kIcon);
}

void drawToolsSelectors(QPainter& p, const SkinPicture&)
{
    const QPointF c(11, 11);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kIcon, 1.3));
    p.drawEllipse(c, 7.5, 7.5);
    QPainterPath half;
    half.moveTo(c);
    // Qt counts these angles anticlockwise from the right, so 90 is the top and a sweep of 180
    // goes down the left side. Starting at the centre and closing the path gives the filled left
    // half; its radius of 7.5 is that of the ring.
    half.arcTo(QRectF(c.x() - 7.5, c.y() - 7.5, 15, 15), 90, 180);
    half.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kIcon);
    p.drawPath(half);
    p.restore();
}

void drawToolsUtility(QPainter& p, const SkinPicture&)
{
    // Two angles that cross, like the marks of a crop tool. Each is its own subpath, so no line
    // joins the end of the first to the start of the second.
    QPainterPath marks;
    marks.moveTo(6.5, 2.5);
    marks.lineTo(6.5, 15.5);
    marks.lineTo(19.5, 15.5);
    marks.moveTo(2.5, 6.5);
    marks.lineTo(15.5, 6.5);
    marks.lineTo(15.5, 19.5);
    stroke(p, marks, 1.5, kIcon);
}

void drawToolsBorders(QPainter& p, const SkinPicture&)
{
    panel(p, QRectF(3, 4, 16, 14), 1.5, withAlpha(kIcon, 60), kIcon);
    flatPanel(p, QRectF(6, 7, 10, 8), 1, withAlpha(kIcon, 200));
}

// ---- Arrows -----------------------------------------------------------------------

// ---- Backgrounds, placeholder photograph and program icon -------------------------

// A fine grain that tiles without seams; the window's grey shows through it.
void drawMainBg(QPainter& p, const SkinPicture& pic)
{
    // The image has the picture's size in pixels and is drawn at its own size, so one grain is one
    // pixel as long as the row's scale is 1. Values are independent of their neighbours, which is
    // why the opposite sides can meet without a visible seam.
    QImage grain(pic.width, pic.height, QImage::Format_ARGB32);
    Lcg random{20240611u};
    for (int y = 0; y < pic.height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(grain.scanLine(y));
        for (int x = 0; x < pic.width; ++x) {
            const uint32_t v = random.next();
            // Two bits give the strength and another bit picks white or black. A value of 0x13
            // gives white with alpha 3, and 0x03 gives black with alpha 4; white ranges from 0 to
            // 3 and black from 1 to 4 of 255.
            const int alpha = int(v % 4);
            line[x] = (v >> 4) & 1 ? qRgba(255, 255, 255, alpha) : qRgba(0, 0, 0, alpha + 1);
        }
    }
    p.drawImage(QPointF(0, 0), grain);
}

// The picture filters are previewed on when nothing is loaded: a landscape with deep
// shadows, a bright sun, sky blues, greens and warm tones.
void drawDefaultImage(QPainter& p, const SkinPicture& pic)
{
    // Lengths are mostly fractions of the picture's pixel size, which is right at scale 1. At 800
    // x 600 the horizon lies at 336 and the sun at (560, 264). The scene is painted from back to
    // front, so the order of the blocks decides what covers what.
    const qreal w = pic.width;
    const qreal h = pic.height;
    const qreal horizon = h * 0.56;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(24, 52, 108));
    sky.setColorAt(0.55, QColor(92, 132, 186));
    sky.setColorAt(0.85, QColor(226, 172, 124));
    sky.setColorAt(1, QColor(250, 206, 148));
    // Sky and glow go 2 pixels below the horizon, so no gap can open where the water begins; the
    // water is painted over them later.
    p.fillRect(QRectF(0, 0, w, horizon + 2), sky);

    const QPointF sun(w * 0.7, horizon - h * 0.12);
    QRadialGradient glow(sun, h * 0.32);
    glow.setColorAt(0, QColor(255, 240, 200, 210));
    glow.setColorAt(0.2, QColor(255, 214, 150, 90));
    // The last stop is fully transparent. Beyond the radius a gradient continues its last colour,
    // so the rest of the sky is left as it is.
    glow.setColorAt(1, QColor(255, 200, 140, 0));
    p.fillRect(QRectF(0, 0, w, horizon + 2), glow);
    disc(p, sun, h * 0.055, QColor(255, 250, 232));

    // Far mountains with snow on their peaks.
    Lcg random{7u};
    QPainterPath range;
    range.moveTo(0, horizon + 2);
    QVector<QPointF> peaks;
    for (int i = 0; i <= 16; ++i) {
        const qreal x = w * i / 16.0;
        // Even points are peaks, 48 to 132 pixels above the horizon at height 600; odd ones are
        // scaled by 0.55 to 26 to 73 and mostly form the valleys between them.
        const qreal y = horizon - h * (0.08 + 0.14 * random.unit()) * (i % 2 ? 0.55 : 1.0);
        range.lineTo(x, y);
        if (i % 2 == 0)
            peaks.append(QPointF(x, y));
    }
    range.lineTo(w, horizon + 2);
    range.closeSubpath();
    // The pen stays off from here to the end of the picture, since the helpers and the save below
    // put back what they found. The shapes that follow are therefore filled without an outline.
    p.setPen(Qt::NoPen);
    // The gradient spans 0.22 of the height, the greatest a peak can have (0.08 + 0.14), so the
    // upper colour belongs to the tallest possible peak.
    p.setBrush(vertical(QRectF(0, horizon - h * 0.22, w, h * 0.22), QColor(96, 108, 142), QColor(70, 84, 112)));
    p.drawPath(range);
    p.save();
    // Snow caps are triangles of one size whatever the slope; the clip trims them to the mountains
    // so that snow does not hang in the sky beside a steep peak.
    p.setClipPath(range, Qt::IntersectClip);
    for (const QPointF& peak : peaks) {
        QPainterPath cap;
        cap.moveTo(peak.x() - w * 0.035, peak.y() + h * 0.03);
        cap.lineTo(peak.x(), peak.y() - 1);
        cap.lineTo(peak.x() + w * 0.035, peak.y() + h * 0.03);
        cap.closeSubpath();
        p.setBrush(QColor(236, 238, 246));
        p.drawPath(cap);
    }
    p.restore();

    // A lake that mirrors the sky, with the sun's path on it.
    const qreal shore = horizon + h * 0.1;
    QLinearGradient water(0, horizon, 0, shore);
    water.setColorAt(0, QColor(210, 164, 126));
    water.setColorAt(1, QColor(46, 74, 118));
    p.fillRect(QRectF(0, horizon, w, shore - horizon), water);
    for (int i = 0; i < 9; ++i) {
        // Nine streaks come down from the horizon towards the shore. From the first to the last
        // the half width falls from 40 to 14.4 pixels at width 800 and the alpha from 150 to 54,
        // so the reflection narrows and fades.
        const qreal y = horizon + 4 + i * (shore - horizon - 8) / 9.0;
        const qreal half = w * (0.05 - 0.004 * i);
        p.fillRect(QRectF(sun.x() - half, y, 2 * half, 2.5), QColor(255, 236, 196, 150 - 12 * i));
    }

    // Green hills and a dark meadow in front.
    QPainterPath hills;
    hills.moveTo(0, h);
    hills.lineTo(0, shore - h * 0.02);
    hills.cubicTo(w * 0.25, shore - h * 0.1, w * 0.45, shore + h * 0.04, w * 0.62, shore + h * 0.01);
    hills.cubicTo(w * 0.8, shore - h * 0.02, w * 0.92, shore + h * 0.05, w, shore + h * 0.03);
    hills.lineTo(w, h);
    hills.closeSubpath();
    // The gradient box starts at 0.1 of the height above the shore, about where the curve's
    // control points lie, and ends at the height h - shore further down; below it the dark colour
    // continues.
    p.setBrush(vertical(QRectF(0, shore - h * 0.1, w, h - shore), QColor(104, 148, 62), QColor(22, 46, 20)));
    p.drawPath(hills);

    // A house with a red roof on the hill.
    const QRectF walls(w * 0.16, shore - h * 0.1, w * 0.09, h * 0.075);
    p.fillRect(walls, QColor(226, 206, 172));
    QPainterPath roof;
    roof.moveTo(walls.left() - w * 0.012, walls.top());
    roof.lineTo(walls.center().x(), walls.top() - h * 0.05);
    roof.lineTo(walls.right() + w * 0.012, walls.top());
    roof.closeSubpath();
    p.setBrush(QColor(168, 46, 36));
    p.drawPath(roof);
    // The door starts at 0.35 of the wall's height and is 0.65 high, so it ends exactly at the
    // foot of the wall.
    p.fillRect(QRectF(walls.left() + walls.width() * 0.6, walls.top() + walls.height() * 0.35, walls.width() * 0.22,
                      walls.height() * 0.65),
               QColor(70, 44, 30));
    p.fillRect(QRectF(walls.left() + walls.width() * 0.15, walls.top() + walls.height() * 0.3, walls.width() * 0.25,
                      walls.height() * 0.3),
               QColor(250, 222, 140));

    // Dark fir trees on the right.
    for (int i = 0; i < 7; ++i) {
        const qreal x = w * (0.78 + 0.033 * i);
        // The foot of the trees steps through three depths, 36, 43.2 and 50.4 pixels below the
        // shore at height 600, and the height varies from 96 to 126, so the row does not look
        // regular.
        const qreal base = shore + h * (0.06 + 0.012 * (i % 3));
        const qreal height = h * (0.16 + 0.05 * random.unit());
        QPainterPath tree;
        tree.moveTo(x - height * 0.22, base);
        tree.lineTo(x, base - height);
        tree.lineTo(x + height * 0.22, base);
        tree.closeSubpath();
        p.setBrush(QColor(18 + 4 * (i % 2), 48, 30));
        p.drawPath(tree);
    }

    // Flowers scattered over the meadow.
    for (int i = 0; i < 260; ++i) {
        const qreal x = random.unit() * w;
        const qreal t = random.unit();
        // Squaring t crowds the flowers towards the far end of the meadow, and the same t sets
        // their size, which gives depth. At height 600, t = 0.5 gives y = 456 + 0.25 * 144 = 492
        // and radius 2.1, so about half of the flowers lie in the first quarter.
        const qreal y = shore + h * 0.1 + t * t * (h - shore - h * 0.1);
        const QColor colours[3] = {QColor(232, 70, 64), QColor(248, 214, 70), QColor(240, 240, 236)};
        disc(p, QPointF(x, y), 1 + 2.2 * t, colours[i % 3]);
    }
}

// The program icon: an iris in the accent blues around a warm opening.
void drawProgramIcon(QPainter& p, const SkinPicture& pic)
{
    const QRectF r = area(pic);
    // The sizes below are fixed for the 256 x 256 row and do not follow the picture's size, unlike
    // those of the default image. A row of another size would need them changed.
    const QRectF tile = r.adjusted(8, 8, -8, -8);
    roundedShadow(p, tile.adjusted(0, 3, 0, 3), 52, 6, 90);
    panel(p, tile, 52, vertical(tile, QColor(52, 52, 56), QColor(20, 20, 22)), QColor(8, 8, 8),
          QColor(255, 255, 255, 40));

    const QPointF c = r.center();
    const qreal outer = 86;
    const qreal opening = 34;
    disc(p, c, outer + 6, QColor(12, 12, 14));
    p.save();
    QPainterPath lens;
    lens.addEllipse(c, outer, outer);
    // The blades are drawn far longer than needed and the clip gives them their common round rim.
    // The dark disc under them is 6 larger and remains as a ring around it.
    p.setClipPath(lens, Qt::IntersectClip);
    for (int i = 0; i < 6; ++i) {
        // Both angles belong to neighbouring corners of a hexagon turned by 15 degrees; blade i
        // starts with 15 and 75 degrees for i = 0.
        const qreal a0 = (i * 60 + 15) * M_PI / 180;
        const qreal a1 = a0 + M_PI / 3;
        // Each blade runs from one corner of the opening out to the rim.
        QPainterPath blade;
        const QPointF inner0 = c + QPointF(opening * std::cos(a0), opening * std::sin(a0));
        const QPointF inner1 = c + QPointF(opening * std::cos(a1), opening * std::sin(a1));
        // Continues the side of the hexagon past its corner by four side lengths. A side equals
        // the radius of 34, so the tip is 136 away from the corner and about 156 from the centre,
        // well beyond the rim at 86.
        const QPointF tip = inner0 + (inner0 - inner1) * 4;
        blade.moveTo(inner1);
        blade.lineTo(inner0);
        blade.lineTo(tip);
        blade.lineTo(c + QPointF(2 * outer * std::cos(a1 - 0.2), 2 * outer * std::sin(a1 - 0.2)));
        blade.closeSubpath();
        QLinearGradient shade(inner0, c + QPointF(outer * std::cos(a1), outer * std::sin(a1)));
        // Two shadings alternate. With six blades, an even number, no two neighbours get the same
        // one, also where the last meets the first.
        shade.setColorAt(0, i % 2 ? kAccentLight : kAccent);
        shade.setColorAt(1, i % 2 ? kAccentDeep : QColor(26, 70, 120));
        p.setPen(QPen(QColor(10, 24, 40), 2));
        p.setBrush(shade);
        p.drawPath(blade);
    }
    p.restore();
    // The opening uses the same radius and angles as the inner corners of the blades, so its sides
    // meet theirs. It is painted last of the two and covers the parts of the blade outlines that
    // reach into it.
    QPainterPath hole;
    for (int i = 0; i < 6; ++i) {
        const qreal a = (i * 60 + 15) * M_PI / 180;
        const QPointF v = c + QPointF(opening * std::cos(a), opening * std::sin(a));
        if (i == 0)
            hole.moveTo(v);
        else
            hole.lineTo(v);
    }
    hole.closeSubpath();
    QRadialGradient warm(c, opening);
    warm.setColorAt(0, QColor(255, 226, 160));
    warm.setColorAt(1, QColor(232, 132, 52));
    p.setPen(Qt::NoPen);
    p.setBrush(warm);
    p.drawPath(hole);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 50), 2));
    p.drawEllipse(c, outer - 1, outer - 1);
    p.restore();
}

// ---- The lens aperture of the light filters ----------------------------------------

// A seven-bladed aperture as a lens shows a point of light: one rounded heptagon, a
// corner up, centred at (494, 488) on black, only its brightness (in red) counting. The
// level is 100 on the edge (375 px from the centre to a side, 409 to a corner), about
// 184 inside and rising to 202 just inside the edge; outside a glow falls to about 20
// within 50 px and 3 within 100, reaching 0 on the border of the frame.
void drawLensAperture(QPainter& p, const SkinPicture& pic)
{
    constexpr int kSides = 7;
    constexpr double kCentreX = 494;
    constexpr double kCentreY = 488;
    constexpr double kSide = 375;      // centre to the middle of a side
    constexpr double kRounding = 65.7; // corner radius: 409 px to a corner
    // The heptagon is built smaller by the corner radius and grown back by it in the distance
    // below, which rounds the corners. The inner side distance is 309.3 and the inner corner
    // distance 309.3 / cos(180 / 7 degrees) = 343.3; adding 65.7 gives the 375 and 409.
    const double innerSide = kSide - kRounding;
    const double innerCorner = innerSide / std::cos(M_PI / kSides);
    QPointF corners[kSides];
    for (int i = 0; i < kSides; ++i) {
        const double a = -M_PI / 2 + 2 * M_PI * i / kSides;
        corners[i] = QPointF(kCentreX + innerCorner * std::cos(a), kCentreY + innerCorner * std::sin(a));
    }
    // Signed distance to the rounded heptagon, negative inside.
    const auto distance = [&](double x, double y) {
        // Two measures are kept: the greatest signed distance to a side's line, which is zero or
        // negative exactly inside the inner heptagon, and the smallest distance to a side itself,
        // which is right outside it.
        double outside = 1e30;
        double inside = -1e30;
        for (int i = 0; i < kSides; ++i) {
            const QPointF a = corners[i];
            const QPointF b = corners[(i + 1) % kSides];
            const double ex = b.x() - a.x();
            const double ey = b.y() - a.y();
            const double length = std::hypot(ex, ey);
            // The outward normal of the side (the corners run clockwise on screen).
            inside = std::max(inside, ((x - a.x()) * ey - (y - a.y()) * ex) / length);
            // Finds the nearest point of the side as a fraction of its length. Holding it between
            // 0 and 1 makes a corner the nearest point for pixels beyond the ends, and this turns
            // the corners into arcs.
            const double t = std::clamp(((x - a.x()) * ex + (y - a.y()) * ey) / (length * length), 0.0, 1.0);
            outside = std::min(outside, std::hypot(x - a.x() - t * ex, y - a.y() - t * ey));
        }
        // Taking away the rounding moves the zero line outwards. At the centre the result is
        // -309.3 - 65.7 = -375, and on a corner of the inner heptagon it is -65.7.
        return (inside <= 0 ? inside : outside) - kRounding;
    };
    QImage level(pic.width, pic.height, QImage::Format_RGB32);
    for (int y = 0; y < pic.height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(level.scanLine(y));
        for (int x = 0; x < pic.width; ++x) {
            const double d = distance(x, y);
            double v;
            if (d <= 0) {
                const double depth = -d;
                // The level climbs from 100 on the edge to 202 at a depth of 3, stays there to 6
                // and then sinks towards 184 with a decay length of 12: at depth 18 it is about
                // 190.6.
                const double inner = 184 + 18 * std::exp(-std::max(0.0, depth - 6) / 12);
                v = 100 + (inner - 100) * std::min(1.0, depth / 3);
            } else {
                // The last factor fades the glow over the 24 pixels next to the frame: 12 pixels
                // from the border it is halved and on the border it is 0, so the picture ends in
                // pure black with no visible cut.
                const int border = std::min({x, y, pic.width - 1 - x, pic.height - 1 - y});
                v = 100 * std::exp(-std::pow(d / 32.7, 1.124)) * std::min(1.0, border / 24.0);
            }
            // Rounds to the nearest level after holding the value in the range of a byte; a plain
            // cast would cut off the fraction and darken the glow.
            row[x] = qRgb(int(std::lround(std::clamp(v, 0.0, 255.0))), 0, 0);
        }
    }
    p.drawImage(0, 0, level);
}

constexpr SkinInsets all(int n)
{
    return {n, n, n, n};
}

// A pixmap, or a border image without cuts.
SkinPicture whole(const char* name, int width, int height, int scale, SkinDrawing draw)
{
    return {name, width, height, scale, SkinSlicing::Whole, {}, {}, draw};
}

// An opaque picture without alpha, saved as RGB.
SkinPicture opaqueWhole(const char* name, int width, int height, SkinDrawing draw)
{
    // The scale is fixed at 1. The flag has two effects later: renderSkinPicture starts from black
    // instead of transparent, and skinPictureFile drops the alpha channel.
    SkinPicture picture = whole(name, width, height, 1, draw);
    picture.opaque = true;
    return picture;
}

// A nine-slice picture: the smallest cuts its users give, and the largest when they differ.
SkinPicture nineSlice(const char* name, int width, int height, int scale, SkinInsets cuts, SkinInsets largest,
                      SkinDrawing draw)
{
    return {name, width, height, scale, SkinSlicing::NineSlice, cuts, largest, draw};
}

SkinPicture nineSlice(const char* name, int width, int height, int scale, SkinInsets cuts, SkinDrawing draw)
{
    // Passing the cuts twice says that the smallest and largest cuts are the same. Drawings should
    // keep corners and other fixed details inside the smallest, as anything beyond it may be
    // stretched.
    return nineSlice(name, width, height, scale, cuts, cuts, draw);
}

// A tray tile (cuts 20 40 20 40, no border widths): 92 x 65 plus the kind's extra width.
SkinPicture tile(const char* name, int extraWidth, SkinDrawing draw)
{
    const SkinInsets cuts = {20, 40, 20, 40};
    // Turns logical tile size into image size: scale 2, plus 40 pixels of cut at both sides and 20
    // above and below. A tile without extra width is 264 x 170 and one with 8 extra is 280 x 170.
    // The cut margins stay transparent.
    return {name, (92 + extraWidth) * 2 + 80, 65 * 2 + 40, 2, SkinSlicing::MiddleOnly, cuts, cuts, draw};
}

using Painter = QPainter&;
using Picture = const SkinPicture&;

// One row per picture. A new picture is a row here, drawn by a function above or by a
// short lambda calling one of the shapes.
const std::vector<SkinPicture> kPictures = {
    nineSlice("slider_bg", 272, 104, 2, {40, 100, 40, 100}, drawSliderBg),
    whole("slider_handle", 28, 46, 2, drawSliderHandle),
    whole("slider_tickmark", 28, 46, 2, drawSliderTick),
    whole("list_chooser_arrow", 32, 22, 2,
        [](Painter p, Picture pic) {
            stroke(p, chevron(middle(pic), 3.5, 3.5, Direction::Down), 1.5, QColor(190, 190, 190));
        }),
    whole("button_ellipsis", 60, 76, 2, drawButtonEllipsis),
    nineSlice("tab_active", 46, 110, 2, all(20), [](Painter p, Picture pic) { tab(p, pic, true, false); }),
    nineSlice("tab_inactive", 46, 110, 1, all(10), [](Painter p, Picture pic) { tab(p, pic, false, false); }),
    nineSlice("tab_active_h", 110, 46, 2, all(20), [](Painter p, Picture pic) { tab(p, pic, true, true); }),
    nineSlice("tab_inactive_h", 110, 46, 1, all(10), [](Painter p, Picture pic) { tab(p, pic, false, true); }),
    whole("panel_button_plus_low", 62, 62, 2, [](Painter p, Picture pic) { plusButton(p, pic, false); }),
    whole("panel_button_plus_high", 62, 62, 2, [](Painter p, Picture pic) { plusButton(p, pic, true); }),
    whole("panel_button_star_low", 48, 62, 2,
        [](Painter p, Picture pic) { starButton(p, pic, QColor(120, 120, 120), QColor()); }),
    whole("panel_button_star_high", 48, 62, 2,
        [](Painter p, Picture pic) { starButton(p, pic, QColor(240, 196, 90), QColor(240, 196, 90, 70)); }),
    whole("panel_button_star_empty", 48, 62, 2,
        [](Painter p, Picture pic) { starButton(p, pic, QColor(246, 190, 70), QColor(246, 190, 70)); }),
    whole("shuttle_handle", 32, 80, 2, drawShuttleHandle),
    whole("shuttle_handle_left", 32, 80, 2, [](Painter p, Picture pic) { marker(p, pic, true); }),
    whole("shuttle_handle_right", 32, 80, 2, [](Painter p, Picture pic) { marker(p, pic, false); }),
    whole("hue_handle", 60, 36, 2, drawHueHandle),
    nineSlice("generic_tool_bg", 96, 96, 2, all(16), all(40),
        [](Painter p, Picture pic) {
            // The fill is not quite opaque, so a trace of what lies behind shows through. The
            // radius of 5 plus the one-pixel rim takes 6 logical pixels, within the smallest cut
            // of 16 pixels, which is 8 at scale 2.
            slicePanel(p, pic, 5, QColor(34, 34, 34, 246), QColor(0, 0, 0, 200), QColor(255, 255, 255, 18));
        }),
    nineSlice("text_entry_bg", 24, 24, 2, all(4), all(8),
        [](Painter p, Picture pic) { slicePanel(p, pic, 1, QColor(24, 24, 24), QColor(12, 12, 12, 230)); }),
    nineSlice("traylistbg", 64, 64, 2, all(20),
        [](Painter p, Picture pic) {
            slicePanel(p, pic, 5, QColor(38, 38, 38), QColor(10, 10, 10), QColor(255, 255, 255, 20));
        }),
    nineSlice("quicklook_bg", 64, 64, 2, all(20),
        [](Painter p, Picture pic) {
            slicePanel(p, pic, 5, QColor(58, 58, 58), QColor(0, 0, 0, 150), QColor(255, 255, 255, 26));
        }),
    nineSlice("toolpanelbg", 64, 64, 2, all(16),
        [](Painter p, Picture pic) {
            slicePanel(p, pic, 5, QColor(42, 42, 42), QColor(18, 18, 18), QColor(255, 255, 255, 14));
        }),
    nineSlice("node_tray_bg", 64, 64, 2, all(16),
        [](Painter p, Picture pic) {
            slicePanel(p, pic, 5, QColor(35, 35, 35), QColor(16, 16, 16), QColor(255, 255, 255, 12));
        }),
    nineSlice("panel_button_bg", 32, 32, 1, all(8),
        [](Painter p, Picture pic) { flatPanel(p, area(pic).adjusted(1, 1, -1, -1), 3, QColor(255, 255, 255, 10)); }),
    nineSlice("panel_header_bg", 32, 32, 1, all(8),
        [](Painter p, Picture pic) {
            // flatPanel does not leave the transparent rim that slicePanel does, so the inset is
            // given here to match the other panels.
            flatPanel(p, area(pic).adjusted(1, 1, -1, -1), 3, QColor(0, 0, 0, 60), QColor(255, 255, 255, 14));
        }),
    nineSlice("floating_menu_bg_plain", 32, 32, 1, all(8),
        [](Painter p, Picture pic) {
            slicePanel(p, pic, 4, QColor(38, 38, 38, 250), QColor(8, 8, 8), QColor(255, 255, 255, 20));
        }),
    nineSlice("mini_button_bg", 32, 32, 2, all(8),
        [](Painter p, Picture pic) {
            slicePanel(p, pic, 3, QColor(72, 72, 72), QColor(0, 0, 0, 140), QColor(255, 255, 255, 24));
        }),
    nineSlice("control_label_bg", 16, 16, 1, all(4),
        [](Painter p, Picture pic) { flatPanel(p, area(pic).adjusted(1, 1, -1, -1), 2, QColor(0, 0, 0, 70)); }),
    nineSlice("tray_prev_overlay", 80, 80, 2, all(24),
        [](Painter p, Picture pic) { slicePanel(p, pic, 6, QColor(12, 12, 12, 130), withAlpha(kAccentLight, 220)); }),
    nineSlice("shuttle_time_bg", 200, 80, 2, all(32),
        [](Painter p, Picture pic) {
            slicePanel(p, pic, 6, QColor(24, 24, 24, 240), QColor(0, 0, 0, 210), QColor(255, 255, 255, 22));
        }),
    nineSlice("shuttle_bg", 256, 72, 2, {16, 100, 16, 100},
        [](Painter p, Picture pic) {
            // Light and dark are the reverse of the other panels: the edge is lighter than the
            // fill and the top row is darkened, which makes the track look sunken instead of
            // raised.
            slicePanel(p, pic, 6, QColor(22, 22, 22), QColor(60, 60, 60), QColor(0, 0, 0, 120));
        }),
    nineSlice("traynode_encloser_cin", 240, 120, 2, {40, 100, 40, 40}, drawEncloser),
    tile("traynode", 0, [](Painter p, Picture pic) { drawTile(p, pic, kTilePlain, TileMark::None); }),
    tile("traynode_combo", 8, [](Painter p, Picture pic) { drawTile(p, pic, kTilePlain, TileMark::Stack); }),
    tile("traynode_selector", 7,
        [](Painter p, Picture pic) { drawTile(p, pic, kTilePlain, TileMark::MaskStrip); }),
    tile("traynode_camera", 0,
        [](Painter p, Picture pic) { drawTile(p, pic, kTileCamera, TileMark::Perforations); }),
    tile("traynodesel_cin", 0, [](Painter p, Picture pic) { drawTile(p, pic, kTileSelected, TileMark::None); }),
    tile("traynodesel_combo_cin", 8,
        [](Painter p, Picture pic) { drawTile(p, pic, kTileSelected, TileMark::Stack); }),
    tile("traynode_selector_sel_cin", 7,
        [](Painter p, Picture pic) { drawTile(p, pic, kTileSelected, TileMark::MaskStrip); }),
    whole(
        "mini_icon_close", 18, 18, 2, [](Painter p, Picture pic) { stroke(p, cross(middle(pic), 2.5), 1.3, kGlyph); }),
    whole("mini_icon_menu", 18, 18, 2, [](Painter p, Picture) { miniMenu(p, kGlyph); }),
    whole("mini_icon_menu_dim", 18, 18, 2, [](Painter p, Picture) { miniMenu(p, kGlyphDim); }),
    whole("mini_icon_cancel", 18, 18, 2, drawMiniCancel),
    whole("minib_icon_del", 18, 18, 2,
        [](Painter p, Picture pic) { stroke(p, cross(middle(pic), 2.5), 1.2, QColor(170, 170, 170)); }),
    whole("traynodeclosebutton", 13, 13, 1, [](Painter p, Picture) { tileCross(p, kGlyphDark); }),
    whole("traynodeclosebuttondown", 13, 13, 1, drawTileCloseDown),
    whole("traynodedisablebutton", 13, 13, 1, [](Painter p, Picture) { tileSwitch(p, kGlyphDark, true); }),
    whole("traynodedisablebuttonhigh", 13, 13, 1, [](Painter p, Picture) { tileSwitch(p, kAccentDeep, true); }),
    whole("traynodeenablebutton", 13, 13, 1, [](Painter p, Picture) { tileSwitch(p, QColor(58, 58, 58, 170), false); }),
    whole("traynodepinbutton", 13, 13, 1, [](Painter p, Picture) { tilePin(p, kGlyphDark, false); }),
    whole("traynodepinbuttondown", 13, 13, 1, drawTilePinDown),
    whole("traynodepinbuttonhigh", 13, 13, 1, [](Painter p, Picture) { tilePin(p, kAccentDeep, false); }),
    whole("traynode_encloser_button", 36, 74, 1, [](Painter p, Picture pic) { encloserButton(p, pic, 80); }),
    whole("traynode_encloser_button_high", 36, 74, 1, [](Painter p, Picture pic) { encloserButton(p, pic, 150); }),
    whole("minib_icon_hide_p", 32, 22, 2, [](Painter p, Picture) { windowPart(p, QRectF(1, 1, 14, 9), true, false); }),
    whole("minib_icon_show_p", 32, 22, 2, [](Painter p, Picture) { windowPart(p, QRectF(1, 1, 14, 9), true, true); }),
    whole("minib_icon_hide_t", 22, 32, 2, [](Painter p, Picture) { windowPart(p, QRectF(1, 3, 9, 10), false, false); }),
    whole("minib_icon_show_t", 22, 32, 2, [](Painter p, Picture) { windowPart(p, QRectF(1, 3, 9, 10), false, true); }),
    whole("minib_icon_visible", 22, 32, 2, drawVisible),
    whole("minib_icon_previous_preset", 22, 32, 2,
        [](Painter p, Picture pic) { stroke(p, chevron(middle(pic), 3.5, 3.5, Direction::Left), 1.5, kGlyph); }),
    whole("minib_icon_next_preset", 22, 32, 2,
        [](Painter p, Picture pic) { stroke(p, chevron(middle(pic), 3.5, 3.5, Direction::Right), 1.5, kGlyph); }),
    whole("minib_icon_preview", 22, 32, 2, drawPreview),
    whole("new_tab_button", 54, 54, 2, [](Painter p, Picture pic) { newTab(p, pic, false); }),
    whole("new_tab_button_down", 54, 54, 2, [](Painter p, Picture pic) { newTab(p, pic, true); }),
    whole("panels_single_active", 54, 54, 2, [](Painter p, Picture pic) { panels(p, pic, Split::Single, true); }),
    whole("panels_single_inactive", 54, 54, 2, drawPanelsSingleInactive),
    whole("panels_vertical_active", 54, 54, 2, [](Painter p, Picture pic) { panels(p, pic, Split::Vertical, true); }),
    whole("panels_vertical_inactive", 54, 54, 2, drawPanelsVerticalInactive),
    whole(
        "panels_horizontal_active", 54, 54, 2, [](Painter p, Picture pic) { panels(p, pic, Split::Horizontal, true); }),
    whole("panels_horizontal_inactive", 54, 54, 2, drawPanelsHorizontalInactive),
    whole("startup_loadmedia", 400, 260, 2, [](Painter p, Picture pic) { loadMedia(p, pic, false); }),
    whole("startup_loadmedia_high", 400, 260, 2, [](Painter p, Picture pic) { loadMedia(p, pic, true); }),
    whole("tools_icon_basics", 44, 44, 2, drawToolsBasics),
    whole("tools_icon_light", 44, 44, 2, drawToolsLight),
    whole("tools_icon_color", 44, 44, 2, drawToolsColor),
    whole("tools_icon_photographic", 44, 44, 2, drawToolsPhotographic),
    whole("tools_icon_selectors", 44, 44, 2, drawToolsSelectors),
    whole("tools_icon_utility", 44, 44, 2, drawToolsUtility),
    whole("tools_icon_borders", 44, 44, 2, drawToolsBorders),
    whole("panel_button_collapse_w", 24, 24, 2,
        [](Painter p, Picture pic) { stroke(p, chevron(middle(pic), 3.5, 3.5, Direction::Down), 1.6, Qt::white); }),
    whole("panel_button_uncollapse_w", 24, 24, 2,
        [](Painter p, Picture pic) { stroke(p, chevron(middle(pic), 3.5, 3.5, Direction::Right), 1.6, Qt::white); }),
    whole("preview_chooser_collapse", 24, 24, 2,
        [](Painter p, Picture pic) { stroke(p, chevron(middle(pic), 3.5, 3.5, Direction::Down), 1.5, kGlyph); }),
    whole("preview_chooser_uncollapse", 24, 24, 2,
        [](Painter p, Picture pic) { stroke(p, chevron(middle(pic), 3.5, 3.5, Direction::Right), 1.5, kGlyph); }),
    whole("down_arrow", 20, 12, 2,
        [](Painter p, Picture pic) { stroke(p, chevron(middle(pic), 3, 3, Direction::Down), 1.4, kGlyph); }),
    whole("main_bg", 128, 128, 1, drawMainBg),
    whole("default_image_thumb", 800, 600, 1, drawDefaultImage),
    whole("tlgrand_icon", 256, 256, 1, drawProgramIcon),
    opaqueWhole("lens_aperture", 1000, 1000, drawLensAperture),
};

// The skin pictures, then the border pictures.
const std::vector<SkinPicture> kAllPictures = [] {
    // kPictures stands above this in the same file and is therefore already built when this runs.
    // The rows are copied, and the order kept here is the order in which skinPictures() hands them
    // out.
    std::vector<SkinPicture> all = kPictures;
    const std::vector<SkinPicture> borders = borderPictureRows();
    all.insert(all.end(), borders.begin(), borders.end());
    return all;
}();

} // namespace

// The vector is constant and lives until the program ends, so callers may keep the reference or
// pointers to its rows.
const std::vector<SkinPicture>& skinPictures()
{
    return kAllPictures;
}

const SkinPicture* findSkinPicture(const char* name)
{
    // A linear search by exact, case-sensitive name. If a name occurs twice, the first row wins,
    // so a skin picture comes before a border picture. The name must be a valid string; one that
    // is not in the table gives a null pointer, which the caller has to check.
    for (const SkinPicture& picture : kAllPictures)
        if (std::strcmp(picture.name, name) == 0)
            return &picture;
    return nullptr;
}

QImage renderSkinPicture(const SkinPicture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so it must be filled before drawing blends onto it.
    image.fill(picture.opaque ? Qt::black : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The shift comes before the scaling, so it counts in image pixels like the cuts. For a tile
    // it is (40, 20), and with scale 2 the logical point (1, 1) lands on pixel (42, 22).
    if (picture.slicing == SkinSlicing::MiddleOnly)
        painter.translate(picture.slices.left, picture.slices.top);
    painter.scale(picture.scale, picture.scale);
    // The clip is in logical pixels because the scaling is already set. It keeps a tile's drawing
    // out of its cut margins, and drawing functions must intersect their own clips with it, not
    // replace it.
    painter.setClipRect(area(picture), Qt::IntersectClip);
    picture.draw(painter, picture);
    // The painter has to be finished before the image is read, and both belong to this call alone,
    // so pen, brush or clip left over by a drawing function cannot reach the next picture.
    painter.end();
    // Drawing uses premultiplied alpha, which suits blending; the result is handed out with plain
    // alpha, where colour values are independent of the transparency.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage skinPictureFile(const SkinPicture& picture)
{
    const QImage image = renderSkinPicture(picture);
    // RGB888 has no alpha channel, so nothing is lost here as long as the picture was drawn on the
    // black ground that the flag gives it. Other pictures keep their transparency.
    return picture.opaque ? image.convertToFormat(QImage::Format_RGB888) : image;
}
