#pragma once

#include <string>

namespace cadrelo {

// What the hosts' new files share: the temporary names a file has while it is written (where it
// needs one), and the steps the tests watch. Used by posix/NewFile.cpp and win32/NewFile.cpp only.

// A fresh temporary name in the folder of `path`: ".cadrelo-" + 16 hexadecimal digits + ".tmp".
std::string TemporaryNameBeside(const std::string& path);

// The pattern every such name in the folder of `path` matches, for a search of the folder:
// ".cadrelo-*.tmp" after the folder.
std::string TemporaryNamePatternBeside(const std::string& path);

// True when the file name `name` (no folder) is one TemporaryNameBeside makes.
bool IsTemporaryName(const char* name);

// Tells newfileseams::OnStep, when set, of a step that reaches the disk.
void NewFileStep(const char* step, const std::string& path);

} // namespace cadrelo
