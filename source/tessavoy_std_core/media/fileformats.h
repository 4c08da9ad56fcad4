#pragma once

// The one list of file types the program opens and saves. Every dialog, drop target,
// folder walk, batch job and file setting asks these tables, so a format is added or
// removed here and nowhere else. Extensions are lower case, without the dot; an entry
// of a table may hold several extensions separated by single blanks.

#include "utilities/fileformatoption.h"
#include "utilities/growarray.h"
#include "utilities/growstring.h"

#include <string>
#include <utility>
#include <vector>

// File categories.
constexpr int kFileCategoryOpenImage = 0;
constexpr int kFileCategorySaveImage = 1;
constexpr int kFileCategoryOpenVideo = 2;
constexpr int kFileCategorySaveVideo = 3;

struct SaveImageFormat
{
    std::string name;
    std::string extensions;
    bool qualityFlag; // the format has a quality setting
    int bits;         // per channel
};

// {display name, extensions} per still format that opens.
std::vector<std::pair<std::string, std::string>> getOpenImageFormats();
// Every extension of the open-still table in table order, each once.
std::vector<std::string> getOpenImageExtensions();
GrowArray<GrowString> getOpenImageExtensionList();
// Appends the open-still table to two parallel lists.
void getOpenImageFormatTable(GrowArray<GrowString>& names, GrowArray<GrowString>& extensions);

std::vector<SaveImageFormat> getSaveImageFormats();
// Appends the save-still table; with options, one save record per format as well.
void getSaveImageFormatTable(GrowArray<GrowString>& names, GrowArray<GrowString>& extensions,
    GrowArray<FileFormatOption>* options = nullptr);

void getOpenVideoFormatTable(GrowArray<GrowString>& names, GrowArray<GrowString>& extensions);
void getSaveVideoFormatTable(GrowArray<GrowString>& names, GrowArray<GrowString>& extensions,
    GrowArray<FileFormatOption>* options = nullptr);
GrowArray<GrowString> getOpenVideoExtensionList();

// Every extension of a category's table in table order, duplicates kept; empty for an
// unknown category.
GrowArray<GrowString> getExtensionsForFileCategory(int category);
// Whether the text after the path's last dot is one of the category's extensions,
// ignoring ASCII letter case.
bool isFileOfCategory(const GrowString& path, int category);
bool isPngOrTiffExtension(const GrowString& extension);

// The notice of what is new in this version, and the edition and version line.
GrowString whatsNewText();
GrowString versionText();
