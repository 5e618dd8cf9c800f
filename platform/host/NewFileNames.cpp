#include "platform/host/NewFileNames.h"

#include "platform/NewFile.h"
#include "platform/Paths.h"
#include "platform/host/NewFileSeams.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <string_view>

namespace cadrelo {

namespace newfileseams {
bool NoUnnamedFiles = false;
bool NoFlush = false;
bool NoExchange = false;
bool NoLinks = false;
bool NoDataOnlyFlush = false;
std::size_t DeviceFlushes = 0;
void (*OnStep)(const char* step, const std::string& path) = nullptr;
} // namespace newfileseams

namespace {

constexpr char TemporaryPrefix[] = ".cadrelo-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr char AsideSuffix[] = ".old";
constexpr char WholeSuffix[] = ".new";
// Must equal the width in FreshTag's format. With it LongestAsideOf is 255 - 9 - 16 - 1 - 4 = 225.
constexpr std::size_t TemporaryDigits = 16;
// The longest name a file system takes, less the prefix, the digits, the dot and the suffix (".old"
// and ".new" are as long).
constexpr std::size_t LongestAsideOf =
    255 - (sizeof TemporaryPrefix - 1) - TemporaryDigits - 1 - (sizeof AsideSuffix - 1);

// ".cadrelo-" + 16 fresh hexadecimal digits.
std::string FreshTag() {
    // One generator per thread, so no lock is needed.
    thread_local std::mt19937_64 random{std::random_device{}()};
    char tag[40];
    std::snprintf(tag, sizeof tag, "%s%016llx", TemporaryPrefix,
                  static_cast<unsigned long long>(random()));
    return tag;
}

} // namespace

std::string TemporaryNameBeside(const std::string& path) {
    return FolderOf(path) + FreshTag() + TemporarySuffix;
}

namespace {

// ".cadrelo-" + 16 fresh digits + "." + the name of `path` + `suffix`, in the folder of `path`;
// without the name where it is too long.
std::string SayingWhereBeside(const std::string& path, const char* suffix) {
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    return folder + FreshTag() + (name.size() <= LongestAsideOf ? "." + name : "") + suffix;
}

} // namespace

std::string AsideNameBeside(const std::string& path) {
    return SayingWhereBeside(path, AsideSuffix);
}

std::string WholeNameBeside(const std::string& path) {
    return SayingWhereBeside(path, WholeSuffix);
}

std::string LeftOverPatternBeside(const std::string& path) {
    return FolderOf(path) + TemporaryPrefix + "*";
}

TLeftOverName ParseLeftOverName(const char* name) {
    const std::string_view text = name;
    const std::size_t prefix = sizeof TemporaryPrefix - 1;
    if (!text.starts_with(TemporaryPrefix) || text.size() < prefix + TemporaryDigits)
        return {};
    for (std::size_t i = prefix; i < prefix + TemporaryDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return {};
    const std::string_view rest = text.substr(prefix + TemporaryDigits);
    if (rest == TemporarySuffix)
        return {TLeftOverName::Temporary, {}};
    if (rest == AsideSuffix)
        return {TLeftOverName::Aside, {}};
    // A whole file that does not say where it belongs is only a temporary one.
    if (rest == WholeSuffix)
        return {TLeftOverName::Temporary, {}};
    // "." + the name it belongs at + ".old" or ".new"
    const std::size_t suffix = sizeof AsideSuffix - 1;
    const bool aside = rest.ends_with(AsideSuffix);
    if (rest.size() > 1 + suffix && rest[0] == '.' && (aside || rest.ends_with(WholeSuffix))) {
        const std::string_view of = rest.substr(1, rest.size() - 1 - suffix);
        if (of != "." && of != ".." && of.find_first_of("/\\") == std::string_view::npos)
            return {aside ? TLeftOverName::Aside : TLeftOverName::Whole, std::string(of)};
    }
    return {};
}

void NewFileStep(const char* step, const std::string& path) {
    if (newfileseams::OnStep != nullptr)
        newfileseams::OnStep(step, path);
}

} // namespace cadrelo
