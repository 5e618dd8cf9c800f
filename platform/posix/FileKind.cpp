/*
 * Tells what a path names, asking the file system afresh on each call. Functions using stat follow
 * symbolic links; those using lstat judge the link itself.
 */
#include "platform/FileKind.h"

#include "platform/Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadrelo {

bool NameIsTaken(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    // Files and folders count only when the effective user can read them; other kinds count
    // without that check.
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
        return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
    return true;
}

// True also for a link whose target is gone, where NameIsTaken gives false.
bool NameExists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    // Inode numbers are unique only within one device, so both must match.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::error_code FolderProblem(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return SystemCode(errno);
    return S_ISDIR(status.st_mode) ? std::error_code() : SystemCode(ENOTDIR);
}

bool HasKnownSize(const std::string& path) {
    struct stat status;
    // A path that stat fails on gives true too.
    return ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

} // namespace cadrelo
