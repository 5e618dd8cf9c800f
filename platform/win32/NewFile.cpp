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

// The file attributes a replaced phone's file keeps (read-only ones are never replaced).
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the new file `temporary` the access rules (its discretionary access control list) and the
// attributes of the file at `path`, which it is to replace, as a server reading that file needs.
// 0, or the errno value of what could not be read or given.
int KeepAccessRules(const std::string& path, const std::string& temporary) {
    const std::wstring old = SystemName(path), made = SystemName(temporary);
    DWORD size = 0;
    ::GetFileSecurityW(old.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> rules(size);
    if (size == 0 ||
        !::GetFileSecurityW(old.c_str(), DACL_SECURITY_INFORMATION, rules.data(), size, &size) ||
        !::SetFileSecurityW(made.c_str(), DACL_SECURITY_INFORMATION, rules.data()))
        return ErrnoOf(::GetLastError());
    const DWORD attributes = ::GetFileAttributesW(old.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !::SetFileAttributesW(made.c_str(), (attributes & KeptAttributes) | FILE_ATTRIBUTE_NORMAL))
        return ErrnoOf(::GetLastError());
    return 0;
}

// A phone's file takes the place of a regular file only (`replace`), keeping its attributes and
// access rules (the server's reading them); where there is none (gone meanwhile too), it takes
// the free name, never one taken since. 0, or the errno value of what could not be kept.
int PlaceOfRegular(const std::string& path, const std::string& temporary, bool& replace) {
    replace = FileStatus(path, TLinks::Keep).Kind == TFileKind::Regular;
    if (!replace)
        return 0;
    const int err = KeepAccessRules(path, temporary);
    if (err != 0 && !FileStatus(path, TLinks::Keep).Exists())
        replace = false;
    return replace ? err : 0;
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
    // there; with it, the old file is replaced in one step, so the name is never missing (where
    // ReplaceFile may move the old file aside first, and leaves the name empty when it fails or
    // is killed there).
    bool replace = FMode != TNewFileMode::CreateOnly;
    if (FMode == TNewFileMode::ReplaceRegular)
        if (const int err = PlaceOfRegular(FPath, FTemporary, replace); err != 0) {
            Discard();
            RaiseCreateError(FPath, err);
        }
    const DWORD flags =
        replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : MOVEFILE_WRITE_THROUGH;
    if (!::MoveFileExW(SystemName(FTemporary).c_str(), SystemName(FPath).c_str(), flags)) {
        int err = ErrnoOf(::GetLastError());
        // A folder at the name refuses the move as access denied: a name taken all the same.
        if (!replace && FileStatus(FPath, TLinks::Keep).Exists())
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
        // An old file goes back to its name when that is free (a move that replaces nothing),
        // and a whole new file (another host's, on a shared disk) takes its name when that is
        // free or holds an empty file; one whose name is taken, and a temporary file, go.
        bool taken = left.Kind == TLeftOverName::Temporary;
        if (!taken) {
            const std::string name = folder + left.Of;
            const bool whole = left.Kind == TLeftOverName::Whole;
            WIN32_FILE_ATTRIBUTE_DATA data;
            const bool empty =
                whole &&
                ::GetFileAttributesExW(SystemName(name).c_str(), GetFileExInfoStandard, &data) &&
                (data.dwFileAttributes &
                 (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
            const DWORD flags =
                empty ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : MOVEFILE_WRITE_THROUGH;
            if (::MoveFileExW(SystemName(file).c_str(), SystemName(name).c_str(), flags)) {
                settled.push_back({whole ? TLeftOver::Finished : TLeftOver::PutBack, file, name});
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
