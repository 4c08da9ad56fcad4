#pragma once

// Fonts for the tests of the font engine and the text overlay: Debian's Vera faces, a
// font collection made of them, and the process's font lists set to them.

#include "utilities/startupglobals.h"

#include "tessavoy_std_core/testsupport.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace fonttest {

constexpr char kFamily[] = "Bitstream Vera Sans";

inline std::string vera(const char* file)
{
    return std::string(TL_VERA_FOLDER) + "/" + file;
}

inline uint32_t readBig32(const std::vector<uint8_t>& b, std::size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

inline void writeBig32(std::vector<uint8_t>& b, std::size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// A TrueType collection of the font files, in that order: the "ttcf" header, then each
// file whole, its table offsets moved to count from the start of the collection.
inline std::vector<uint8_t> collectionOf(const std::vector<std::string>& files)
{
    const std::size_t count = files.size();
    std::vector<uint8_t> out(12 + 4 * count, 0);
    writeBig32(out, 0, 0x74746366); // "ttcf"
    writeBig32(out, 4, 0x00010000);
    writeBig32(out, 8, static_cast<uint32_t>(count));
    for (std::size_t f = 0; f < count; ++f) {
        while (out.size() % 4)
            out.push_back(0);
        const std::size_t base = out.size();
        writeBig32(out, 12 + 4 * f, static_cast<uint32_t>(base));
        const std::vector<uint8_t> font = testsupport::readFileBytes(files[f]);
        out.insert(out.end(), font.begin(), font.end());
        const unsigned tables = (unsigned(font[4]) << 8) | font[5];
        for (unsigned t = 0; t < tables; ++t) {
            const std::size_t record = base + 12 + 16 * t;
            writeBig32(out, record + 8, readBig32(out, record + 8) + static_cast<uint32_t>(base));
        }
    }
    return out;
}

// Makes Vera's Roman, Bold and Oblique the installed faces, with no recent or last font.
inline void installVeraFonts()
{
    std::lock_guard<std::mutex> lock(fontListLock);
    systemFontList() = {{kFamily, "Bold", vera("VeraBd.ttf")},
                        {kFamily, "Oblique", vera("VeraIt.ttf")},
                        {kFamily, "Roman", vera("Vera.ttf")}};
    systemFontNames().clear();
    for (const FontFaceRecord& face : systemFontList())
        systemFontNames().append(GrowString((face.family + " " + face.style).c_str()));
    favoriteFontNames().clear();
    lastFontName() = GrowString("");
}

} // namespace fonttest
