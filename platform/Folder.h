#pragma once

#include "platform/FileStatus.h"

#include <functional>
#include <string>

namespace cadrelo {

// A folder's entries, as the later runs over a deployment's folder see them: the names in a
// folder, a regular file read whole, and a regular file removed. What stands under a name is
// FileStatus's (platform/FileStatus.h).

// Calls `visit` with the name of each entry of `folder` (empty for the current folder), "." and
// ".." left out, in no particular order. Raises an open error naming the folder, with the
// system's reason, when it cannot be read.
void ForEachFolderEntry(const std::string& folder,
                        const std::function<void(const std::string& name)>& visit);

// The bytes of the regular file `path`. A pipe, a device or a folder is refused without waiting on
// it; failures raise open or read errors with the system's reason.
std::string ReadRegularFile(const std::string& path);

// Looks at `path` as itself (a link is not followed) and, when it is a regular file, reads it whole
// into `bytes`: what stands at the name (platform/FileStatus.h), `bytes` set only for Regular. A
// link, a folder, a pipe or a device is never opened. The way the later runs over a deployment's
// folder read each phone's file: one look, one open, one read. Raises open or read errors with the
// system's reason when a regular file cannot be read, or is no longer the file looked at.
TFileKind ReadFileAsItself(const std::string& path, std::string& bytes);

// Removes `path` when it is a regular file; anything else (a link, a folder, a pipe) is left as it
// is and false returned. Raises a file error with the system's reason when the removal fails.
bool RemoveRegularFile(const std::string& path);

// Gives the regular file `from` the name `to` in the same folder (another letter case of its
// name, say) in one step, never over a file that stands at `to`: the name `from` holds the file
// until `to` does. Where the file system can neither rename without replacing nor link, the name
// is looked at first and the file renamed only while `to` is free or is `from` itself (a file
// system that does not tell letter cases apart). Raises a file error naming both, with the
// system's reason ("File exists" when `to` is taken).
void RenameToFreeName(const std::string& from, const std::string& to);

} // namespace cadrelo
