#include "platform/NewFile.h"
#include "platform/Paths.h"

#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/TextFile.h"
#include "platform/host/HostFiles.h"
#include "platform/host/NewFileNames.h"
#include "platform/host/NewFileSeams.h"
#include "platform/posix/PosixFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cadrelo {

namespace {

std::string FolderOrCurrent(const std::string& path) {
    std::string folder = FolderOf(path);
    return folder.empty() ? "." : folder;
}

// The file the user's name really is: the target of a link, so that the link stays a link. A
// link to a file not there yet leads to the name it points at, as writing through it would.
std::string ResolveLink(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    if (char* target = ::realpath(path.c_str(), nullptr)) {
        std::string resolved = target;
        std::free(target);
        return resolved;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || n == static_cast<ssize_t>(target.size()))
        return path;
    target.resize(static_cast<std::size_t>(n));
    return target[0] == '/' ? target : FolderOf(path) + target;
}

bool ProcIsThere() {
    static const bool there = ::access("/proc/self/fd", F_OK) == 0;
    return there;
}

std::string ProcName(int handle) {
    return "/proc/self/fd/" + std::to_string(handle);
}

// The descriptor of this process that `path` reaches through the names the system gives the
// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one of them); -2 for a
// descriptor of another process; -1 when `path` names no descriptor. Opening such a name would
// open the file behind it anew, at its start, or rename over it: the descriptor must be used.
int DescriptorNamed(std::string path) {
    for (int step = 0; step < 40; ++step) {
        const std::string base = path.substr(FolderOf(path).size());
        if (char* resolved = ::realpath(FolderOrCurrent(path).c_str(), nullptr)) {
            const std::string folder = resolved;
            std::free(resolved);
            // "/proc/PID/fd" or "/proc/PID/task/TID/fd"
            if (folder.starts_with("/proc/") && folder.ends_with("/fd") && !base.empty() &&
                base.find_first_not_of("0123456789") == std::string::npos) {
                const std::string owner = folder.substr(6, folder.find('/', 6) - 6);
                if (owner != std::to_string(::getpid()))
                    return -2;
                return base.size() > 9 ? -2 : std::stoi(base);
            }
        }
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return -1;
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || n == static_cast<ssize_t>(target.size()))
            return -1;
        target.resize(static_cast<std::size_t>(n));
        path = target[0] == '/' ? target : FolderOf(path) + target;
    }
    return -1;
}

// The names of the extended attributes `list` finds (llistxattr of a path, flistxattr of a
// handle, bound to it). False with errno set when they cannot be listed; none where the file
// system has no such attributes.
template <typename TList> bool AttributeNames(TList list, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        if (size == 0)
            return true;
        std::string all(static_cast<std::size_t>(size), '\0');
        ssize_t got = list(all.data(), all.size());
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            return false;
        for (std::size_t from = 0; from < static_cast<std::size_t>(got);) {
            std::size_t end = all.find('\0', from);
            if (end == std::string::npos)
                end = static_cast<std::size_t>(got);
            if (end > from)
                names.push_back(all.substr(from, end - from));
            from = end + 1;
        }
        return true;
    }
}

// Copies the extended attributes of the file `path` (its access control list among them) to the
// new file `handle`, and takes off those the new file got that the old one has not (a folder's
// default list). Empty when all is done, else what could not be.
std::string KeepExtendedAttributes(const std::string& path, int handle) {
    std::vector<std::string> oldNames, newNames;
    if (!AttributeNames(
            [&](char* list, std::size_t size) { return ::llistxattr(path.c_str(), list, size); },
            oldNames))
        return "its extended attributes cannot be read: " + SystemReason(errno);
    if (!AttributeNames(
            [&](char* list, std::size_t size) { return ::flistxattr(handle, list, size); },
            newNames))
        return "extended attributes cannot be given: " + SystemReason(errno);
    for (const std::string& name : newNames)
        if (std::find(oldNames.begin(), oldNames.end(), name) == oldNames.end() &&
            ::fremovexattr(handle, name.c_str()) != 0)
            return "the extended attribute " + name +
                   " cannot be taken off: " + SystemReason(errno);
    for (const std::string& name : oldNames) {
        std::string value;
        ssize_t size;
        for (;;) {
            size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
            if (size < 0)
                break;
            value.resize(static_cast<std::size_t>(size));
            size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE)
                break;
        }
        if (size < 0 && errno == ENODATA)
            continue; // taken off meanwhile
        if (size < 0)
            return "its extended attribute " + name + " cannot be read: " + SystemReason(errno);
        if (::fsetxattr(handle, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0)
            return "its extended attribute " + name + " cannot be kept: " + SystemReason(errno);
    }
    return {};
}

// Gives the new file `handle` what the file `path` (as `old` describes it) has beyond its bytes:
// its owner and group (which only a privileged process may give away), its extended attributes
// and access control list, and its permission bits, never setuid, setgid or sticky. Empty when
// all is kept, else what could not be.
std::string KeepAttributes(const std::string& path, const struct stat& old, int handle) {
    struct stat made;
    if (::fstat(handle, &made) != 0)
        return SystemReason(errno);
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(handle, old.st_uid, old.st_gid) != 0)
        return "its owner and group (user " + std::to_string(old.st_uid) + ", group " +
               std::to_string(old.st_gid) + ") cannot be kept: " + SystemReason(errno);
    if (std::string failure = KeepExtendedAttributes(path, handle); !failure.empty())
        return failure;
    if (::fchmod(handle, old.st_mode & 0777) != 0)
        return "its permissions cannot be kept: " + SystemReason(errno);
    return {};
}

// A file without a name in `folder`, or -1 with errno set. EOPNOTSUPP when this file system (or
// the seam) cannot make one.
int OpenUnnamed(const std::string& folder, mode_t mode) {
    if (newfileseams::NoUnnamedFiles || !ProcIsThere()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    int handle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (handle < 0 && (errno == EISDIR || errno == EINVAL))
        errno = EOPNOTSUPP;
    return handle;
}

// A new file under a temporary name beside `path`, created exclusively, or -1 with errno set.
int OpenNamedTemporary(const std::string& path, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryNameBeside(path);
        int handle = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (handle >= 0 || errno != EEXIST)
            return handle;
    }
    errno = EEXIST;
    return -1;
}

// A hard link, and a rename that never replaces: -1 with errno set where the file system (or the
// seam) has none, as exFAT has none.
int LinkName(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (newfileseams::NoLinks) {
        errno = EPERM;
        return -1;
    }
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int RenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    if (newfileseams::NoLinks) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

// True for the errors of a file system that has no hard links.
bool NoLinkHere(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the reservation `reserved` (an empty file this process created at `path`) off the name,
// unless something else stands there now.
void DropReservation(int reserved, const std::string& path) {
    struct stat mine, now;
    if (::fstat(reserved, &mine) == 0 && ::lstat(path.c_str(), &now) == 0 && SameFile(mine, now) &&
        now.st_size == 0)
        ::unlink(path.c_str());
}

// Where the file system can neither rename without replacing nor link (exFAT): the whole file
// under `temporary` takes a name that says where it belongs, the name `path` is made an empty
// file, created exclusively, and the file is renamed over that empty file, which must still be the
// one made. A kill leaves at `path` nothing, the empty file, or the whole file: never part of it.
// 0, or the errno value of the failure; `temporary` follows the file's name.
int NameOverReservation(std::string& temporary, const std::string& path) {
    std::string whole;
    struct stat status;
    for (int attempt = 0; whole.empty() && attempt < 100; ++attempt)
        if (whole = WholeNameBeside(path); ::lstat(whole.c_str(), &status) == 0)
            whole.clear();
    if (whole.empty())
        return EEXIST;
    if (::rename(temporary.c_str(), whole.c_str()) != 0)
        return errno;
    temporary = whole;
    const int reserved =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (reserved < 0)
        return errno;
    struct stat mine, now;
    int err = 0;
    if (::fstat(reserved, &mine) != 0)
        err = errno;
    else if (::lstat(path.c_str(), &now) != 0 || !SameFile(mine, now) || now.st_size != 0)
        err = EEXIST; // taken meanwhile
    else if (::rename(temporary.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0)
        DropReservation(reserved, path);
    ::close(reserved);
    return err;
}

// Gives the file under the temporary name `temporary` the new name `path`, never over an existing
// name: an exclusive rename; where the file system has none, a hard link; where it has neither,
// a rename over an empty file made at the name. 0, or the errno value of the failure; `temporary`
// follows the file's name.
int NameExclusively(std::string& temporary, const std::string& path) {
    if (RenameNoReplace(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str()) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    if (LinkName(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), 0) == 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    err = errno;
    if (!NoLinkHere(err))
        return err;
    return NameOverReservation(temporary, path);
}

// Gives the unnamed file `handle` a fresh temporary name beside `target`, a link to it. 0, or the
// errno value of the failure (on every file system with unnamed files, links are there too).
int NameTemporarily(int handle, const std::string& target, std::string& temporary) {
    int err = EEXIST;
    for (int attempt = 0; err == EEXIST && attempt < 100; ++attempt) {
        temporary = TemporaryNameBeside(target);
        err = LinkName(AT_FDCWD, ProcName(handle).c_str(), AT_FDCWD, temporary.c_str(),
                       AT_SYMLINK_FOLLOW) == 0
                  ? 0
                  : errno;
    }
    if (err != 0)
        temporary.clear();
    return err;
}

// Gives back to `name` what waits out of its place under `aside` (both in `folder`), never over
// what may stand there. 0, or the errno value of the failure: EEXIST when the name is taken.
int PutBack(int folder, const char* aside, const char* name) {
    if (LinkName(folder, aside, folder, name, 0) == 0) {
        ::unlinkat(folder, aside, 0);
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    if (RenameNoReplace(folder, aside, folder, name) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat status;
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, aside, folder, name) == 0 ? 0 : errno;
}

// Gives the whole new file `whole` (in `folder`) its name `name` when that is free, or holds an
// empty file, which a killed maker made there to reserve the name. 0, or the errno value of the
// failure: EEXIST when the name holds anything else.
int PutInPlace(int folder, const char* whole, const char* name) {
    struct stat status;
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? PutBack(folder, whole, name) : errno;
    if (!S_ISREG(status.st_mode) || status.st_size != 0)
        return EEXIST;
    return ::renameat(folder, whole, folder, name) == 0 ? 0 : errno;
}

// Where the file system cannot exchange two names: the new file is renamed over the name while
// the name holds still the regular file that was checked. A rename replaces in one step, so the
// name is never missing; only what comes in the instant between the look and the rename is not
// seen.
int ReplaceOver(std::string& temporary, const std::string& path, const struct stat& checked) {
    struct stat now;
    if (::lstat(path.c_str(), &now) != 0)
        return errno == ENOENT ? NameExclusively(temporary, path) : errno;
    if (!S_ISREG(now.st_mode) || !SameFile(now, checked))
        return EEXIST;
    return ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
}

// Puts the file under the name `temporary` at `path` in place of the regular file that was
// checked there, and of nothing else: the two names are exchanged in one step, and what came out is
// put back at once when it is not that file. 0, or the errno value of the failure: EEXIST when
// something else stands at the name. `temporary` is emptied when it no longer names the new file.
int ReplaceChecked(std::string& temporary, const std::string& path, const struct stat& checked) {
    const bool noExchange = newfileseams::NoExchange || newfileseams::NoLinks;
    if (noExchange ||
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        const int err = noExchange ? EINVAL : errno;
        // The checked file is gone: the new one takes the free name, never one taken since.
        if (err == ENOENT)
            return NameExclusively(temporary, path);
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
            return err;
        return ReplaceOver(temporary, path, checked);
    }
    struct stat out;
    if (::lstat(temporary.c_str(), &out) == 0 && S_ISREG(out.st_mode) && SameFile(out, checked)) {
        ::unlink(temporary.c_str());
        temporary.clear();
        return 0;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        // Changed again meanwhile: what came out goes back to the name when it is free, else keeps
        // a name that says where it belongs, rather than be lost.
        if (PutBack(AT_FDCWD, temporary.c_str(), path.c_str()) != 0)
            ::rename(temporary.c_str(), AsideNameBeside(path).c_str());
        temporary.clear();
    }
    return EEXIST;
}

// Gives the new file `handle` (under `temporary`, when it has a name) the name `target`, never
// over an existing name, nor through a link standing there. 0, or the errno value of the failure;
// `temporary` follows the file's name.
int NameNew(int handle, std::string& temporary, const std::string& target) {
    if (!temporary.empty())
        return NameExclusively(temporary, target);
    return LinkName(AT_FDCWD, ProcName(handle).c_str(), AT_FDCWD, target.c_str(),
                    AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

// Puts the new file `handle` at `target` in place of what is there: for a phone's file, only of
// the file `oldFile` found at the start. 0, or the errno value of the failure; `temporary` follows
// the file's name.
int NameInPlace(int handle, std::string& temporary, const std::string& target, TNewFileMode mode,
                int oldFile) {
    // The unnamed file takes a temporary name first: only a name can be renamed over another.
    if (temporary.empty())
        if (const int err = NameTemporarily(handle, target, temporary); err != 0)
            return err;
    if (mode != TNewFileMode::ReplaceRegular)
        return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    struct stat checked;
    return ::fstat(oldFile, &checked) == 0 ? ReplaceChecked(temporary, target, checked) : errno;
}

// What the opening found.
struct TOpened {
    int Handle = -1;
    std::string Temporary;
    bool Direct = false;
    int OldFile = -1;
};

// Starts a new file in the folder of `target`: without a name when it can, else under a
// temporary name, locked so that RemoveStaleTemporaries leaves it alone while this process lives.
// The permissions are `mode` less the umask.
// A file that goes from no name straight to its own (`namedOnce`) is never seen by
// RemoveStaleTemporaries, and needs no lock.
void StartBeside(const std::string& path, const std::string& target, mode_t mode, TOpened& opened,
                 bool namedOnce = false) {
    opened.Handle = OpenUnnamed(FolderOrCurrent(target), mode);
    if (opened.Handle < 0 && errno == EOPNOTSUPP)
        opened.Handle = OpenNamedTemporary(target, mode, opened.Temporary);
    if (opened.Handle < 0)
        RaiseCreateError(path, errno);
    if (!namedOnce || !opened.Temporary.empty())
        ::flock(opened.Handle, LOCK_EX | LOCK_NB);
}

// Starts beside `target` a file that is to take the place of `old` (open), which is closed when
// the start fails.
void StartInPlaceOf(const std::string& path, const std::string& target, mode_t mode, int old,
                    TOpened& opened) {
    opened.OldFile = old;
    try {
        StartBeside(path, target, mode, opened);
    } catch (...) {
        if (old >= 0)
            ::close(old);
        throw;
    }
}

TOpened StartCreateOnly(const std::string& path) {
    TOpened opened;
    StartBeside(path, path, 0666, opened, true);
    return opened;
}

TOpened StartReplaceRegular(const std::string& path) {
    // The file checked here is the only one the new file may take the place of.
    const int old = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (old >= 0 && ::fstat(old, &status) != 0)
        status.st_mode = 0;
    if (old >= 0 && !S_ISREG(status.st_mode)) {
        ::close(old);
        RaiseCreateError(path, EEXIST);
    }
    if (old < 0 && errno != ENOENT)
        RaiseCreateError(path, errno == ELOOP ? EEXIST : errno);
    TOpened opened;
    StartInPlaceOf(path, path, 0666, old, opened);
    if (old >= 0) {
        // The server that reads the file must still be able to: what cannot be kept is said, and
        // the old file stays.
        if (std::string failure = KeepAttributes(path, status, opened.Handle); !failure.empty()) {
            ::close(old);
            ::close(opened.Handle);
            if (!opened.Temporary.empty())
                ::unlink(opened.Temporary.c_str());
            RaiseCreateError(path, failure);
        }
    }
    return opened;
}

// Replace and ReplacePrivate.
TOpened StartReplace(const std::string& path, TNewFileMode mode) {
    TOpened opened;
    // A descriptor named as a file (OUT /dev/stdout under ">> log") is written through, where it
    // stands, as "-" is: never replaced by a rename, never opened anew.
    if (const int descriptor = DescriptorNamed(path); descriptor != -1) {
        opened.Direct = true;
        opened.Handle = descriptor >= 0
                            ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)
                            : ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
        if (opened.Handle < 0)
            RaiseCreateError(path, errno);
        return opened;
    }
    const std::string target = ResolveLink(path);
    struct stat status;
    if (::stat(target.c_str(), &status) != 0) {
        StartBeside(path, target, mode == TNewFileMode::ReplacePrivate ? 0600 : 0666, opened);
        return opened;
    }
    if (!S_ISREG(status.st_mode)) {
        // A device or a pipe takes the bytes as they come; a folder cannot.
        opened.Direct = true;
        opened.Handle = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (opened.Handle < 0)
            RaiseCreateError(path, errno);
        return opened;
    }
    // A file this tool is reading holds a shared lock: it is not replaced under its reader.
    const int old = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (old >= 0 && !TryLock(old, LOCK_EX)) {
        int err = errno;
        ::close(old);
        RaiseCreateError(path, err);
    }
    StartInPlaceOf(path, target, 0600, old, opened);
    // Best effort for what the file has beyond its bytes: only a privileged process may give a
    // file away.
    KeepAttributes(target, status, opened.Handle);
    // Secrets in the clear are their owner's alone, whoever could read the file they replace.
    ::fchmod(opened.Handle, status.st_mode & (mode == TNewFileMode::ReplacePrivate ? 0600 : 0777));
    return opened;
}

TOpened Start(const std::string& path, TNewFileMode mode) {
    switch (mode) {
    case TNewFileMode::CreateOnly:
        return StartCreateOnly(path);
    case TNewFileMode::ReplaceRegular:
        return StartReplaceRegular(path);
    default:
        return StartReplace(path, mode);
    }
}

} // namespace

struct TNewFile::TStart : TOpened {};

TNewFile::TNewFile(const std::string& path, TNewFileMode mode, TStart start)
    : TFileStream(path, start.Handle), FPath(path), FMode(mode),
      FTemporary(std::move(start.Temporary)), FDirect(start.Direct), FOldFile(start.OldFile) {}

TNewFile::TNewFile(const std::string& path, TNewFileMode mode)
    : TNewFile(path, mode, TStart{Start(path, mode)}) {}

TNewFile::~TNewFile() {
    if (!FPublished)
        Discard();
    if (FOldFile >= 0)
        ::close(FOldFile);
}

void TNewFile::Discard() {
    if (!FTemporary.empty())
        ::unlink(FTemporary.c_str());
    FTemporary.clear();
    if (int handle = ReleaseHandle(); handle >= 0)
        ::close(handle);
    FPublished = true; // nothing more to do for this file
}

void TNewFile::Publish() {
    if (PublishDirect())
        return;
    FlushOwn(true);
    const int handle = Handle();

    // A name is given to itself, never to the target of a link standing there.
    const bool exclusive = FMode == TNewFileMode::CreateOnly ||
                           (FMode == TNewFileMode::ReplaceRegular && FOldFile < 0);
    const std::string target =
        exclusive || FMode == TNewFileMode::ReplaceRegular ? FPath : ResolveLink(FPath);
    NewFileStep("name", FPath);
    int err = exclusive ? NameNew(handle, FTemporary, target)
                        : NameInPlace(handle, FTemporary, target, FMode, FOldFile);
    if (err != 0) {
        Discard();
        RaiseCreateError(FPath, err);
    }
    FTemporary.clear();
    FPublished = true;
    if (!CloseFileHandle(ReleaseHandle())) {
        err = errno;
        // A new file whose close failed is not whole; a replaced one cannot be given back.
        if (exclusive)
            ::unlink(target.c_str());
        RaiseWriteError(FPath, err);
    }
}

void FlushNewFiles(std::span<TNewFile* const> files) {
    // One file of each file system stands for all of them in the request.
    std::map<dev_t, TNewFile*> systems;
    for (TNewFile* file : files) {
        struct stat status;
        if (file->FDirect || file->FFlushed || file->Handle() < 0 ||
            ::fstat(file->Handle(), &status) != 0)
            continue;
        systems.emplace(status.st_dev, file);
    }
    for (TNewFile* file : files)
        if (!file->FDirect && !file->FFlushed && file->Handle() >= 0)
            NewFileStep("flush", file->FPath);
    bool all = true;
    for (const auto& [device, file] : systems) {
        if (newfileseams::NoFlush)
            continue;
        ++newfileseams::DeviceFlushes;
        if (::syncfs(file->Handle()) != 0)
            all = false;
    }
    // Where one request for all failed, each file is flushed on its own to find the culprit.
    for (TNewFile* file : files) {
        if (!all)
            file->FlushOwn(false);
        else if (!file->FDirect && file->Handle() >= 0)
            file->FFlushed = true;
    }
}

bool DataOnlyFlushWorks() {
    return false;
}

bool WritesThrough(const std::string& path) {
    return DescriptorNamed(path) != -1 || FileStatus(ResolveLink(path)).Kind == TFileKind::Special;
}

std::vector<TLeftOver> RemoveStaleTemporaries(const std::string& path) {
    std::vector<TLeftOver> settled;
    DIR* folder = ::opendir(FolderOrCurrent(path).c_str());
    if (folder == nullptr)
        return settled;
    const std::string prefix = FolderOf(path);
    const int folderHandle = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const TLeftOverName left = ParseLeftOverName(entry->d_name);
        if (left.Kind == TLeftOverName::None)
            continue;
        int handle =
            ::openat(folderHandle, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0)
            continue;
        // A living maker holds the lock; the lock is free once it is gone. The name must still
        // be the file that was locked.
        struct stat opened, named;
        if (::fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(handle, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderHandle, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(named, opened)) {
            const std::string file = prefix + entry->d_name;
            if (left.Kind == TLeftOverName::Aside && left.Of.empty()) {
                // Where it belongs is not known: the user is told of it, and it stays.
                settled.push_back({TLeftOver::Kept, file, {}});
            } else {
                // An old file goes back to its name when that is free, and a whole new file takes
                // its name when that is free or held empty; one whose name is taken, and a
                // temporary file, go.
                const int put = left.Kind == TLeftOverName::Aside
                                    ? PutBack(folderHandle, entry->d_name, left.Of.c_str())
                                : left.Kind == TLeftOverName::Whole
                                    ? PutInPlace(folderHandle, entry->d_name, left.Of.c_str())
                                    : EEXIST;
                const TLeftOver::TAction action =
                    left.Kind == TLeftOverName::Whole ? TLeftOver::Finished : TLeftOver::PutBack;
                if (put == 0)
                    settled.push_back({action, file, prefix + left.Of});
                else if (put == EEXIST && ::unlinkat(folderHandle, entry->d_name, 0) == 0)
                    settled.push_back({TLeftOver::Removed, file, {}});
            }
        }
        ::close(handle);
    }
    ::closedir(folder);
    return settled;
}

} // namespace cadrelo
