#pragma once

// The built-in picture borders: for each, the id that documents store (also its title),
// the two pictures under ":/img/" (without ".png"), their nominal sizes and the insets
// of the opening as fractions of the picture's width (left, right) and height (top,
// bottom). The pixel size of a full picture is its nominal size except where given.
//
// Plain data with no dependencies: the skin generator in tools/ draws the pictures from
// this same table.

struct BorderPictureSpec
{
    const char* id;
    const char* picture;   // full-size picture
    const char* thumbnail; // the smaller twin, used for outputs up to its width
    int width;             // nominal size of the full picture
    int height;
    int thumbnailWidth;
    int thumbnailHeight;
    float left;
    float right;
    float top;
    float bottom;
    int pixelWidth = 0; // the full picture's pixel size when it is not the nominal one
    int pixelHeight = 0;

    constexpr int fullPixelWidth() const { return pixelWidth > 0 ? pixelWidth : width; }
    constexpr int fullPixelHeight() const { return pixelHeight > 0 ? pixelHeight : height; }
};

inline constexpr int kBorderPictureCount = 14;

// In the order the builder makes them. Pictures whose old names carried a product or
// maker's name are named after their border.
inline constexpr BorderPictureSpec kBorderPictures[kBorderPictureCount] = {
    {"47mm Square", "47mm_square", "47mm_square_thumb", 2000, 1872, 450, 421, 0.077f, 0.05f, 0.041f, 0.041f},
    {"35mm Bleed", "35mm_bleed", "35mm_bleed_thumb", 2000, 1192, 450, 268, 0.0f, 0.0f, 0.0f, 0.0f},
    {"Eroded", "blotchy_black", "blotchy_black_thumb", 2000, 1750, 450, 394, 0.03f, 0.0f, 0.0f, 0.0f},
    {"Cut", "greenish_film", "greenish_film_thumb", 2000, 1486, 450, 334, 0.035f, 0.035f, 0.064f, 0.064f},
    {"Infini 50", "infini_50", "infini_50_thumb", 2000, 1500, 450, 338, 0.04f, 0.045f, 0.025f, 0.031f},
    {"Insta", "instant", "instant_thumb", 2000, 1261, 450, 284, 0.079861112f, 0.1796875f, 0.064005509f,
     0.064005509f, 2304, 1453},
    {"Print-W", "tl_print_w_large", "tl_print_w_small", 2000, 2000, 640, 640, 0.0f, 0.0f, 0.062f, 0.0725f},
    {"Print-B", "tl_print_b_large", "tl_print_b_small", 2000, 2000, 640, 640, 0.0f, 0.0f, 0.062f, 0.0725f},
    {"Vinyl", "record", "record_thumb", 2000, 2000, 450, 450, 0.025f, 0.025f, 0.025f, 0.025f},
    {"75mm Strip", "75mm_strip", "75mm_strip_thumb", 2000, 1297, 450, 292, 0.0955f, 0.0965f, 0.0f, 0.0f},
    {"White Slide", "subject_slide", "subject_slide_thumb", 2000, 1993, 450, 448, 0.156f, 0.152f, 0.25977933f,
     0.26379138f},
    {"Notched", "wide_cutout", "wide_cutout_thumb", 2000, 1292, 450, 291, 0.025f, 0.023f, 0.050309598f, 0.051857587f},
    {"Safety Film", "safety_film", "safety_film_thumb", 2000, 1500, 450, 338, 0.023f, 0.023f, 0.023f, 0.023f},
    {"Paper", "rounded_offwhite", "rounded_offwhite_thumb", 2000, 1490, 450, 335, 0.016f, 0.02f, 0.033557046f,
     0.033557046f},
};
