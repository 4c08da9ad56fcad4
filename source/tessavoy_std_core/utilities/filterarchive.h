#pragma once

// Filter archives (.tsb): a folder of filter documents and further archives packed
// into one file, as the default presets are compiled into the program. The format is
// a run of records up to the end of the file, numbers unsigned 32-bit little-endian:
//
//     "FILE", name length N, N bytes of name (UTF-8, "/" between folders), content
//             length D, D bytes of content
//     "EMTY"  the destination folder exists (an archive of an empty folder)
//
// Four bytes that are neither tag are skipped by themselves. A file whose name ends in
// ".tsb" is a nested archive: once its parent has been read it is unpacked into the
// folder of its name without the extension, then deleted.
//
// The archive is outside input: a name that is absolute, holds a ".." folder, a
// backslash or a NUL, is longer than kMaxArchiveNameLength, or leads outside the
// destination through a link is skipped with its content; archives nested deeper
// than kMaxArchiveNesting levels stay files.

#include "utilities/growstring.h"

constexpr int kMaxArchiveNameLength = 4096;
constexpr int kMaxArchiveNesting = 16;

// Unpacks the archive below the destination folder: its folder when the destination's
// last name holds a dot (a file path), else the destination itself. Files already
// there are overwritten. Nothing is reported; a missing archive writes nothing and a
// truncated one writes what it holds up to the cut.
void extractArchive(const GrowString& archivePath, const GrowString& destination);
