#pragma once

// The folder a benchmark runs in: under the system's temporary folder, which must be a real
// disk's file system (not a tmpfs) for the cost of putting files on disk to show.

#include "generator/Deployment.h"
#include "tests/PhoneLists.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace cadrelo::benchsupport {

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A new folder with a MAC list of `phones` lines and a 4 KB standard file.
inline std::filesystem::path MakeFolder(int phones) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cadrelo-bench-XXXXXX").string();
    std::filesystem::path folder = ::mkdtemp(pattern.data());
    WriteFile(folder / DefaultMacList, testsupport::PhoneList(phones));
    WriteFile(folder / DefaultStandardFile, testsupport::StandardFile4K());
    return folder;
}

} // namespace cadrelo::benchsupport
