#pragma once

#include <cstdint>
#include <string>

namespace cadrelo {

// What the shared file code needs of its host, in posix/Files.cpp or win32/Files.cpp. Handles are
// C runtime file descriptors on every host, so that read and close work on them alike.

// Opens a regular file for reading text, and tells its size. Raises an open error with the
// system's reason when it cannot, and for a folder, a pipe, a socket or a device, without waiting
// on it.
int OpenTextFile(const std::string& path, std::uint64_t& size);

} // namespace cadrelo
