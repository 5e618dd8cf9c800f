#pragma once

#include <string>

namespace cadrelo {

// What the hosts' new files share: the temporary names a file has while it is written (where it
// needs one), and the steps the tests watch. Used by posix/NewFile.cpp and win32/NewFile.cpp only.

// A fresh temporary name in the folder of `path`: ".cadrelo-" + 16 hexadecimal digits + ".tmp".
std::string TemporaryNameBeside(const std::string& path);

// A fresh name in the folder of `path` for the file found at `path` while it is out of its place:
// ".cadrelo-" + 16 hexadecimal digits + "." + the name of `path` + ".old", so that whoever finds
// it later knows where it belongs. A name too long for that says nothing more than the digits.
std::string AsideNameBeside(const std::string& path);

// A fresh name in the folder of `path` for the new file of `path`, written whole and put on disk,
// while it waits for its name: ".cadrelo-" + 16 hexadecimal digits + "." + the name of `path` +
// ".new". A name too long for that says nothing more than the digits, and is only a temporary one.
std::string WholeNameBeside(const std::string& path);

// The pattern every name these make in the folder of `path` matches, for a search of the folder:
// ".cadrelo-*" after the folder.
std::string LeftOverPatternBeside(const std::string& path);

// What the file name `name` (no folder) says: one of the temporary names, one of the names of a
// file out of its place (with the name it belongs at: empty when the name does not say), one of a
// whole new file waiting for its name (with that name), or none of these.
struct TLeftOverName {
    enum TKind { None, Temporary, Aside, Whole } Kind = None;
    std::string Of;
};
TLeftOverName ParseLeftOverName(const char* name);

// Tells newfileseams::OnStep (NewFileSeams.h), when set, of a step that reaches the disk.
void NewFileStep(const char* step, const std::string& path);

} // namespace cadrelo
