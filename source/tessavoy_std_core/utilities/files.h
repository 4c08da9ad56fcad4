#pragma once

// Where the program's UTF-8 paths meet the file system: opening streams, testing and
// creating folders, listing and copying them, temporary files and the user's folders.
// The folder functions return paths with slashes only.

#include "utilities/growstring.h"
#include "utilities/tsstring.h"

#include <fstream>
#include <vector>

// Opens the path for reading with the caller's mode bits; the stream's fail bit tells
// whether it opened.
void openInputStream(std::ifstream& stream, const GrowString& path, std::ios_base::openmode mode = {});
// Opens the path for writing in binary mode, truncating an existing file.
void openOutputStream(std::ofstream& stream, const GrowString& path);
// Opens the path for reading in binary mode.
void openInputFile(std::ifstream& stream, const TSString& path);

// Creates the folder and every missing parent; true when the path is a folder afterwards.
bool ensureDirectory(const GrowString& path);
bool ensureDirectoryPath(const TSString& path);

// Names (not paths) of the folder's entries in the system's order, without names that
// are empty or begin with "."; empty when the folder cannot be read.
std::vector<TSString> listDirectory(const TSString& folder);

// Copies everything inside source into destination (created when missing), overwriting,
// going on after a failed entry, and prints "copying contents of <source> into
// <destination>". False when any entry could not be copied.
bool copyFolderContents(const GrowString& source, const GrowString& destination);

// Creates a new empty file in the temporary folder, readable by this user only, named
// "tempFile", six random characters, then the extension with its dot (added when
// missing), and returns its path. The caller reopens it to write. Empty on failure.
TSString makeTempFilePath(const TSString& extension);

// The user's Documents folder, with "/" and the sub-path appended when that is not
// empty; the empty text when there is no such folder.
TSString documentsFolder(const TSString& subPath);

// The name of the program's own folder inside the Documents folder.
constexpr const char* kSettingsFolderName = "org.tindralux.studio";

// The program's folder, where its preferences, presets and caches live: the Documents
// folder, "/", kSettingsFolderName and a final "/". Not created here; the empty text
// when there is no Documents folder.
GrowString settingsFolderPath();

// The temporary folder, never ending in a slash.
TSString tempFolder();

// Sleeps for the whole microseconds in seconds; zero or less returns at once.
void sleepSeconds(float seconds);
// The pauses of the polling loops: preview renders wait in 10 ms steps, the clip
// reader's job poll in 5 ms steps.
void sleepTenMs();
void sleepFiveMs();
