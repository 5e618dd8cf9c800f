#include "platform/TextFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace cadrelo {

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CtrlZ = 26;
constexpr std::size_t ReadChunk = 64 * 1024;

int OpenForReading(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Writes all of `bytes` or returns false with errno set; a write that moves nothing is a full disk.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes all of `bytes` to a file this call's caller created as `created`, and closes it. When
// that fails, the file is removed and a write error naming `path` is raised.
void WriteAndClose(int fd, std::string_view bytes, const std::string& created,
                   const std::string& path) {
    bool written = WriteAll(fd, bytes);
    int err = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        ::unlink(created.c_str());
        RaiseWriteError(path, err);
    }
}

// Writes the file directly under its name, created exclusively: for file systems that can neither
// link nor rename without replacing. A failed write removes what this call created.
bool WriteNewFileDirectly(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    WriteAndClose(fd, bytes, path, path);
    return true;
}

// The file is made without a name and linked into place whole; a link never replaces an existing
// name, and a crash leaves nothing behind. -1 when the host cannot do this here (no such files on
// this file system, or no /proc to link through); then a named temporary is used instead.
int WriteNewFileUnnamed(const std::string& path, std::string_view bytes) {
    const std::string folder = FolderOf(path);
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -1 : 0;
    if (!WriteAll(fd, bytes)) {
        int err = errno;
        ::close(fd);
        RaiseWriteError(path, err);
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    int linked = ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    int err = errno;
    ::close(fd);
    if (linked == 0)
        return 1;
    if (err == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        return -1;
    errno = err;
    return 0;
}

} // namespace

TTextReader::~TTextReader() {
    Close();
}

bool TTextReader::Open(const std::string& path) {
    Close();
    int fd = OpenForReading(path);
    if (fd < 0)
        return false;
    struct stat st;
    FSize = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    FHandle = fd;
    FPath = path;
    FBuffer.resize(ReadChunk);
    FStart = FEnd = 0;
    FAtEnd = false;
    FConsumed = 0;
    return true;
}

void TTextReader::Close() {
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
}

// Refills the buffer with the next raw bytes, keeping what is not consumed yet. False when nothing
// more can come (end of file or a Ctrl-Z already seen).
bool TTextReader::Fill() {
    if (FAtEnd)
        return false;
    if (FStart > 0) {
        std::memmove(FBuffer.data(), FBuffer.data() + FStart, FEnd - FStart);
        FEnd -= FStart;
        FStart = 0;
    }
    if (FEnd == FBuffer.size())
        FBuffer.resize(FBuffer.size() * 2);
    for (;;) {
        ssize_t n = ::read(FHandle, FBuffer.data() + FEnd, FBuffer.size() - FEnd);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseReadError(FPath, errno);
        if (n == 0) {
            FAtEnd = true;
            return false;
        }
        FConsumed += static_cast<std::uint64_t>(n);
        // Text mode: the first Ctrl-Z ends the file.
        char* begin = FBuffer.data() + FEnd;
        if (void* z = std::memchr(begin, CtrlZ, static_cast<std::size_t>(n))) {
            n = static_cast<char*>(z) - begin;
            FAtEnd = true;
        }
        // Text mode: every CR is dropped.
        char* out = begin;
        for (ssize_t i = 0; i < n; ++i)
            if (begin[i] != CR)
                *out++ = begin[i];
        FEnd += static_cast<std::size_t>(out - begin);
        return true;
    }
}

void TTextReader::Want(std::size_t count) {
    while (FEnd - FStart < count && Fill()) {
    }
}

void TTextReader::SkipUtf8Bom() {
    Want(3);
    if (FEnd - FStart >= 3 && std::memcmp(FBuffer.data() + FStart, "\xEF\xBB\xBF", 3) == 0)
        FStart += 3;
}

bool TTextReader::StartsWithUtf16Bom() {
    Want(2);
    if (FEnd - FStart < 2)
        return false;
    const char* p = FBuffer.data() + FStart;
    return (p[0] == '\xFF' && p[1] == '\xFE') || (p[0] == '\xFE' && p[1] == '\xFF');
}

bool TTextReader::ReadLine(std::string& line) {
    std::size_t scanned = 0; // pending bytes already known to hold no LF
    for (;;) {
        const char* pending = FBuffer.data() + FStart;
        const std::size_t count = FEnd - FStart;
        if (const void* lf = std::memchr(pending + scanned, LF, count - scanned)) {
            std::size_t length =
                static_cast<std::size_t>(static_cast<const char*>(lf) - pending) + 1;
            line.assign(pending, length);
            FStart += length;
            return true;
        }
        scanned = count;
        if (!Fill()) {
            line.assign(FBuffer.data() + FStart, FEnd - FStart);
            FStart = FEnd;
            return !line.empty();
        }
    }
}

bool ReadTextFile(const std::string& path, std::string& text) {
    TTextReader reader;
    if (!reader.Open(path))
        return false;
    text.clear();
    std::string line;
    try {
        while (reader.ReadLine(line))
            text += line;
    } catch (const EFileError&) {
        errno = EIO;
        return false;
    }
    return true;
}

void AppendTextMode(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t lf = text.find(LF); lf != std::string_view::npos; lf = text.find(LF, from)) {
        out.append(text.data() + from, lf - from);
        out += "\r\n";
        from = lf + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int CreateTemporaryBeside(const std::string& path, unsigned mode, std::string& tempName) {
    static std::mt19937_64 random{std::random_device{}()};
    const std::string folder = FolderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[32];
        std::snprintf(tag, sizeof tag, ".cadrelo-%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        tempName = folder + tag;
        int fd =
            ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool FileCanBeOpened(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool WriteNewFile(const std::string& path, std::string_view bytes) {
    if (int done = WriteNewFileUnnamed(path, bytes); done >= 0)
        return done == 1;

    std::string tempName;
    int fd = CreateTemporaryBeside(path, 0666, tempName);
    if (fd < 0)
        return false;
    WriteAndClose(fd, bytes, tempName, path);
    // An exclusive rename never replaces an existing name; where the file system has none, a hard
    // link (which never replaces either); where it has neither, the file is written again directly,
    // created exclusively.
    if (::renameat2(AT_FDCWD, tempName.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
        if (::link(tempName.c_str(), path.c_str()) == 0) {
            ::unlink(tempName.c_str());
            return true;
        }
        err = errno;
        if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK) {
            ::unlink(tempName.c_str());
            return WriteNewFileDirectly(path, bytes);
        }
    }
    ::unlink(tempName.c_str());
    errno = err;
    return false;
}

} // namespace cadrelo
