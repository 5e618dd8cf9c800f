#pragma once

#include <initializer_list>
#include <string>

namespace cadrelo {

// No command writes over what it reads: an output file is never one of the command's inputs, nor a
// phone's file of the folder it works on. Files are told apart by what they are (their device and
// number), not by their names, so that links and other spellings of a path ("./a", "dir/../a")
// change nothing.

// An input as the messages name it ("the standard file") and its path; an empty path, or "-" for
// standard input, is no file.
struct TOwnInput {
    const char* What;
    std::string Path;
};

// Raises an Exception (exit 2), "OUT is the same file as WHAT: PATH", when the output `out` is one
// of `inputs`; nothing when `out` is "-" or no file yet. `label` names the output as the command's
// help does.
void RequireOutIsNoInput(const std::string& out, std::initializer_list<TOwnInput> inputs,
                         const char* label = "OUT");

// Raises an Exception when `out` is named as a phone's file of `folder` (the name `prefix`, 12
// hexadecimal digits and ".dat" in that folder), or is such a file by another name (a link to
// it, or a second link of it).
void RequireOutIsNoPhoneFile(const std::string& out, const std::string& folder,
                             const std::string& prefix);

// Raises an Exception when an input of a run that replaces and removes phones' files (the standard
// file, the MAC list) is named as a phone's file of `folder`: --replace would write over it and
// --prune remove it.
void RequireInputsAreNoPhoneFiles(std::initializer_list<TOwnInput> inputs,
                                  const std::string& folder, const std::string& prefix);

} // namespace cadrelo
