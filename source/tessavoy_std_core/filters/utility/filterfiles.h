#pragma once

// Filter stacks in and out of files: what the tray loads from a filter document or a
// .cube LUT, what it writes when exported, saved as a preset or sent back to a plug-in
// host, and the preset objects the presets tab holds.
//
// Files are written in render order (crop, adjustments, output filters), beside their
// target and renamed when complete, so a failed write leaves any earlier file whole.

#include "filters/engine/imagemod.h"
#include "utilities/growstring.h"

#include <string>

// The filters of a filter document or (by the extension "cube", any case) a Cube LUT
// filter reading that file, new and the caller's. status receives a
// FilterDocumentStatus: kDocumentIncomplete also for a LUT that could not be read (the
// filter is still given) and for anything that is not a regular file (nothing is
// opened; the failure reason says why). A list of one compound names that compound
// after the file, without its extension.
GrowArray<ImageMod*> readFilterFile(const GrowString& path, const GrowArray<ImageMod*>& prototypes, int* status);

// The order filters are written in: a new list of the same filters by stage.
GrowArray<ImageMod*> filtersInWritingOrder(const GrowArray<ImageMod*>& filters);

// What a colour table can hold of the filters, as new copies (the caller's) in the same
// order. Left out: every enabled filter that is no colour map (ImageMod::isColorMap),
// with the selectors that govern it; every filter a selector that is no colour map
// governs, with that run of selectors; and every other enabled selector that is no
// colour map. A compound keeps what it can hold of its own filters. leftOut, when
// given, receives the titles of the enabled filters left out, in list order, depth
// first; disabled filters are copied as they are (they render nothing).
GrowArray<ImageMod*> colorMapCopies(const GrowArray<ImageMod*>& filters, GrowArray<GrowString>* leftOut);

// Writes the filters in writing order: as a filter document, or with asLut as the
// 33-point .cube of the combined colour response of what colorMapCopies keeps of them
// (an empty list, or one with nothing kept, gives the identity). An empty list writes
// no document and leaves a file at the path alone. False, with the failure reason set,
// when the file could not be written.
bool writeFilterStack(const GrowArray<ImageMod*>& filters, const GrowString& path, bool asLut);

// The file a plug-in answer names, in this user's private folder; empty (failure reason
// set) when there is no such folder.
constexpr char kPluginReplyFolderName[] = "org.tindralux";
constexpr char kPluginReplyFileName[] = "org.tindralux.tlmpluginreturnfilter.tlf";
GrowString pluginReplyPath();

// The answer to the plug-in host for the filters: the clear line for an empty list,
// else the reply file written and the line that names it; each ends in '\n'. An empty
// id answers as "NULLID". False when the reply file could not be written: replyPath
// then holds the path tried (empty without a folder) and the failure reason why.
bool pluginReply(const GrowArray<ImageMod*>& filters, const GrowString& requestId, std::string& line,
    GrowString& replyPath);

// The preset file for a name the user typed: the name with '/', '\\', control
// characters and a leading '.' made '_', then ".tlf".
GrowString presetFileName(const GrowString& name);

// The extension of the path is "tlf" or "cube", ignoring case.
bool isFilterDocumentPath(const GrowString& path);
bool isCubeLutPath(const GrowString& path);

// The preset a file in the presets folder stands for, new and the caller's: a compound
// read from a filter document (named after the file, its source path the file), or a
// compound named after a .cube file holding a Cube LUT filter of it (no source path);
// null for any other file. A file that cannot be read gives an empty compound.
ImageMod* makePresetFilter(const GrowString& path, const GrowArray<ImageMod*>& prototypes);
