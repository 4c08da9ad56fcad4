#pragma once

// Free functions between the engine's types and the desktop: the file dialogs with the
// program's "File Types (" filter, opening a folder in the desktop shell and listing a
// folder. (The pixel copies between IntImage and QImage are in utilities/qtimageconverters.)

#include "utilities/growarray.h"
#include "utilities/growstring.h"
#include "utilities/tsstring.h"

#include <vector>

class QWidget;

// Opens the folder of the path (the path itself when its last part has no dot).
void openFolderInShell(const TSString& path);
// Shows the file selected in the desktop's file manager (its ShowItems call on the
// session bus); without a bus or a file manager that answers, opens its folder.
void revealInFileManager(const TSString& path);

// The dialogs' filter: "File Types (", then " *." before every blank-separated type of
// every entry, then ")".
TSString fileTypesFilter(const std::vector<TSString>& fileTypes);

// The platform's file dialogs, modal over the parent; "" or an empty list when cancelled.
TSString chooseSaveFileName(QWidget* parent, const TSString& caption, const TSString& startPath,
                            const std::vector<TSString>& fileTypes);
TSString chooseOpenFileName(QWidget* parent, const TSString& caption, const TSString& startPath,
                            const std::vector<TSString>& fileTypes);
std::vector<TSString> chooseOpenFileNames(QWidget* parent, const TSString& caption, const TSString& startPath,
                                          const std::vector<TSString>& fileTypes);
// Prints "extensions string is <filter>" before opening.
GrowString chooseOpenFilePath(QWidget* parent, const GrowString& caption, const GrowString& startPath,
                              const GrowArray<GrowString>& fileTypes);
// Appends "." and the extension unless the chosen name already ends with it (any case).
TSString chooseSaveFileNameWithExtension(QWidget* parent, const TSString& caption, const TSString& startPath,
                                         const TSString& extension);

// The full paths of the folder's entries, files and folders, without hidden ones, in
// the folder's default order (by name, ignoring case). The folder's backslashes become
// slashes and one slash stands between folder and name.
std::vector<TSString> qtListDirectory(const TSString& folder);
