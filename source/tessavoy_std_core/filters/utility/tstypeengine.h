#pragma once

// The text overlay's font engine: one face of an installed font file opened through
// FreeType, measured, broken into lines and drawn anti-aliased (optionally turned) into
// 8- or 16-bit pixel buffers; and the scan that lists every face of every installed
// font file. Texts are UTF-8.
//
// An engine belongs to one filter instance and is used by one thread at a time; each
// has a FreeType library of its own, so engines on different threads share nothing.
// Sizes are points at 100 dpi; the engine draws nothing for a size below 1/64 point and
// holds larger ones to kMaxTypeSize, so that no glyph bitmap is absurdly large.

#include "utilities/startupglobals.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

constexpr float kMaxTypeSize = 20000.0f;

class TSTypeEngine
{
public:
    TSTypeEngine(std::string fontPath, std::string family, std::string style);
    ~TSTypeEngine();
    TSTypeEngine(const TSTypeEngine&) = delete;
    TSTypeEngine& operator=(const TSTypeEngine&) = delete;

    // Closes the open face; the next use opens the face of that family and style.
    void setFont(std::string fontPath, std::string family, std::string style);
    // Opens the library and the face when needed: the last face of the file whose
    // family and style match exactly, else face 0. False when no face is open; a
    // failure prints its line and is tried again on the next call.
    bool loadFace();
    // The index of the open face in its file, or -1.
    int faceIndex() const { return openIndex; }

    // The face's line spacing in pixels at the current size; 0 without a face.
    float lineHeight();
    // (width, height) of the text in pixels: the advances less the last glyph's right
    // side bearing, and the highest top less the lowest bottom; (0, 0) for no text.
    std::pair<float, float> measureText(const std::u32string& text);
    // Greedy lines at blanks no wider than maxWidth where a blank allows; a word wider
    // than that stands alone. CR, LF and CR LF break lines. Each line's measured width
    // goes to widths when given. At least one line; a text that ends with a line break
    // ends with an empty line.
    std::vector<std::string> wrapLines(const std::string& text, float maxWidth, std::vector<float>* widths = nullptr);
    // Draws one line with its baseline y rows from the top and its pen starting x
    // columns from the left, turned by rotation degrees counter-clockwise about the pen.
    // A buffer of four channels with some transparent pixel is composited onto; any
    // other keeps its alpha.
    void drawText8(uint8_t* buffer, int width, int height, int channels, const std::string& text, float x, float y);
    void drawText16(uint16_t* buffer, int width, int height, int channels, const std::string& text, float x, float y);

    double rotation = 0.0; // degrees
    float size = 50.0f;    // points at 100 dpi
    double color[4] = {1.0, 1.0, 1.0, 1.0}; // R, G, B, opacity, 0..1

private:
    // Opens the face and sets the character size; false when there is nothing to draw.
    bool prepare();
    template <typename Sample>
    void draw(Sample* buffer, int width, int height, int channels, const std::string& text, float x, float y);

    std::string path;
    std::string family;
    std::string style;
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    int openIndex = -1;
};

// Every face of every .ttf, .ttc and .otf file (the extension in any case) in the font
// folders (platform/fontfolders.h), as {family, style, path}, sorted by family, style
// and path.
std::vector<FontFaceRecord> scanSystemFonts();
