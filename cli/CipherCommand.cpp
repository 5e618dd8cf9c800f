#include "cli/CipherCommand.h"

#include "cipher/LbProc.h"
#include "cli/KeySource.h"
#include "generator/KeyText.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace cadrelo {

namespace {

// The file the output really is: the target of a link, so that the link stays a link. A link to
// a file not there yet leads to the name it points at, as writing through it would.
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

// Creates a new, empty file beside `path` with the permissions `mode` (the umask applies when
// `keepMode` is false) and returns its name. Raises a create error naming `path` when it cannot.
std::string CreateEmptyBeside(const std::string& path, mode_t mode, bool keepMode) {
    std::string name;
    int handle = CreateTemporaryBeside(path, mode, name);
    if (handle < 0)
        RaiseCreateError(path, errno);
    if (keepMode)
        ::fchmod(handle, mode);
    ::close(handle);
    return name;
}

// Writes the output through `transform` (which creates the file it is given) into a temporary
// file beside `out` and moves it into place when complete. A device, a pipe or a folder is given
// to `transform` as it stands.
void WriteIntoPlace(const std::string& out,
                    const std::function<void(const std::string&)>& transform) {
    const std::string target = ResolveLink(out);
    struct stat status;
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        transform(target);
        return;
    }
    // A file that is replaced keeps its permissions.
    const std::string temporary =
        CreateEmptyBeside(target, exists ? status.st_mode & 07777 : 0666, exists);
    try {
        transform(temporary);
        // On disk before it takes the name, so that a crash cannot leave an empty file there.
        int handle = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0 || ::fsync(handle) != 0) {
            int err = errno;
            if (handle >= 0)
                ::close(handle);
            RaiseWriteError(out, err);
        }
        ::close(handle);
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            RaiseCreateError(out, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

// A pipe, a terminal or a file of /proc reports no size, and the block count comes from the size:
// such an input is read whole into memory first, so that none of it is lost.
bool HasTrueSize(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

void ReadWhole(TStream& from, TMemoryStream& into) {
    char buffer[64 * 1024];
    for (std::int64_t n; (n = from.Read(buffer, sizeof buffer)) > 0;)
        into.WriteBuffer(buffer, n);
    into.SetPosition(0);
}

} // namespace

void AddCipherOptions(CLI::App& command, TCipherOptions& options, const std::string& inHelp,
                      const std::string& outHelp) {
    command.add_option("IN", options.In, inHelp)->required();
    command.add_option("OUT", options.Out, outHelp)->required();
    command.add_option("--key-file", options.KeyFile,
                       "A file whose first line is the key (its first 8 bytes are used)");
}

int RunCipherCommand(const TCipherOptions& options, TCliIO& io, bool encrypt) {
    const TKey64 key = KeyFromText(ResolveKeyText(options.KeyFile));
    TMemoryStream whole;
    const bool inMemory = !HasTrueSize(options.In);
    if (inMemory) {
        TFileStream input(options.In, TFileMode::OpenRead);
        ReadWhole(input, whole);
    }
    if (options.Out != "-") {
        WriteIntoPlace(options.Out, [&](const std::string& outFile) {
            if (!inMemory) {
                DESEncryptFile(options.In, outFile, key, encrypt);
                return;
            }
            TFileStream output(outFile, TFileMode::Create);
            DESEncryptStream(whole, output, key, encrypt);
        });
        return ExitOk;
    }
    TMemoryStream result;
    if (inMemory) {
        DESEncryptStream(whole, result, key, encrypt);
    } else {
        TFileStream input(options.In, TFileMode::OpenRead);
        DESEncryptStream(input, result, key, encrypt);
    }
    // Whether it reached standard output is checked once, after every command.
    io.Out.write(result.Bytes().data(), static_cast<std::streamsize>(result.Bytes().size()));
    return ExitOk;
}

} // namespace cadrelo
