/*
 * Turns constant tables of display names and blank-separated extensions into the lists that
 * dialogs and file checks ask for. Two templates do the work: one copies rows into parallel name
 * and extension lists, the other splits extension strings into a flat token list. The table
 * getters append to what the caller passes in and clear nothing, so lists can be built up across
 * calls. Nothing is cached; a category check tokenises its table anew at each call. Two fixed
 * texts for the user, the news notice and the version line, are built here too.
 */
#include "media/fileformats.h"

#include "utilities/tsstring.h"

#include <algorithm>

namespace {

struct NamedFormat
{
    const char* name;
    const char* extensions;
};

constexpr NamedFormat kOpenImageFormats[] = {
    {"Jpeg Image", "jpg jpeg"},
    {"Portable Network Graphic", "png"},
    {"Tiff Image", "tif tiff"},
    {"High Efficiency Image", "heic heif"},
    {"Raw Photo", "crw cr2 cr3 nef nrw dng arw sr2 raf mrw pef rw2 orf rwl"},
};

// A still format as it is saved. The quality flag and bit count travel on to callers twice:
// unchanged in SaveImageFormat, and translated to codes in FileFormatOption.
struct SaveFormat
{
    const char* name;
    const char* extensions;
    bool qualityFlag;
    int bits;
};

// Row order is part of the contract, because names, extensions and options are matched by index.
// PNG and TIFF appear once per bit depth, so their extensions occur twice when this table is
// tokenised, and an extension alone does not tell which row was meant.
constexpr SaveFormat kSaveImageFormats[] = {
    {"Jpeg Image", "jpg jpeg", true, 8},
    {"PNG Image", "png", false, 8},
    {"Tiff Image", "tif tiff", false, 8},
    {"PNG-16 Image", "png", false, 16},
    {"Tiff-16 Image", "tif tiff", false, 16},
};

constexpr NamedFormat kOpenVideoFormats[] = {
    {"Quicktime Movie", "mov m4v avi mp4 mpeg mpg wmv"},
    {"Redcode", "r3d"},
};

constexpr NamedFormat kSaveVideoFormats[] = {
    {"h.264 (mov)", "mov"},
    {"h.264 (mp4)", "mp4"},
    {"h.264 (m4v)", "m4v"},
};

// Output codes for FileFormatOption: a 16-bit still row gets kStillCode16, the other still rows
// kStillCode8, and video rows kVideoCode.
constexpr int kStillCode8 = 6;
constexpr int kStillCode16 = 7;
constexpr int kVideoCode = 1;

// The extension string goes in whole, not split. Names and extensions stay matched by index only
// if both lists had the same length on entry.
template <typename Table>
void appendTable(const Table& table, GrowArray<GrowString>& names, GrowArray<GrowString>& extensions)
{
    for (const auto& format : table) {
        names.append(format.name);
        extensions.append(format.extensions);
    }
}

// Appends the blank-separated tokens of each entry, empty tokens left out.
template <typename Table>
void appendTokens(const Table& table, GrowArray<GrowString>& out)
{
    for (const auto& format : table) {
        GrowString rest(format.extensions);
        // The loop ends because takeToken removes what it returns from rest: "jpg jpeg" yields
        // "jpg", then "jpeg", then nothing is left.
        while (rest.length() > 0) {
            const GrowString token = rest.takeToken(false);
            if (token.length() > 0)
                out.append(token);
        }
    }
}

} // namespace

std::vector<std::pair<std::string, std::string>> getOpenImageFormats()
{
    std::vector<std::pair<std::string, std::string>> formats;
    for (const NamedFormat& format : kOpenImageFormats)
        formats.emplace_back(format.name, format.extensions);
    return formats;
}

std::vector<std::string> getOpenImageExtensions()
{
    GrowArray<GrowString> tokens;
    appendTokens(kOpenImageFormats, tokens);
    std::vector<std::string> extensions;
    // Compares by text and keeps the first occurrence, so table order survives. The linear search
    // is cheap for a list this short.
    for (const GrowString& token : tokens)
        if (std::find(extensions.begin(), extensions.end(), token.c_str()) == extensions.end())
            extensions.emplace_back(token.c_str());
    return extensions;
}

GrowArray<GrowString> getOpenImageExtensionList()
{
    // Built from the list without duplicates, unlike getExtensionsForFileCategory, which tokenises
    // the table directly.
    GrowArray<GrowString> list;
    for (const std::string& extension : getOpenImageExtensions())
        list.append(extension.c_str());
    return list;
}

void getOpenImageFormatTable(GrowArray<GrowString>& names, GrowArray<GrowString>& extensions)
{
    appendTable(kOpenImageFormats, names, extensions);
}

std::vector<SaveImageFormat> getSaveImageFormats()
{
    std::vector<SaveImageFormat> formats;
    for (const SaveFormat& format : kSaveImageFormats)
        formats.push_back({format.name, format.extensions, format.qualityFlag, format.bits});
    return formats;
}

void getSaveImageFormatTable(GrowArray<GrowString>& names, GrowArray<GrowString>& extensions,
    GrowArray<FileFormatOption>* options)
{
    appendTable(kSaveImageFormats, names, extensions);
    if (!options)
        return;
    // A second pass over the same rows keeps option i beside name i, given lists of equal length
    // on entry. "Jpeg Image" gets flag 1 and code 6, "PNG-16 Image" flag 0 and code 7.
    for (const SaveFormat& format : kSaveImageFormats) {
        FileFormatOption option;
        option.flag = format.qualityFlag ? 1 : 0;
        option.outputCode = format.bits == 16 ? kStillCode16 : kStillCode8;
        options->append(option);
    }
}

void getOpenVideoFormatTable(GrowArray<GrowString>& names, GrowArray<GrowString>& extensions)
{
    appendTable(kOpenVideoFormats, names, extensions);
}

void getSaveVideoFormatTable(GrowArray<GrowString>& names, GrowArray<GrowString>& extensions,
    GrowArray<FileFormatOption>* options)
{
    appendTable(kSaveVideoFormats, names, extensions);
    if (!options)
        return;
    // The video rows differ in name and extension alone, so they share one record; the loop runs
    // once per row to keep the lists parallel.
    for (int i = 0; i < static_cast<int>(std::size(kSaveVideoFormats)); ++i)
        options->append(FileFormatOption{1, 8, kVideoCode});
}

GrowArray<GrowString> getOpenVideoExtensionList()
{
    GrowArray<GrowString> list;
    appendTokens(kOpenVideoFormats, list);
    return list;
}

GrowArray<GrowString> getExtensionsForFileCategory(int category)
{
    GrowArray<GrowString> list;
    switch (category) {
    case kFileCategoryOpenImage:
        appendTokens(kOpenImageFormats, list);
        break;
    case kFileCategorySaveImage:
        appendTokens(kSaveImageFormats, list);
        break;
    case kFileCategoryOpenVideo:
        appendTokens(kOpenVideoFormats, list);
        break;
    case kFileCategorySaveVideo:
        appendTokens(kSaveVideoFormats, list);
        break;
    // An unknown category is no error: the list stays empty, and isFileOfCategory then answers
    // false.
    default:
        break;
    }
    return list;
}

bool isFileOfCategory(const GrowString& path, int category)
{
    // A path without an extension is refused before any table is read. Otherwise whole extensions
    // are compared, so "photo.JPG" matches "jpg" but "photo.jp" does not.
    const TSString extension(path.fileExtension().c_str());
    if (extension.empty())
        return false;
    for (const GrowString& candidate : getExtensionsForFileCategory(category))
        if (extension.equalsIgnoreCase(candidate.c_str()))
            return true;
    return false;
}

bool isPngOrTiffExtension(const GrowString& extension)
{
    // Expects the bare extension, as in the tables: "TIFF" passes, a whole file name does not.
    const TSString text(extension.c_str());
    return text.equalsIgnoreCase("png") || text.equalsIgnoreCase("tif") || text.equalsIgnoreCase("tiff");
}

GrowString whatsNewText()
{
    return "New in this version of Tindralux: use the new Painted Mask in the Masks section of the adjustments "
           "tab to paint any adjustment on portions of your image!";
}

GrowString versionText()
{
    const GrowString edition = "Tindralux Studio";
    const GrowString version = " 2024.0.1";
    const GrowString buildTag = "TS";
    // The version text starts with its own blank, so plain joining gives "Tindralux Studio
    // 2024.0.1 (TS)". An empty tag would drop the brackets as well.
    GrowString text = edition + version;
    if (buildTag.length() > 0)
        text = text + " (" + buildTag + ")";
    return text;
}
