#pragma once

class FloatImage;
class QImage;
struct ColorTransformSet;

// Writes the image into the display image at (columnOffset, rowOffset); only the
// pixels that fall inside the target are written. Colour samples are clamped to
// 0..255 (NaN gives 0); with usable colour transforms each row goes through the
// forward 8-bit transform. An image with fewer than 3 channels writes nothing.
void copyFloatImageToQImage(const FloatImage& image, QImage* target, int columnOffset, int rowOffset,
                            const ColorTransformSet* colour);
