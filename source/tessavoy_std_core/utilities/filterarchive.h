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
// there are replaced, each only once its new content is written whole, so a failed
// write leaves the old file as it was. Nothing is reported; a missing archive, or one
// that is no regular file (a FIFO, a device), writes nothing, and a truncated one writes what it holds up to the cut, the record cut short
// making a new file of the bytes there are but replacing no file already there.
void extractArchive(const GrowString& archivePath, const GrowString& destination);

// Unpacks an archive compiled into the program (a resource path such as
// ":/prefs/default_favorite_filters_cinema.tsb") into the destination folder, through
// a temporary archive "tempbundle-XXXXXX.tsb" of its own beside that folder, removed
// once unpacked (a "tempbundle.tsb" left by an earlier run is removed first). False,
// with nothing unpacked, when the resource could not be copied out.
bool installFilterBundle(const GrowString& resource, const GrowString& destination);

// The version of the default presets this program installs, as the preference
// "DefaultFiltersVersion" records it.
constexpr float kDefaultFiltersVersion = 4.3f;
constexpr char kDefaultPresetsResource[] = ":/prefs/default_favorite_filters_cinema.tsb";

// Folders of earlier installations directly in the Documents folder, whose presets a
// fresh installation brings in.
constexpr char kLegacyVersion2FolderName[] = "org.tindralux.studio2";
constexpr char kLegacyPhotoFolderName[] = "org.tindralux.photo";
constexpr char kLegacyCinemaFolderName[] = "org.tindralux.cinema";

struct DefaultPresetsInstallation
{
    bool installed = false; // the defaults were unpacked (or tried)
    bool older = false;     // the stored version was below this program's
};

// Installs the default presets into settingsFolder + "Presets/" when that folder is
// missing or the stored version is older: an older folder is first copied whole to the
// next free "Presets Archive/Archive <n>" (and, when that copy fails, left untouched);
// a missing one first takes the presets of the legacy folders found in the Documents
// folder. The folders end in "/".
DefaultPresetsInstallation installDefaultPresets(
    const GrowString& settingsFolder, const GrowString& documentsFolder, float storedVersion);
