#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <string>

namespace cadrelo {

// What the shared file code needs of its host, in posix/Files.cpp or win32/Files.cpp; for the
// platform's own files only. Handles are
// C runtime file descriptors on every host, so that read and close work on them alike.

// Opens a regular file for reading text, and tells its size. Raises an open error with the
// system's reason when it cannot, and for a folder, a pipe, a socket or a device, without waiting
// on it.
int OpenTextFile(const std::string& path, std::uint64_t& size);

// Opens the file of a TFileStream for reading, with writing by others kept out. Raises an open
// error with the system's reason.
int OpenStreamFile(const std::string& fileName, TFileMode mode);

// One request to read or write at most `count` bytes (no more than a gibibyte): the bytes moved,
// 0 at the end of the file, or -1 with errno set. An interrupted request is made again.
std::int64_t ReadSome(int handle, void* buffer, std::int64_t count);
std::int64_t WriteSome(int handle, const void* buffer, std::int64_t count);

// Moves the position (`whence`: SEEK_SET, SEEK_CUR or SEEK_END) and returns the new one, or -1.
std::int64_t SeekHandle(int handle, std::int64_t offset, int whence);
// The file's size, or 0 when it cannot be told.
std::int64_t HandleSize(int handle);
// Closes the handle: false, with errno set, when the system reports a failure (a write that
// could not be finished, on some file systems).
bool CloseFileHandle(int handle);
// Puts the file's bytes on disk: false, with errno set, when that fails.
bool FlushHandle(int handle);

// Whether standard input has bytes to read, or has ended, within `milliseconds`; true at once
// when the host cannot tell (a file, a console), so that a reader then never waits for nothing.
bool StandardInputWithin(int milliseconds);

} // namespace cadrelo
