#pragma once

// RenderRegion: which part of which full picture an image being rendered is, so that
// filters placed by position (spots, vignettes, flares, overlays) land on the full
// picture even when only a part, a reduced proxy or an analysis copy is rendered.

class FloatImage;
class ByteImage;

struct RenderRegion
{
    int cropLeft = 0; // pixels the tray's enabled crop filter removes at each edge
    int cropRight = 0;
    int cropTop = 0;
    int cropBottom = 0;
    int fullWidth = 0; // size of the full image of which a part is rendered
    int fullHeight = 0;
    int offsetX = 0; // top-left of the rendered part inside the full image
    int offsetY = 0;
    int frameLeft = 0; // the full image's frame widths (its margins)
    int frameRight = 0;
    int frameTop = 0;
    int frameBottom = 0;
    float scale = 1.0f; // full-resolution pixels per rendered pixel
    FloatImage* analysisImage = nullptr; // a ready analysis copy, not owned
};

// The centre of the picture area inside its frame, in the pixel coordinates of the
// image being rendered; without a region the image's own centre by integer division.
void visibleCenter(float& x, float& y, const FloatImage& image, const RenderRegion* region);
void visibleCenter(float& x, float& y, const ByteImage& image, const RenderRegion* region);
void visibleCenter(float& x, float& y, int imageWidth, int imageHeight, const RenderRegion* region);

// A pixel scale as the filters use it: one that is not a positive finite number counts
// as 1.
float usablePixelScale(float scale);
// Full-resolution pixels per pixel of the image being rendered: the region's scale, else
// the image's own, made usable.
float renderPixelScale(const FloatImage& image, const RenderRegion* region);
float renderPixelScale(const ByteImage& image, const RenderRegion* region);
