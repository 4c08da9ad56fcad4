#pragma once

// .cube LUT files and the table that the Cube LUT filter shares with its render clones.
//
// A table is either 1D, one image N x 1 of 3 channels whose pixel k holds the three
// channel curves at step k, or 3D, G images of G x G pixels, one per blue step, where
// pixel (r, g) of image b holds the output for the lattice point (r, g, b). Values are
// kept as the file gives them (normally 0..1). A table is complete when it is made and
// never changes afterwards, so render threads read it without a lock; filters share it
// through a shared_ptr and replace it rather than change it.
//
// A .cube file is outside input. The reader checks each size before anything is
// allocated and refuses, rather than guesses at, a file that does not hold exactly the
// entries its sizes declare.

#include "utilities/floatimage.h"
#include "utilities/growstring.h"

#include <istream>
#include <memory>
#include <vector>

class ImageMod;
class ImageModLUT3D;

constexpr int kCubeLut3DMinSize = 2;
constexpr int kCubeLut3DMaxSize = 256;
constexpr int kCubeLut1DMinSize = 2;
constexpr int kCubeLut1DMaxSize = 65536;
// The lattice of an exported table.
constexpr int kCubeLutExportSize = 33;

using CubeLutImages = std::vector<std::unique_ptr<FloatImage>>;

class CubeLutTable
{
public:
    CubeLutTable() = default;
    explicit CubeLutTable(CubeLutImages images) : images(std::move(images)) {}

    bool empty() const { return images.empty(); }
    // One image is always used as a 1D table.
    bool isOneDimensional() const { return images.size() == 1; }

    const CubeLutImages images{};
};

// Reads .cube text (lines end at LF, CR or CR LF). On success the images hold the 3D
// table when the file declares LUT_3D_SIZE, else the 1D one; on refusal they are
// empty. Refused: a size outside its range or no number, a size line after the first
// stored entry or a second one that differs, a stored data line without three finite
// numbers, and any count of stored entries other than N + G^3 (a size not declared
// counting 0). Data lines before any size line, comments (a "#" in the first column),
// TITLE, DOMAIN_MIN, DOMAIN_MAX and the other LUT_1D / LUT_3D keywords are skipped.
bool parseCubeLut(std::istream& in, CubeLutImages& images);

// Reads the file and gives the filter the new table; on failure (also an empty path or
// a path that is no regular file) the filter keeps its table and the failure reason
// says why.
bool readCubeLut(const GrowString& path, ImageModLUT3D& filter);

// Bakes the filter (any filter, a whole compound stack included) into a 33-point 3D
// table: each blue slice of lattice points on the 0..255 scale is run through the
// filter's float kernel with no context, and written red fastest, blue slowest, with
// the title (the file name without its extension) and a comment line. The file is
// replaced only when complete: true when every write and the rename succeeded.
bool writeCubeLut(ImageMod& filter, const GrowString& path);
