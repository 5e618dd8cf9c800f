#include "platform/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace cadrelo {

namespace {

// The value of an environment variable when it is an absolute path.
const char* AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

// The home folder of this process's user in the user database, or empty.
std::string HomeFromUserDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

} // namespace

std::string UserConfigFolder() {
    if (const char* config = AbsoluteFromEnvironment("XDG_CONFIG_HOME"))
        return config;
    if (const char* home = AbsoluteFromEnvironment("HOME"))
        return std::string(home) + "/.config";
    const std::string home = HomeFromUserDatabase();
    return home.empty() ? std::string() : home + "/.config";
}

} // namespace cadrelo
