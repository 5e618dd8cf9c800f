#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace cadrelo {

// What stands at a name, looked at once and without opening it for reading (which could wait for
// ever on a pipe or a device). Every question the tool asks of a name is asked of this one value.

enum class TFileKind {
    Missing, // nothing at the name, not even a dangling link
    Regular, // a regular file
    Folder,
    Link,    // a link (Windows: a reparse point), seen as itself when links are kept, or one that
             // leads nowhere Windows can open
    Special, // a pipe, a socket or a device
    Unknown, // the name cannot be looked at (no permission on its folder): something may be there
};

// Where a file lives: its device and file number (Windows: its volume and file index).
struct TFileId {
    std::uint64_t Device = 0;
    std::uint64_t Number = 0;
    bool operator==(const TFileId&) const = default;
};

struct TFileStatus {
    TFileKind Kind = TFileKind::Missing;
    // Why the name could not be looked at: set for Missing and Unknown.
    std::error_code Problem;
    // A regular file or folder that the process may read (always, on Windows).
    bool Readable = false;
    // None when it cannot be told.
    std::optional<TFileId> Id;

    // Something was seen at the name, a dangling link too.
    bool Exists() const { return Kind != TFileKind::Missing && Kind != TFileKind::Unknown; }

    // Something the tool must not write over: a pipe, a socket or a device, a link that leads
    // nowhere (Windows), or a file or folder that the process may read. A name taken by a dangling
    // link (Linux) or an unreadable file is not seen here; creating a file there fails all the
    // same.
    bool NameIsTaken() const;

    // Why the name cannot hold new files: an empty code when it is a folder.
    std::error_code FolderProblem() const;

    // False for something whose size says nothing of what reading it gives: a pipe, a terminal, a
    // device, a folder. True for a regular file, and for a name that cannot be looked at or
    // followed (opening it will say why).
    bool HasKnownSize() const;
};

// Whether a link at the name is followed to what it leads to, or looked at as itself.
enum class TLinks { Follow, Keep };

// Looks at `path`. Never fails: what could not be looked at is Missing or Unknown, with the
// system's reason.
TFileStatus FileStatus(const std::string& path, TLinks links = TLinks::Follow);

// True when both are the same file (two links to one, a file and its hard link): both identified,
// on the same device with the same number.
bool IsSameFile(const TFileStatus& a, const TFileStatus& b);

} // namespace cadrelo
