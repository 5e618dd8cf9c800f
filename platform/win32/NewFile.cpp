#include "platform/NewFile.h"
#include "platform/Paths.h"

#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/TextFile.h"
#include "platform/host/HostFiles.h"
#include "platform/host/NewFileNames.h"
#include "platform/host/NewFileSeams.h"
#include "platform/win32/WideNames.h"
#include "platform/win32/Win32Error.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <utility>
#include <vector>
#include <windows.h>

namespace cadrelo {

// Here every new file is written under a temporary name beside its final one, opened with nothing
// shared: while its maker holds it, nobody else can open, rename or delete it. It is closed only
// to be moved to its name, MoveFileEx being refused on a file still open.

namespace {

// A new file under a temporary name beside `path`, created with CREATE_NEW and nothing shared, or
// -1 with errno set.
int OpenTemporary(const std::string& path, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryNameBeside(path);
        HANDLE handle = ::CreateFileW(SystemName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            int fd = Adopt(handle, _O_RDWR);
            if (fd < 0)
                ::DeleteFileW(SystemName(name).c_str());
            return fd;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return FailWithLastError();
    }
    errno = EEXIST;
    return -1;
}

// The name with its folder and drive: ReplaceFile may not take a relative name where the
// replacement's folder comes from it.
std::wstring FullName(const std::string& path) {
    const std::wstring name = SystemName(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = ::GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n);
        n = ::GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size())
        return name;
    full.resize(n);
    return full;
}

} // namespace

struct TNewFile::TStart {
    int Handle = -1;
    std::string Temporary;
    bool Direct = false;
};

TNewFile::TNewFile(const std::string& path, TNewFileMode mode, TStart start)
    : TFileStream(path, start.Handle), FPath(path), FMode(mode),
      FTemporary(std::move(start.Temporary)), FDirect(start.Direct) {}

// Windows has no permission bits to give: a new or replaced file takes the access rules of its
// folder, which in the user's own folders let only the user in. A replacement looks at the file
// there first: a device (NUL, CON) takes the bytes directly; a folder, or a file that a reader
// shares no writing with (this tool reading it, for one), refuses the replacement at once.
TNewFile::TNewFile(const std::string& path, TNewFileMode mode)
    : TNewFile(path, mode, [&] {
          TStart start;
          if (mode == TNewFileMode::ReplaceRegular) {
              const TFileStatus status = FileStatus(path, TLinks::Keep);
              if (status.Exists() && status.Kind != TFileKind::Regular)
                  RaiseCreateError(path, EEXIST);
              // A read-only phone's file was made so on purpose: said, and left.
              if (status.Exists() &&
                  (::GetFileAttributesW(SystemName(path).c_str()) & FILE_ATTRIBUTE_READONLY) != 0)
                  RaiseCreateError(path, std::string("the file is read-only"));
          }
          if (mode == TNewFileMode::Replace || mode == TNewFileMode::ReplacePrivate) {
              HANDLE old = ::CreateFileW(SystemName(path).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
              if (old == INVALID_HANDLE_VALUE) {
                  const DWORD error = ::GetLastError();
                  if (error != ERROR_FILE_NOT_FOUND) {
                      const DWORD attributes = ::GetFileAttributesW(SystemName(path).c_str());
                      RaiseCreateError(path, attributes != INVALID_FILE_ATTRIBUTES &&
                                                     (attributes & FILE_ATTRIBUTE_DIRECTORY)
                                                 ? EISDIR
                                                 : ErrnoOf(error));
                  }
              } else if (::GetFileType(old) != FILE_TYPE_DISK) {
                  start.Direct = true;
                  start.Handle = Adopt(old, _O_WRONLY);
                  if (start.Handle < 0)
                      RaiseCreateError(path, errno);
                  return start;
              } else {
                  ::CloseHandle(old);
              }
          }
          start.Handle = OpenTemporary(path, start.Temporary);
          if (start.Handle < 0)
              RaiseCreateError(path, errno);
          return start;
      }()) {}

TNewFile::~TNewFile() {
    if (!FPublished)
        Discard();
}

void TNewFile::Discard() {
    if (int handle = ReleaseHandle(); handle >= 0)
        CloseFileHandle(handle);
    if (!FTemporary.empty())
        ::DeleteFileW(SystemName(FTemporary).c_str());
    FTemporary.clear();
    FPublished = true; // nothing more to do for this file
}

void TNewFile::Publish() {
    if (PublishDirect())
        return;
    FlushOwn(true);
    if (!CloseFileHandle(ReleaseHandle())) {
        int err = errno;
        Discard();
        RaiseWriteError(FPath, err);
    }

    NewFileStep("name", FPath);
    // A move without MOVEFILE_REPLACE_EXISTING never replaces an existing name, whatever stands
    // there; the user's own file is replaced in one move.
    const DWORD flags = FMode == TNewFileMode::CreateOnly
                            ? MOVEFILE_WRITE_THROUGH
                            : MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    // A phone's file replaced keeps its attributes and access rules (the server's reading them).
    if (FMode == TNewFileMode::ReplaceRegular &&
        FileStatus(FPath, TLinks::Keep).Kind == TFileKind::Regular) {
        if (::ReplaceFileW(FullName(FPath).c_str(), FullName(FTemporary).c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            FTemporary.clear();
            FPublished = true;
            return;
        }
        // Gone meanwhile: the new file takes the free name below.
        if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND) {
            const int err = ErrnoOf(error);
            Discard();
            RaiseCreateError(FPath, err);
        }
    }
    if (!::MoveFileExW(SystemName(FTemporary).c_str(), SystemName(FPath).c_str(), flags)) {
        int err = ErrnoOf(::GetLastError());
        // A folder at the name refuses the move as access denied: a name taken all the same.
        if (FMode == TNewFileMode::CreateOnly && FileStatus(FPath, TLinks::Keep).Exists())
            err = EEXIST;
        Discard();
        RaiseCreateError(FPath, err);
    }
    FTemporary.clear();
    FPublished = true;
}

namespace {

// The system's flush that writes a file's data out without flushing the device's cache (as
// FlushFileBuffers does each time), from ntdll; missing before Windows 10 and in some Wines.
using TNtFlushBuffersFileEx = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PVOID);
constexpr ULONG FlushFlagsFileDataOnly = 0x1;

struct TIoStatus {
    void* Status;
    ULONG_PTR Information;
};

TNtFlushBuffersFileEx NtFlushBuffersFileEx() {
    static const auto function = reinterpret_cast<TNtFlushBuffersFileEx>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtFlushBuffersFileEx")));
    return function;
}

// Unknown until a flush tries it; then whether it worked.
enum class TDataOnly { Unknown, Works, Missing };
std::atomic<TDataOnly> DataOnly = TDataOnly::Unknown;

bool FlushDataOnly(int fd) {
    const TNtFlushBuffersFileEx flush = NtFlushBuffersFileEx();
    if (flush == nullptr || DataOnly == TDataOnly::Missing)
        return false;
    TIoStatus status{};
    const bool done = flush(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), FlushFlagsFileDataOnly,
                            nullptr, 0, &status) >= 0;
    if (DataOnly == TDataOnly::Unknown)
        DataOnly = done ? TDataOnly::Works : TDataOnly::Missing;
    return done;
}

} // namespace

bool DataOnlyFlushWorks() {
    return DataOnly == TDataOnly::Works;
}

// Windows has no flush of a whole file system that a process may ask for. Each file's data is
// written out without flushing the device's cache, then one full flush of the group's last file
// puts all of them on disk: one cache flush for the group instead of one a file, as git does in
// its batch mode. Where the data-only flush is missing, each file is flushed in full.
void FlushNewFiles(std::span<TNewFile* const> files) {
    std::vector<TNewFile*> waiting;
    for (TNewFile* file : files)
        if (!file->FDirect && !file->FFlushed && file->Handle() >= 0)
            waiting.push_back(file);
    if (waiting.empty())
        return;
    if (!newfileseams::NoFlush && !newfileseams::NoDataOnlyFlush) {
        std::size_t written = 0;
        while (written < waiting.size() && FlushDataOnly(waiting[written]->Handle()))
            ++written;
        if (written == waiting.size()) {
            for (TNewFile* file : waiting)
                NewFileStep("flush", file->FPath);
            ++newfileseams::DeviceFlushes;
            if (FlushHandle(waiting.back()->Handle())) {
                for (TNewFile* file : waiting)
                    file->FFlushed = true;
                return;
            }
            // Each file on its own finds the one that cannot be flushed.
            for (TNewFile* file : waiting)
                file->FlushOwn(false);
            return;
        }
    }
    for (TNewFile* file : waiting)
        file->FlushOwn(true);
}

// A device (NUL, CON) takes the bytes as they come.
bool WritesThrough(const std::string& path) {
    return FileStatus(path).Kind == TFileKind::Special;
}

// A temporary file whose maker lives is open with nothing shared, so deleting it fails and it is
// kept; one whose maker is gone is deleted. (A maker has its file closed only for the moment of
// the move to its name.) This host never takes an old file out of its place, a replacement being
// one move, but settles one it finds all the same.
std::vector<TLeftOver> RemoveStaleTemporaries(const std::string& path) {
    std::vector<TLeftOver> settled;
    const std::string folder = FolderOf(path);
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(SystemName(LeftOverPatternBeside(path)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return settled;
    do {
        const std::string name = Utf8FromWide(found.cFileName);
        const TLeftOverName left = ParseLeftOverName(name.c_str());
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            left.Kind == TLeftOverName::None)
            continue;
        const std::string file = folder + name;
        if (left.Kind == TLeftOverName::Aside && left.Of.empty()) {
            settled.push_back({TLeftOver::Kept, file, {}});
            continue;
        }
        // An old file goes back to its name when that is free (a move that replaces nothing);
        // one whose name is taken, and a temporary file, go.
        bool taken = left.Kind == TLeftOverName::Temporary;
        if (!taken) {
            if (::MoveFileExW(SystemName(file).c_str(), SystemName(folder + left.Of).c_str(),
                              MOVEFILE_WRITE_THROUGH)) {
                settled.push_back({TLeftOver::PutBack, file, folder + left.Of});
                continue;
            }
            const DWORD error = ::GetLastError();
            taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        }
        if (taken && ::DeleteFileW(SystemName(file).c_str()))
            settled.push_back({TLeftOver::Removed, file, {}});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return settled;
}

} // namespace cadrelo
