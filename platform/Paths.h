#pragma once

#include <string>

namespace cadrelo {

// Paths as the tool's names are built: "/" separates folders on POSIX; on Windows "\" and "/"
// both do, and "C:" alone names the current folder of a drive. Each function takes the style so
// that both can be tested on any host; the host's own is the default.
enum class TPathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr TPathStyle HostPathStyle = TPathStyle::Windows;
#else
inline constexpr TPathStyle HostPathStyle = TPathStyle::Posix;
#endif

bool IsFolderSeparator(char c, TPathStyle style = HostPathStyle);

// The separator put between folders in the names built here: "/", or "\" on Windows.
char FolderSeparator(TPathStyle style = HostPathStyle);

// The folder part of a path: everything up to and including its last folder separator (or a
// drive's colon on Windows), or empty for a bare name.
std::string FolderOf(const std::string& path, TPathStyle style = HostPathStyle);

// `name` in `folder`: a separator is put between them unless the folder already ends in one (or
// is a drive alone, "C:"); an empty folder leaves the name as it is.
std::string JoinPath(const std::string& folder, const std::string& name,
                     TPathStyle style = HostPathStyle);

} // namespace cadrelo
