#pragma once

// The table of skin pictures: every ":/img/" picture the program draws itself. The
// generator writes one PNG per entry at build time and the tests read the same table,
// so adding a picture is adding one row (and its drawing function) in skinpictures.cpp.
//
// Pictures are drawn in logical pixels: the painter handed to a drawing function is
// already scaled by `scale`, the number of picture pixels per logical pixel at screen
// ratio 1. Shapes that sit on whole logical pixels stay crisp both when the picture is
// halved (ratio 1) and when it is shown as it is (ratio 2).

#include <QImage>

#include <vector>

class QPainter;

struct SkinInsets
{
    int top = 0;
    int right = 0;
    int bottom = 0;
    int left = 0;
};

enum class SkinSlicing
{
    // Drawn as a pixmap or a plain border image.
    Whole,
    // A nine-slice border image: the outer ring of pixels is transparent, every detail
    // lies inside the smallest slice its users give, so the middle rows and columns are
    // uniform and stretch without distortion.
    NineSlice,
    // A border image set without border widths: Qt then draws only the middle over the
    // whole widget, so the whole look lives there, drawn at twice the widget's size; the
    // slices around it are transparent.
    MiddleOnly,
};

struct SkinPicture;
using SkinDrawing = void (*)(QPainter& painter, const SkinPicture& picture);

struct SkinPicture
{
    const char* name; // under ":/img/", without ".png"
    int width;        // pixels
    int height;
    int scale;          // picture pixels per logical pixel: 2, or 1 for pictures Qt shows as they are
    SkinSlicing slicing;
    SkinInsets slices;        // the smallest cuts the users give, in pixels: details lie inside them
    SkinInsets largestSlices; // the largest cuts the users give: the picture is over twice them
    SkinDrawing draw;
    bool opaque = false; // drawn on black and saved without alpha (RGB)

    double logicalWidth() const { return double(width) / scale; }
    double logicalHeight() const { return double(height) / scale; }
};

const std::vector<SkinPicture>& skinPictures();

// The entry of that name, or null.
const SkinPicture* findSkinPicture(const char* name);

// The picture as an ARGB32 image (straight alpha).
QImage renderSkinPicture(const SkinPicture& picture);
// The picture as the generator saves it: ARGB32, or RGB888 for an opaque one.
QImage skinPictureFile(const SkinPicture& picture);
