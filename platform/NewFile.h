#pragma once

#include "platform/Stream.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// Files the tool makes: written where nobody sees them, and given their name only once their bytes
// are on disk, so that a crash, a kill or a power cut leaves under the name either nothing (or the
// old file) or the whole new one.
//
// A new file has no name while it is written where the file system allows that; elsewhere it has a
// temporary name beside its final one (".cadrelo-" + 16 hexadecimal digits + ".tmp"), locked for
// as long as its maker lives, which RemoveStaleTemporaries clears once the maker is gone. A file
// that a replacement found changed under it may have to wait out of its place under a name that
// says where it belongs (".cadrelo-" + 16 digits + "." + its name + ".old"), which
// RemoveStaleTemporaries puts back. Where the file system has neither hard links nor renames that
// never replace (exFAT), a new file takes its name in three steps: written whole and put on disk,
// it takes a name that says where it belongs (".cadrelo-" + 16 digits + "." + its name + ".new"),
// then its name is made empty, created exclusively, and the file is renamed over that empty file.
// The name never holds part of a file: nothing, an empty file (which stands for nothing), or the
// whole file; RemoveStaleTemporaries gives a whole file left so its name when that is free or
// empty.

enum class TNewFileMode {
    // A file that must not exist: it never replaces anything and never writes through a link, not
    // even a dangling one (a phone's file). Permissions 0666 less the umask.
    CreateOnly,
    // The file the user named, replaced whole or created. A link is followed and stays a link. A
    // replaced file keeps its permission bits (never setuid, setgid or sticky), and its owner,
    // group and extended attributes as far as the process may give them; a new one gets 0666
    // less the umask. A device or a pipe is written as it stands, directly, and so is a name for
    // an open descriptor (/dev/stdout, /dev/fd/N): through the descriptor, at its position.
    Replace,
    // The same for a file that holds secrets in the clear: readable and writable by its owner
    // alone, mode 0600 when it is created, and a replaced one loses every permission of its group
    // and of others (and those of an access control list beyond the owner's).
    ReplacePrivate,
    // A phone's file that may be replaced: created as CreateOnly does, or put in place of the
    // regular file at the name, keeping its owner and group, extended attributes (its access
    // control list) and permission bits (never setuid, setgid or sticky); what the process may
    // not keep is a create error that says so, and the old file stays. Only the file found at the
    // start is replaced: the names are exchanged in one step and anything else found there then
    // is put back. Anything else at the name (a link, a folder, a pipe, a device) is never
    // replaced nor written through: "File exists". The name is never missing, not even for a
    // moment: where the file system cannot exchange two names (exFAT, NFS, CIFS), the new file is
    // renamed over the old one, in one step, once the name is seen to hold still the file found
    // at the start; what might come in the instant between the look and the rename is replaced.
    ReplaceRegular,
};

// A file being made: a stream to write into, then Publish. Write failures name the final path.
class TNewFile : public TFileStream {
public:
    // Raises "Cannot create file %s" naming `path`, with the system's reason, when the file cannot
    // be started: a missing or unwritable folder; for a replacement, a folder at the name, or a
    // file that this tool is reading (it is never replaced under its reader).
    TNewFile(const std::string& path, TNewFileMode mode);
    // A file never published is discarded: nothing of it is left.
    ~TNewFile() override;

    // Puts the bytes on disk (unless FlushNewFiles already did), closes the file and gives it its
    // name. A failed flush or close raises a write error naming the path, and discards the file;
    // a name it cannot take raises a create error (a name already taken: "File exists").
    void Publish();

    // True when this file holds the file it takes the place of, until it is let go.
    bool HoldsOldFile() const { return FOldFile >= 0; }

private:
    struct TStart; // what the opening found: defined where the file is opened
    TNewFile(const std::string& path, TNewFileMode mode, TStart start);
    // Closes and forgets the file without giving it a name.
    void Discard();
    // Puts this file's bytes on disk unless they are there already, first telling the seam when
    // `announce`; a failure discards the file and raises a write error.
    void FlushOwn(bool announce);
    // Closes a device or a pipe written as it stands: true when this file is one.
    bool PublishDirect();

    std::string FPath;
    TNewFileMode FMode;
    std::string FTemporary; // the temporary name, when the file system needs one
    bool FDirect = false;   // a device or a pipe, written as it stands
    bool FFlushed = false;
    bool FPublished = false;
    int FOldFile = -1; // the file a replacement takes the name of, locked while it is made
    friend void FlushNewFiles(std::span<TNewFile* const> files);
};

// Puts the bytes of all `files` on disk with one request for each file system they are on, so that
// many small files cost about one flush. Raises a write error naming a file that cannot be flushed.
void FlushNewFiles(std::span<TNewFile* const> files);

// Writes `bytes` as the new file `path` (CreateOnly) and publishes it; raises as TNewFile does.
void WriteNewFile(const std::string& path, std::string_view bytes);

// True when a Replace of `path` writes into what stands there instead of replacing it: a name for
// an open descriptor, a device, a pipe (links followed).
bool WritesThrough(const std::string& path);

// A file that a process of this tool, killed, left in a folder, and what was done with it.
struct TLeftOver {
    enum TAction {
        Removed,  // a file never named, or an old file whose name is taken (by its successor)
        PutBack,  // an old file out of its place, whose name was free: it has its name again
        Kept,     // an old file out of its place, whose name does not say where it belongs: kept
        Finished, // a new file left whole beside its name, free or held empty: it has its name
    };
    TAction Action;
    std::string File; // the file left, named as the folder of the path given names it
    std::string Name; // the name put back
};

// Settles what killed processes of this tool left in the folder of `path`: temporary files are
// removed, an old file out of its place is put back at its name when that is free, else removed,
// and a whole new file waiting for its name takes it when the name is free or holds an empty
// file, else is removed. One still in use by a living process is locked and kept. Never fails:
// returns what it did, in the folder's order.
std::vector<TLeftOver> RemoveStaleTemporaries(const std::string& path);

} // namespace cadrelo
