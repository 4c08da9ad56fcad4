#pragma once

// Where the installed fonts are: the folders the font scan of the text overlay lists.

#include <string>
#include <vector>

// The folders named in the environment variable TINDRALUX_FONT_DIRS (separated by ':';
// tests and packagers set it), or else fontconfig's font folders, the folders below
// them included. Each path ends in "/"; none is listed twice.
std::vector<std::string> fontFolders();
