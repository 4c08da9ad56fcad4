#include "borderartwork.h"

#include "filters/looks/borderpictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>
#include <cstring>

namespace {

// ---- Geometry ---------------------------------------------------------------------

// A picture being drawn: its size, the see-through opening and the unit its details
// are measured in (one pixel of a 2000-pixel-wide full picture).
struct Canvas
{
    int w = 0;
    int h = 0;
    QRect opening;
    double u = 1;

    // Sides without a frame (inset 0): the photo runs to the edge.
    bool openLeft() const { return opening.left() == 0; }
    bool openTop() const { return opening.top() == 0; }
    bool openRight() const { return opening.right() == w - 1; }
    bool openBottom() const { return opening.bottom() == h - 1; }
    double x(double units) const { return units * u; }
};

const BorderPictureSpec* specFor(const char* name, bool& thumbnail)
{
    for (const BorderPictureSpec& spec : kBorderPictures) {
        thumbnail = std::strcmp(spec.thumbnail, name) == 0;
        if (thumbnail || std::strcmp(spec.picture, name) == 0)
            return &spec;
    }
    return nullptr;
}

// The opening starts on the first whole pixel at or after the left and top insets and
// ends where the border places the photo's far edge at this size (the size less the
// truncated inset), so that the photo always lies under the whole opening. A small
// allowance keeps single-precision insets that are whole pixels (184.00002) whole.
Canvas canvasFor(const SkinPicture& picture)
{
    bool thumbnail = false;
    const BorderPictureSpec* spec = specFor(picture.name, thumbnail);
    Canvas c;
    c.w = picture.width;
    c.h = picture.height;
    c.u = c.w / 2000.0;
    if (!spec)
        return c;
    const double allowance = 1e-3;
    const int left = int(std::ceil(spec->left * c.w - allowance));
    const int top = int(std::ceil(spec->top * c.h - allowance));
    const int right = c.w - int(std::floor(spec->right * c.w + allowance));
    const int bottom = c.h - int(std::floor(spec->bottom * c.h + allowance));
    c.opening = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return c;
}

SkinPicture row(const char* name)
{
    bool thumbnail = false;
    const BorderPictureSpec* spec = specFor(name, thumbnail);
    const int w = thumbnail ? spec->thumbnailWidth : spec->fullPixelWidth();
    const int h = thumbnail ? spec->thumbnailHeight : spec->fullPixelHeight();
    return {name, w, h, 1, SkinSlicing::Whole, {}, {}, nullptr};
}

// ---- Drawing helpers ----------------------------------------------------------------

// The frame colour over the whole picture; the opening is cleared afterwards.
void base(QPainter& p, const Canvas& c, const QColor& colour)
{
    p.fillRect(QRect(0, 0, c.w, c.h), colour);
}

void fillPath(QPainter& p, const QPainterPath& path, const QColor& colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
}

void fillRect(QPainter& p, const QRectF& r, const QColor& colour)
{
    QPainterPath path;
    path.addRect(r);
    fillPath(p, path, colour);
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    fillPath(p, path, colour);
}

// Makes the opening see-through: sharp edges on whole pixels, corners optionally
// rounded (their outside stays frame).
void clearOpening(QPainter& p, const Canvas& c, double cornerRadius = 0)
{
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    if (cornerRadius <= 0) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(c.opening, Qt::transparent);
    } else {
        QPainterPath path;
        path.addRoundedRect(QRectF(c.opening), cornerRadius, cornerRadius);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(path);
    }
    p.restore();
}

// A one-colour outline just outside the opening (the lip of a mount or film gate).
void openingRim(QPainter& p, const Canvas& c, double width, const QColor& colour, double cornerRadius = 0)
{
    const QRectF inner(c.opening);
    QPainterPath path;
    path.addRoundedRect(inner.adjusted(-width, -width, width, width), cornerRadius + width, cornerRadius + width);
    fillPath(p, path, colour);
}

// Edge printing from the bold Vera face, drawn as outlines so that it is the same on
// every machine that has the font file.
const QRawFont& printFont(double pixelSize)
{
    static QRawFont font;
    if (!font.isValid())
        font.loadFromFile(QStringLiteral(TL_BORDER_FONT), 100, QFont::PreferDefaultHinting);
    font.setPixelSize(pixelSize);
    return font;
}

// Text with its baseline's left end at `at`, turned by `degrees` about that point.
void print(QPainter& p, const QString& text, QPointF at, double pixelSize, const QColor& colour, double degrees = 0,
           double spacing = 0)
{
    const QRawFont& font = printFont(pixelSize);
    if (!font.isValid())
        return;
    const QVector<quint32> glyphs = font.glyphIndexesForString(text);
    const QVector<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QPainterPath path;
    QPointF pen(0, 0);
    for (int i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        pen += advances[i] + QPointF(spacing, 0);
    }
    p.save();
    p.translate(at);
    p.rotate(degrees);
    fillPath(p, path, colour);
    p.restore();
}

// A rough edge: slow swells with finer and finer bites on them, in -1 .. 1.
double roughness(double t, int seed)
{
    const double a = seed * 2.9;
    return 0.45 * std::sin(t * 0.0041 + a) + 0.25 * std::sin(t * 0.017 + a * 1.3) +
           0.17 * std::sin(t * 0.061 + a * 0.4) + 0.08 * std::sin(t * 0.19 + a * 2.1) +
           0.05 * std::sin(t * 0.47 + a * 3.7);
}

// ---- The borders ------------------------------------------------------------------

// 47mm Square: a medium-format negative printed full frame: the black film rebate with
// its clear edge, frame numbers and an arrow printed along the wide left edge, and a
// code notch in the top edge.
void draw47mmSquare(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(18, 17, 16));
    const QColor edge(54, 50, 45);
    // The film's clear edge beyond the rebate, a little uneven where it was cut.
    fillRect(p, QRectF(0, 0, c.x(22), c.h), edge);
    fillRect(p, QRectF(c.w - c.x(12), 0, c.x(12), c.h), edge);
    // The code notch, cut into the top edge near the right.
    QPainterPath notch;
    notch.moveTo(c.w - c.x(330), 0);
    notch.lineTo(c.w - c.x(300), c.x(26));
    notch.lineTo(c.w - c.x(270), 0);
    notch.closeSubpath();
    fillPath(p, notch, edge);
    // Edge printing, reading up the left rebate.
    const QColor ink(222, 178, 88);
    const double size = c.x(44);
    for (int i = 0; i < 3; ++i) {
        const double y = c.h * (0.30 + 0.33 * i);
        print(p, QString::number(11 + i), QPointF(c.x(104), y), size, ink, -90, c.x(4));
        QPainterPath arrow;
        arrow.moveTo(c.x(66), y - c.x(150));
        arrow.lineTo(c.x(96), y - c.x(120));
        arrow.lineTo(c.x(66), y - c.x(90));
        arrow.closeSubpath();
        fillPath(p, arrow, ink);
    }
    openingRim(p, c, c.x(3), QColor(34, 32, 30), c.x(10));
    clearOpening(p, c, c.x(10));
}

// 35mm Bleed: a frame exposed across the sprocket holes: the photo runs to every edge,
// with the two rows of perforations and the edge numbers laid over it.
void draw35mmBleed(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    const double pitch = c.x(250);
    const QSizeF hole(c.x(104), c.x(74));
    const QColor black(10, 10, 10);
    for (int row = 0; row < 2; ++row) {
        const double y = row == 0 ? c.x(40) : c.h - c.x(40) - hole.height();
        for (double x = c.x(73); x < c.w; x += pitch)
            fillRounded(p, QRectF(QPointF(x, y), hole), c.x(16), black);
    }
    const QColor ink(236, 168, 70, 230);
    print(p, QStringLiteral("24"), QPointF(c.x(200), c.x(30)), c.x(26), ink);
    print(p, QStringLiteral("24A"), QPointF(c.x(1200), c.x(30)), c.x(26), ink);
}

// Eroded: a darkroom print from a filed-out carrier: a solid black edge on the left and
// a black edge bitten away unevenly on every side, reaching the edge only in places.
void drawEroded(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(12, 12, 12));
    clearOpening(p, c);
    const QColor black(12, 12, 12);
    // Depth of the black from an edge at position t: none in places, up to 60 units.
    const auto depth = [&](double t, int seed) { return std::max(0.0, c.x(12 + 48 * roughness(t / c.u, seed))); };
    const double step = std::max(1.0, c.x(3));
    const auto band = [&](bool vertical, double edge, double inward, double length, int seed) {
        QPainterPath path;
        const auto point = [&](double t, double d) {
            return vertical ? QPointF(edge + inward * d, t) : QPointF(t, edge + inward * d);
        };
        path.moveTo(point(0, 0));
        for (double t = 0; t <= length; t += step)
            path.lineTo(point(t, depth(t, seed)));
        path.lineTo(point(length, 0));
        path.closeSubpath();
        fillPath(p, path, black);
    };
    band(true, c.opening.left(), 1, c.h, 1);
    band(true, c.w, -1, c.h, 2);
    band(false, 0, 1, c.w, 3);
    band(false, c.h, -1, c.w, 4);
    // A few specks of black where the edge crumbled.
    for (int i = 0; i < 18; ++i) {
        const double t = (i * 0.37 + 0.05) - std::floor(i * 0.37 + 0.05);
        const double r = c.x(3 + (i % 4) * 2);
        const int side = i % 3;
        const QPointF centre = side == 0   ? QPointF(t * c.w, c.x(60 + (i % 5) * 9))
                               : side == 1 ? QPointF(t * c.w, c.h - c.x(60 + (i % 5) * 9))
                                           : QPointF(c.w - c.x(60 + (i % 5) * 9), t * c.h);
        QPainterPath speck;
        speck.addEllipse(centre, r, r * 0.8);
        fillPath(p, speck, black);
    }
}

// Cut: a sheet of greenish film: the rebate in the film's green-grey, its clear edge,
// and the maker's code notches cut into the top edge by the right corner.
void drawCut(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(40, 56, 46));
    const QColor clear(86, 110, 92);
    const double e = c.x(14);
    fillRect(p, QRectF(0, 0, c.w, e), clear);
    fillRect(p, QRectF(0, c.h - e, c.w, e), clear);
    fillRect(p, QRectF(0, 0, e, c.h), clear);
    fillRect(p, QRectF(c.w - e, 0, e, c.h), clear);
    // The notches show the light table under the film: a V, a half circle, a step.
    const QColor table(226, 230, 222);
    const double x0 = c.w - c.x(250);
    QPainterPath v;
    v.moveTo(x0, 0);
    v.lineTo(x0 + c.x(24), c.x(40));
    v.lineTo(x0 + c.x(48), 0);
    v.closeSubpath();
    fillPath(p, v, table);
    QPainterPath round;
    round.addEllipse(QPointF(x0 + c.x(110), 0), c.x(24), c.x(30));
    fillPath(p, round, table);
    fillRect(p, QRectF(x0 + c.x(160), 0, c.x(42), c.x(26)), table);
    print(p, QStringLiteral("4"), QPointF(c.x(80), c.x(70)), c.x(40), QColor(150, 176, 156));
    openingRim(p, c, c.x(4), QColor(24, 34, 28));
    clearOpening(p, c);
}

// Infini 50: a peel-apart instant negative: black, with the brown developer pushed out
// along the left edge in waves and the pack's tab marks at the bottom.
void drawInfini50(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(16, 15, 15));
    const QColor goo(104, 68, 40);
    const QColor gooDark(72, 46, 28);
    QPainterPath spread;
    spread.moveTo(0, 0);
    const double step = std::max(1.0, c.x(6));
    for (double y = 0; y <= c.h; y += step)
        spread.lineTo(c.x(50 + 26 * roughness(y / c.u, 7)), y);
    spread.lineTo(0, c.h);
    spread.closeSubpath();
    fillPath(p, spread, goo);
    QPainterPath streak;
    streak.moveTo(0, c.h * 0.2);
    for (double y = c.h * 0.2; y <= c.h * 0.7; y += step)
        streak.lineTo(c.x(22 + 14 * roughness(y / c.u, 9)), y);
    streak.lineTo(0, c.h * 0.7);
    streak.closeSubpath();
    fillPath(p, streak, gooDark);
    for (int i = 0; i < 3; ++i)
        fillRect(p, QRectF(c.w * (0.3 + 0.2 * i), c.h - c.x(22), c.x(60), c.x(10)), QColor(44, 42, 40));
    print(p, QStringLiteral("50"), QPointF(c.w - c.x(80), c.h - c.x(12)), c.x(26), QColor(96, 92, 88));
    clearOpening(p, c);
}

// Insta: a wide instant print on its side: the white card with the broad strip where
// the developer pod lay, its seam, and the window's slight step.
void drawInsta(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(240, 238, 232));
    const double pod = c.opening.right() + (c.w - c.opening.right()) * 0.62;
    fillRect(p, QRectF(pod, c.x(40), c.x(5), c.h - c.x(80)), QColor(222, 220, 213));
    fillRect(p, QRectF(pod + c.x(5), c.x(40), c.x(3), c.h - c.x(80)), QColor(250, 249, 245));
    openingRim(p, c, c.x(6), QColor(214, 212, 205));
    clearOpening(p, c);
}

// Print-W and Print-B: a square print with its paper left above and below the picture,
// the lab's frame number printed small in the lower band.
void drawPrint(QPainter& p, const SkinPicture& pic, bool white)
{
    const Canvas c = canvasFor(pic);
    base(p, c, white ? QColor(246, 245, 241) : QColor(20, 20, 20));
    const QColor ink = white ? QColor(150, 148, 142) : QColor(120, 120, 118);
    const double size = c.x(30);
    const double baseline = c.opening.bottom() + (c.h - c.opening.bottom()) * 0.5 + size * 0.36;
    print(p, QStringLiteral("No. 27"), QPointF(c.x(60), baseline), size, ink);
    fillRect(p, QRectF(c.w - c.x(120), baseline - size * 0.7, c.x(60), c.x(4)), ink);
    clearOpening(p, c);
}

// Vinyl: a record sleeve's worn edge: dark card, a frayed lighter rim, and the ring the
// record wore into the sleeve showing where it crosses the edges.
void drawVinyl(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(30, 28, 27));
    const double wear = c.x(7);
    fillRect(p, QRectF(0, 0, c.w, wear), QColor(74, 70, 66));
    fillRect(p, QRectF(0, c.h - wear, c.w, wear), QColor(74, 70, 66));
    fillRect(p, QRectF(0, 0, wear, c.h), QColor(74, 70, 66));
    fillRect(p, QRectF(c.w - wear, 0, wear, c.h), QColor(74, 70, 66));
    QPainterPath ring;
    const QPointF centre(c.w / 2.0, c.h / 2.0);
    ring.addEllipse(centre, c.x(984), c.x(984));
    ring.addEllipse(centre, c.x(958), c.x(958));
    fillPath(p, ring, QColor(84, 80, 75));
    clearOpening(p, c);
}

// 75mm Strip: a frame of early wide film: the amber base beside the picture with one
// round perforation on each side per half frame and the frame numbers, and the frame
// lines of the neighbouring frames just showing at the top and bottom edges.
void draw75mmStrip(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(52, 36, 22));
    const QColor table(238, 232, 216);
    const double r = c.x(44);
    const double leftMiddle = c.opening.left() / 2.0;
    const double rightMiddle = c.opening.right() + (c.w - c.opening.right()) / 2.0;
    for (const double y : {c.h * 0.25, c.h * 0.75})
        for (const double x : {leftMiddle, rightMiddle}) {
            QPainterPath hole;
            hole.addEllipse(QPointF(x, y), r, r);
            fillPath(p, hole, table);
        }
    print(p, QStringLiteral("108"), QPointF(leftMiddle + c.x(14), c.h * 0.5 - c.x(60)), c.x(36),
          QColor(190, 150, 100), 90);
    clearOpening(p, c);
    // The frame lines above and below reach a little way in from each side.
    const QColor line(20, 14, 10);
    const double reach = c.x(70);
    const double thick = std::max(1.0, c.x(6));
    for (const double y : {0.0, c.h - thick}) {
        fillRect(p, QRectF(c.opening.left(), y, reach, thick), line);
        fillRect(p, QRectF(c.opening.right() + 1 - reach, y, reach, thick), line);
    }
}

// White Slide: a white card slide mount: the raised rim, the bevel round the window,
// the red spot that marks how to load it, and its number.
void drawWhiteSlide(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(236, 236, 232));
    const double rim = c.x(26);
    fillRounded(p, QRectF(rim, rim, c.w - 2 * rim, c.h - 2 * rim), c.x(40), QColor(244, 244, 241));
    openingRim(p, c, c.x(16), QColor(214, 214, 208), c.x(12));
    openingRim(p, c, c.x(5), QColor(196, 196, 190), c.x(12));
    QPainterPath spot;
    spot.addEllipse(QPointF(c.x(150), c.h - c.x(160)), c.x(42), c.x(42));
    fillPath(p, spot, QColor(200, 46, 40));
    print(p, QStringLiteral("14"), QPointF(c.w - c.x(230), c.x(200)), c.x(70), QColor(120, 120, 116));
    clearOpening(p, c, c.x(12));
}

// Notched: a black carrier filed wide enough to show the film's rebate round the
// picture, the film's code notches cut into the rebate along the top.
void drawNotched(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(12, 12, 12));
    const double band = c.x(24);
    openingRim(p, c, band, QColor(62, 60, 56));
    const QColor carrier(12, 12, 12);
    const double top = c.opening.top() - band;
    for (int i = 0; i < 3; ++i) {
        const double x = c.opening.left() + c.x(120 + 60 * i);
        QPainterPath notch;
        notch.moveTo(x, top);
        notch.lineTo(x + c.x(18), top + band);
        notch.lineTo(x + c.x(36), top);
        notch.closeSubpath();
        fillPath(p, notch, carrier);
    }
    QPainterPath round;
    round.addEllipse(QPointF(c.opening.right() - c.x(160), top), c.x(18), band);
    fillPath(p, round, carrier);
    clearOpening(p, c);
}

// Safety Film: a sheet negative's edge: the dark rebate with "SAFETY FILM" printed along
// the top and the code notches in the top left corner.
void drawSafetyFilm(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(20, 20, 19));
    const QColor ink(204, 204, 198);
    const double size = c.x(24);
    const double baseline = c.opening.top() * 0.5 + size * 0.36;
    print(p, QStringLiteral("SAFETY FILM"), QPointF(c.w * 0.62, baseline), size, ink, 0, c.x(3));
    print(p, QStringLiteral("SAFETY FILM"), QPointF(c.w * 0.12, c.h - c.opening.top() * 0.5 + size * 0.36), size, ink,
          0, c.x(3));
    const QColor table(180, 180, 176);
    for (int i = 0; i < 3; ++i) {
        QPainterPath notch;
        const double x = c.x(90 + 54 * i);
        notch.moveTo(x, 0);
        notch.lineTo(x + c.x(14), c.x(26));
        notch.lineTo(x + c.x(28), 0);
        notch.closeSubpath();
        fillPath(p, notch, table);
    }
    clearOpening(p, c);
}

// Paper: a print on warm off-white paper whose picture has rounded corners.
void drawPaper(QPainter& p, const SkinPicture& pic)
{
    const Canvas c = canvasFor(pic);
    base(p, c, QColor(236, 231, 218));
    fillRect(p, QRectF(0, c.h - c.x(4), c.w, c.x(4)), QColor(222, 216, 202));
    clearOpening(p, c, c.x(44));
}

SkinPicture drawn(const char* name, SkinDrawing draw)
{
    SkinPicture picture = row(name);
    picture.draw = draw;
    return picture;
}

} // namespace

std::vector<SkinPicture> borderPictureRows()
{
    return {
        drawn("47mm_square", draw47mmSquare),
        drawn("47mm_square_thumb", draw47mmSquare),
        drawn("35mm_bleed", draw35mmBleed),
        drawn("35mm_bleed_thumb", draw35mmBleed),
        drawn("blotchy_black", drawEroded),
        drawn("blotchy_black_thumb", drawEroded),
        drawn("greenish_film", drawCut),
        drawn("greenish_film_thumb", drawCut),
        drawn("infini_50", drawInfini50),
        drawn("infini_50_thumb", drawInfini50),
        drawn("instant", drawInsta),
        drawn("instant_thumb", drawInsta),
        drawn("tl_print_w_large", [](QPainter& p, const SkinPicture& pic) { drawPrint(p, pic, true); }),
        drawn("tl_print_w_small", [](QPainter& p, const SkinPicture& pic) { drawPrint(p, pic, true); }),
        drawn("tl_print_b_large", [](QPainter& p, const SkinPicture& pic) { drawPrint(p, pic, false); }),
        drawn("tl_print_b_small", [](QPainter& p, const SkinPicture& pic) { drawPrint(p, pic, false); }),
        drawn("record", drawVinyl),
        drawn("record_thumb", drawVinyl),
        drawn("75mm_strip", draw75mmStrip),
        drawn("75mm_strip_thumb", draw75mmStrip),
        drawn("subject_slide", drawWhiteSlide),
        drawn("subject_slide_thumb", drawWhiteSlide),
        drawn("wide_cutout", drawNotched),
        drawn("wide_cutout_thumb", drawNotched),
        drawn("safety_film", drawSafetyFilm),
        drawn("safety_film_thumb", drawSafetyFilm),
        drawn("rounded_offwhite", drawPaper),
        drawn("rounded_offwhite_thumb", drawPaper),
    };
}
