/*
 * Turns .cube text into images and bakes a filter back into .cube text. For reading, readCubeLut
 * opens the file and hands a stream to parseCubeLut, which cuts it into lines and feeds them to
 * one CubeParser; the parser keeps the declared sizes, a running count of stored entries and the
 * half-built images, and gives them out through finish. The filter is touched after the whole file
 * has been accepted. For writing, writeCubeLut runs one lattice slice at a time through the filter
 * and commits the finished file last.
 */
#include "filters/utility/cubelut.h"

#include "filters/engine/filterrows.h"
#include "filters/engine/imagemod.h"
#include "filters/utility/imagemodlut3d.h"
#include "platform/failurereason.h"
#include "platform/filesystem.h"
#include "platform/numbertext.h"
#include "utilities/tokenscanner.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <istream>
#include <string>
#include <string_view>

#include <ext/stdio_filebuf.h>

namespace {

constexpr char kMakerWebAddress[] = "https://tindralux.example";

bool startsWith(std::string_view line, std::string_view word)
{
    return line.substr(0, word.size()) == word;
}

// The whole token as a finite number.
bool finiteNumber(std::string_view token, double& value)
{
    if (token.empty())
        return false;
    // The view points into a longer line and has no terminating zero, so it is copied. The end
    // check then refuses a token that is just partly a number, such as "0.5x".
    const std::string text(token);
    char* end = nullptr;
    value = parseDoubleC(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Entries are stored in file order, first the N curve entries and then the G^3 lattice entries, so
// the sizes and the count of stored entries decide where the next one goes. After a refusal the
// parser must be dropped, as its images may be half filled.
class CubeParser
{
public:
    // False as soon as the file is refused.
    bool line(std::string_view text)
    {
        if (text.empty() || text[0] == '#')
            return true;
        // The comment test above sees the first column alone; an indented "#" goes on to entry,
        // which refuses it once a size is declared.
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            return true;
        text.remove_prefix(first);
        if (startsWith(text, "TITLE"))
            return true;
        // The size keywords must be tested before the bare LUT_3D and LUT_1D prefixes below, which
        // would otherwise match them and skip the size.
        if (startsWith(text, "LUT_3D_SIZE"))
            return size(text, kCubeLut3DMinSize, kCubeLut3DMaxSize, latticeSize);
        if (startsWith(text, "DOMAIN_MIN") || startsWith(text, "DOMAIN_MAX"))
            return true;
        if (startsWith(text, "LUT_1D_SIZE"))
            return size(text, kCubeLut1DMinSize, kCubeLut1DMaxSize, curveSize);
        if (startsWith(text, "LUT_3D") || startsWith(text, "LUT_1D"))
            return true;
        return entry(text);
    }

    bool finish(CubeLutImages& images)
    {
        if ((latticeSize == 0 && curveSize == 0) || stored != expected())
            return false;
        // With both sizes declared the curve entries had to be there to make the count right, but
        // the lattice is what gets handed over.
        if (latticeSize > 0) {
            images = std::move(slices);
        } else {
            images.clear();
            images.push_back(std::move(curves));
        }
        return true;
    }

private:
    std::size_t latticeEntries() const
    {
        const std::size_t g = static_cast<std::size_t>(latticeSize);
        return g * g * g;
    }
    std::size_t expected() const { return static_cast<std::size_t>(curveSize) + latticeEntries(); }

    bool size(std::string_view text, int minimum, int maximum, int& target)
    {
        TokenScanner tokens(text.data(), text.size());
        tokens.take(); // the keyword
        std::string_view token;
        while (token.empty() && !tokens.atEnd())
            token = tokens.take();
        double value = 0.0;
        // Checked in double before the truncation, which is undefined for NaN or 1e300.
        if (!finiteNumber(token, value) || !(value >= minimum && value < maximum + 1.0))
            return false;
        // The range test lets fractions through: "33.7" becomes 33, and a lattice size of 256.9
        // still passes and becomes 256.
        const int n = static_cast<int>(value);
        // A size that changed after entries were stored would shift the places of those already
        // written. Repeating the same number before the data is accepted.
        if (stored > 0 || (target != 0 && target != n))
            return false;
        target = n;
        return true;
    }

    bool entry(std::string_view text)
    {
        if (latticeSize == 0 && curveSize == 0)
            return true; // data before any size line is not stored
        TokenScanner tokens(text.data(), text.size());
        double rgb[3];
        // Finite as the float the table keeps, too.
        for (double& v : rgb)
            if (!finiteNumber(tokens.take(), v) || !std::isfinite(static_cast<float>(v)))
                return false;
        float* pixel = nullptr;
        if (stored < static_cast<std::size_t>(curveSize)) {
            if (!curves && !(curves = makeImage(curveSize, 1)))
                return false;
            pixel = curves->buffer + stored * 3;
        } else if (stored < expected()) {
            const std::size_t g = static_cast<std::size_t>(latticeSize);
            const std::size_t e = stored - static_cast<std::size_t>(curveSize);
            // For G = 2 and no curve, entry 5 gives slice 5 / 4 = 1 and pixel 5 % 4 = 1, which is
            // red 1, green 0, blue 1. A slice is made when its first entry arrives, so a large
            // declared size by itself allocates nothing.
            const std::size_t slice = e / (g * g);
            if (slice == slices.size()) {
                slices.push_back(makeImage(latticeSize, latticeSize));
                if (!slices.back())
                    return false;
            }
            pixel = slices[slice]->buffer + (e % (g * g)) * 3;
        } else {
            return false; // more entries than the sizes declare
        }
        for (int k = 0; k < 3; ++k)
            pixel[k] = static_cast<float>(rgb[k]);
        ++stored;
        return true;
    }

    static std::unique_ptr<FloatImage> makeImage(int width, int height)
    {
        auto image = std::make_unique<FloatImage>(width, height, 3);
        return image->buffer ? std::move(image) : nullptr;
    }

    int latticeSize = 0; // G
    int curveSize = 0;   // N
    std::size_t stored = 0;
    std::unique_ptr<FloatImage> curves;
    CubeLutImages slices;
};

// The file name without its extension; a name whose only dot leads stays whole. Quotes
// and line breaks would end the quoted title early, so they become "_".
std::string exportTitle(const GrowString& path)
{
    std::string title = path.fileName().withoutExtension().c_str();
    for (char& c : title)
        if (c == '"' || c == '\n' || c == '\r')
            c = '_';
    return title;
}

bool writeText(std::FILE* file, const char* text, std::size_t length)
{
    return std::fwrite(text, 1, length, file) == length;
}

bool writeText(std::FILE* file, const std::string& text)
{
    return writeText(file, text.data(), text.size());
}

} // namespace

bool parseCubeLut(std::istream& in, CubeLutImages& images)
{
    images.clear();
    CubeParser parser;
    std::string text;
    while (std::getline(in, text)) {
        // A CR ends a line too; CR LF leaves an empty line, which is skipped.
        std::string_view rest(text);
        // getline has removed the LF; each round passes on the piece before the next CR, and the
        // last round, with cr at npos, the whole remainder.
        for (;;) {
            const std::size_t cr = rest.find('\r');
            if (!parser.line(rest.substr(0, cr)))
                return false;
            if (cr == std::string_view::npos)
                break;
            rest.remove_prefix(cr + 1);
        }
    }
    return parser.finish(images);
}

bool readCubeLut(const GrowString& path, ImageModLUT3D& filter)
{
    if (path.length() == 0) {
        setFailureReason("no file was named");
        return false;
    }
    // A FIFO or a device would hold the reader until a writer came.
    const int fd = openRegularFile(path.c_str());
    if (fd < 0)
        return false;
    __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::in | std::ios::binary); // closes fd
    std::istream in(&file);
    CubeLutImages images;
    const bool parsed = parseCubeLut(in, images);
    // Tested before the parse result: a read error can cut the text short and make the parse fail
    // too, and the system's reason is the more exact one.
    if (in.bad()) {
        setFailureReasonFromErrno(errno ? errno : EIO);
        return false;
    }
    if (!parsed) {
        setFailureReason("not a usable .cube table");
        return false;
    }
    filter.setLutImages(std::move(images));
    return true;
}

bool writeCubeLut(ImageMod& filter, const GrowString& path)
{
    ReplacementFile out(path.c_str());
    std::FILE* file = out.file();
    if (!file)
        return false;
    bool written = writeText(file, formatC("TITLE \"%s\"\n\n", exportTitle(path).c_str())) &&
                   writeText(file, formatC("# Created with Tindralux Studio, %s\n\n", kMakerWebAddress)) &&
                   writeText(file, formatC("LUT_3D_SIZE %i\n\n", kCubeLutExportSize));
    const int g = kCubeLutExportSize;
    FloatImage slice(g, g, 3);
    if (!slice.buffer)
        return false;
    std::string lines;
    // The longest is 47 characters, sign and six decimals included, so three of them with
    // separators, line end and terminating zero need 145.
    char line[192]; // room for three of the longest "%f" of a float
    for (int b = 0; b < g && written; ++b) {
        for (int y = 0; y < g; ++y) {
            float* p = slice.row(y);
            for (int r = 0; r < g; ++r, p += 3) {
                // 255 / 32 = 7.96875, which a float holds exactly, so step 16 gives 127.5 and step
                // 32 exactly 255.
                p[0] = static_cast<float>(r) * 7.96875f;
                p[1] = static_cast<float>(y) * 7.96875f;
                p[2] = static_cast<float>(b) * 7.96875f;
            }
        }
        filter.processFloat(slice, nullptr);
        lines.clear();
        for (std::size_t i = 0; i < slice.sampleCount(); i += 3) {
            const float* p = slice.buffer + i;
            const int n = formatC(line, sizeof line, "%f %f %f\n", p[0] * filterrows::kInv255,
                                  p[1] * filterrows::kInv255, p[2] * filterrows::kInv255);
            if (n < 0)
                return false;
            lines.append(line, static_cast<std::size_t>(n));
        }
        written = writeText(file, lines);
    }
    // A failed write skips the commit, as do the early returns above.
    return written && out.commit();
}
