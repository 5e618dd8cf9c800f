#pragma once

#include <string>
#include <system_error>

namespace cadrelo {

// What stands under a name, found without opening it for reading (which could wait for ever on a
// pipe or a device).

// True when something the tool must not write over stands under `path`, found without opening
// it (which could wait for ever): a pipe, a socket or a device, or a file or folder (a link is
// followed) that the process may read. A name taken by a dangling link or an unreadable file is
// not seen here; creating a file there fails all the same.
bool NameIsTaken(const std::string& path);

// True when anything at all stands under `path`, a dangling link included.
bool NameExists(const std::string& path);

// True when `path` itself is a regular file: not a link, a folder, a pipe or a device.
bool IsRegularFile(const std::string& path);

// True when `a` and `b` are the same file (links followed): same device and same file number.
// False when either cannot be looked at.
bool IsSameFile(const std::string& a, const std::string& b);

// Why `path` cannot hold new files: an empty code when it is a folder.
std::error_code FolderProblem(const std::string& path);

// False when `path` is something whose size says nothing of what reading it gives: a pipe, a
// terminal, a device, a file of /proc. True for a regular file, and for a name that cannot be
// looked at (opening it will say why).
bool HasKnownSize(const std::string& path);

} // namespace cadrelo
