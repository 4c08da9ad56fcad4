#pragma once

// Rendering a photo to its output image: the geometry stage at the output size, the
// whole filter stack, the conversion to 8 or 16 bits and the colour profile, ready for
// the still-image saver. Used by saving, baking, the batch queue and the slideshow and
// video writers. Everything runs on the calling thread with its own render state.

#include "utilities/growarray.h"

class FloatImage;
class ImageMod;
class IntImage;
class MediaInfo;

// Renders source (full resolution, 0..255 floats) into output, keeping output's depth
// and setting its size and layout (RGB, or RGBA when the source has transparency).
// A width or height below 1 takes the size from the list's geometry filters. The list
// is the tray's filters in stage order and is consumed. With convertToSrgb the pixels
// become sRGB and are tagged so; info, when given, receives the output's ICC profile,
// colour-space id and bit depth.
// An output of more pixels than the loaders open (kMaxCodecPixels), or one the memory
// cannot hold, is refused before its buffers are made: false, output left empty and
// the failure reason set ("The output size 65535 x 65535 is too large.").
bool renderToOutputImage(const FloatImage& source, IntImage& output, int width, int height,
                         GrowArray<ImageMod*> list, bool convertToSrgb, MediaInfo* info);

