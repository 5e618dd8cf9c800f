/*
 * Turns one stat or lstat of a path into a kind, an identity and a readability flag, reporting
 * failure in the result instead of throwing.
 */
#include "platform/FileStatus.h"

#include "platform/Exception.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadrelo {

TFileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return TFileKind::Regular;
    if (S_ISDIR(mode))
        return TFileKind::Folder;
    // Met only with modes from lstat, since stat describes the target of a link.
    if (S_ISLNK(mode))
        return TFileKind::Link;
    return TFileKind::Special;
}

TFileStatus FileStatus(const std::string& path, TLinks links) {
    TFileStatus status;
    struct stat found;
    if ((links == TLinks::Follow ? ::stat(path.c_str(), &found) : ::lstat(path.c_str(), &found)) !=
        0) {
        // A name under something that is no folder is as missing as one that is not there.
        status.Kind = errno == ENOENT || errno == ENOTDIR ? TFileKind::Missing : TFileKind::Unknown;
        status.Problem = SystemCode(errno);
        return status;
    }
    // Inode numbers repeat across file systems, so the device is part of the identity.
    status.Id =
        TFileId{static_cast<std::uint64_t>(found.st_dev), static_cast<std::uint64_t>(found.st_ino)};
    status.Kind = KindOfMode(found.st_mode);
    // AT_EACCESS asks for the effective user, as open does; other kinds keep the default.
    if (status.Kind == TFileKind::Regular || status.Kind == TFileKind::Folder)
        status.Readable = ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
    return status;
}

} // namespace cadrelo
