#include "platform/host/NewFileNames.h"

#include "platform/NewFile.h"
#include "platform/Paths.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>

namespace cadrelo {

namespace newfileseams {
bool NoUnnamedFiles = false;
bool NoFlush = false;
bool NoExchange = false;
bool NoDataOnlyFlush = false;
std::size_t DeviceFlushes = 0;
void (*OnStep)(const char* step, const std::string& path) = nullptr;
} // namespace newfileseams

namespace {

constexpr char TemporaryPrefix[] = ".cadrelo-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr std::size_t TemporaryDigits = 16;

} // namespace

std::string TemporaryNameBeside(const std::string& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char tag[40];
    std::snprintf(tag, sizeof tag, "%s%016llx%s", TemporaryPrefix,
                  static_cast<unsigned long long>(random()), TemporarySuffix);
    return FolderOf(path) + tag;
}

std::string TemporaryNamePatternBeside(const std::string& path) {
    return FolderOf(path) + TemporaryPrefix + "*" + TemporarySuffix;
}

bool IsTemporaryName(const char* name) {
    const std::size_t prefix = sizeof TemporaryPrefix - 1;
    const std::size_t suffix = sizeof TemporarySuffix - 1;
    if (std::strlen(name) != prefix + TemporaryDigits + suffix ||
        std::strncmp(name, TemporaryPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + TemporaryDigits, TemporarySuffix) != 0)
        return false;
    for (std::size_t i = prefix; i < prefix + TemporaryDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

void NewFileStep(const char* step, const std::string& path) {
    if (newfileseams::OnStep != nullptr)
        newfileseams::OnStep(step, path);
}

} // namespace cadrelo
