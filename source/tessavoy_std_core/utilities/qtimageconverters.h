#pragma once

class FloatImage;
class IntImage;
class QImage;
struct ColorTransformSet;

// Writes the image into the display image at (columnOffset, rowOffset); only the
// pixels that fall inside the target are written. Colour samples are clamped to
// 0..255 (NaN gives 0); with usable colour transforms each row goes through the
// forward 8-bit transform. An image with fewer than 3 channels writes nothing. Rows of
// a 32-bit target are written in parallel.
void copyFloatImageToQImage(const FloatImage& image, QImage* target, int columnOffset, int rowOffset,
                            const ColorTransformSet* colour);

// Pixel (x, y) of the image becomes pixel (x, y) of the target as alpha, red, green,
// blue bytes: samples clamped to 0..255 and truncated (NaN gives 0), alpha 255 without
// a fourth channel. Parts of the image outside the target are skipped, target pixels
// outside the image keep what they had. Fewer than 3 channels write nothing.
void floatImageToQImage(const FloatImage& image, QImage& target);
// A new ARGB32 picture of the image's size, filled by floatImageToQImage; the caller
// deletes it. Touches no widget: worker threads call it.
QImage* floatImageToNewQImage(const FloatImage& image);

// Fills the integer image from the picture, keeping the image's layout and depth: RGBA
// takes red, green, blue and alpha, RGB the colour, grey the red byte; 16-bit samples
// are the bytes times 257. A picture that is not RGB32 or ARGB32 is converted to ARGB32
// first, so its bytes always read blue, green, red, alpha.
void setFromQImage(IntImage& image, const QImage& picture);

// Writes the integer image into the picture (alpha, red, green, blue in 32 bits; 16-bit
// samples give their high byte; RGB and grey are opaque), replacing the picture by one of
// the image's size when the size differs. A null picture, or one that is not of a 32-bit
// format, becomes ARGB32. Touches no widget: worker threads call it.
void copyIntImageToQImage(QImage& picture, const IntImage& image);
