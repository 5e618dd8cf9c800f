#include "platform/NewFile.h"
#include "platform/Paths.h"

#include "platform/Exception.h"
#include "platform/FileKind.h"
#include "platform/TextFile.h"
#include "platform/host/HostFiles.h"
#include "platform/host/NewFileNames.h"
#include "platform/posix/PosixFiles.h"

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
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// Writes all of the file behind `from` into `to`. False, with errno set, when that fails.
bool CopyAll(int from, int to) {
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    char buffer[64 * 1024];
    for (;;) {
        std::int64_t n = ReadSome(from, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (std::int64_t done = 0; done < n;) {
            std::int64_t m = WriteSome(to, buffer + done, n - done);
            if (m <= 0) {
                if (m == 0)
                    errno = ENOSPC;
                return false;
            }
            done += m;
        }
    }
}

// Gives the file under the temporary name `temporary` the new name `path`, never over an existing
// name: an exclusive rename; where the file system has none, a hard link; where it has neither,
// a copy created exclusively under the name. 0, or the errno value of the failure.
int NameExclusively(int handle, const std::string& temporary, const std::string& path) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    if (::link(temporary.c_str(), path.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    err = errno;
    if (err != EPERM && err != EOPNOTSUPP && err != ENOSYS && err != EMLINK)
        return err;
    int copy = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (copy < 0)
        return errno;
    bool copied = CopyAll(handle, copy) && ::fsync(copy) == 0;
    err = errno;
    if (::close(copy) != 0 && copied) {
        copied = false;
        err = errno;
    }
    if (!copied) {
        ::unlink(path.c_str());
        return err;
    }
    ::unlink(temporary.c_str());
    return 0;
}

} // namespace

struct TNewFile::TStart {
    int Handle = -1;
    std::string Temporary;
    bool Direct = false;
    int OldFile = -1;
};

namespace {

// Starts a new file in the folder of `target`: without a name when it can, else under a
// temporary name, locked so that RemoveStaleTemporaries leaves it alone while this process lives.
// The permissions are `mode` less the umask.
void StartBeside(const std::string& path, const std::string& target, mode_t mode, int& handle,
                 std::string& temporary) {
    handle = OpenUnnamed(FolderOrCurrent(target), mode);
    if (handle < 0 && errno == EOPNOTSUPP)
        handle = OpenNamedTemporary(target, mode, temporary);
    if (handle < 0)
        RaiseCreateError(path, errno);
    ::flock(handle, LOCK_EX | LOCK_NB);
}

} // namespace

TNewFile::TNewFile(const std::string& path, TNewFileMode mode, TStart start)
    : TFileStream(path, start.Handle), FPath(path), FMode(mode),
      FTemporary(std::move(start.Temporary)), FDirect(start.Direct), FOldFile(start.OldFile) {}

TNewFile::TNewFile(const std::string& path, TNewFileMode mode)
    : TNewFile(path, mode, [&] {
          TStart start;
          if (mode == TNewFileMode::CreateOnly) {
              StartBeside(path, path, 0666, start.Handle, start.Temporary);
              return start;
          }
          if (mode == TNewFileMode::ReplaceRegular) {
              struct stat status;
              const bool there = ::lstat(path.c_str(), &status) == 0;
              if (there && !S_ISREG(status.st_mode))
                  RaiseCreateError(path, EEXIST);
              StartBeside(path, path, 0666, start.Handle, start.Temporary);
              if (there)
                  ::fchmod(start.Handle, status.st_mode & 0777);
              return start;
          }
          const std::string target = ResolveLink(path);
          struct stat status;
          if (::stat(target.c_str(), &status) != 0) {
              StartBeside(path, target, mode == TNewFileMode::ReplacePrivate ? 0600 : 0666,
                          start.Handle, start.Temporary);
              return start;
          }
          if (!S_ISREG(status.st_mode)) {
              // A device or a pipe takes the bytes as they come; a folder cannot.
              start.Direct = true;
              start.Handle = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
              if (start.Handle < 0)
                  RaiseCreateError(path, errno);
              return start;
          }
          // A file this tool is reading holds a shared lock: it is not replaced under its reader.
          start.OldFile = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          if (start.OldFile >= 0 && !TryLock(start.OldFile, LOCK_EX)) {
              int err = errno;
              ::close(start.OldFile);
              RaiseCreateError(path, err);
          }
          try {
              StartBeside(path, target, 0600, start.Handle, start.Temporary);
          } catch (...) {
              if (start.OldFile >= 0)
                  ::close(start.OldFile);
              throw;
          }
          // Best effort for the owner: only a privileged process may give a file away.
          [[maybe_unused]] int owned = ::fchown(start.Handle, status.st_uid, status.st_gid);
          ::fchmod(start.Handle, status.st_mode & 0777);
          return start;
      }()) {}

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
    const std::string target =
        FMode == TNewFileMode::CreateOnly || FMode == TNewFileMode::ReplaceRegular
            ? FPath
            : ResolveLink(FPath);
    NewFileStep("name", FPath);
    int err = 0;
    if (FMode == TNewFileMode::CreateOnly) {
        // A link never replaces an existing name, and never follows a link standing there.
        if (FTemporary.empty()) {
            if (::linkat(AT_FDCWD, ProcName(handle).c_str(), AT_FDCWD, target.c_str(),
                         AT_SYMLINK_FOLLOW) != 0)
                err = errno;
        } else {
            err = NameExclusively(handle, FTemporary, target);
        }
    } else {
        // The unnamed file takes a temporary name first: only a name can be renamed over another.
        std::string temporary = FTemporary;
        for (int attempt = 0; temporary.empty() && attempt < 100; ++attempt) {
            temporary = TemporaryNameBeside(target);
            if (::linkat(AT_FDCWD, ProcName(handle).c_str(), AT_FDCWD, temporary.c_str(),
                         AT_SYMLINK_FOLLOW) != 0) {
                err = errno;
                temporary.clear();
                if (err != EEXIST)
                    break;
            }
        }
        if (!temporary.empty()) {
            FTemporary = temporary;
            err = ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
        }
    }
    if (err != 0) {
        Discard();
        RaiseCreateError(FPath, err);
    }
    FTemporary.clear();
    FPublished = true;
    if (!CloseFileHandle(ReleaseHandle())) {
        err = errno;
        // A new file whose close failed is not whole; a replaced one cannot be given back.
        if (FMode == TNewFileMode::CreateOnly)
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
    for (const auto& [device, file] : systems)
        if (!newfileseams::NoFlush && ::syncfs(file->Handle()) != 0)
            all = false;
    // Where one request for all failed, each file is flushed on its own to find the culprit.
    for (TNewFile* file : files) {
        if (!all)
            file->FlushOwn(false);
        else if (!file->FDirect && file->Handle() >= 0)
            file->FFlushed = true;
    }
}

std::size_t OpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<std::size_t>(limit.rlim_cur);
}

void RemoveStaleTemporaries(const std::string& path) {
    DIR* folder = ::opendir(FolderOrCurrent(path).c_str());
    if (folder == nullptr)
        return;
    const int folderHandle = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsTemporaryName(entry->d_name))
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
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(folderHandle, entry->d_name, 0);
        ::close(handle);
    }
    ::closedir(folder);
}

} // namespace cadrelo
