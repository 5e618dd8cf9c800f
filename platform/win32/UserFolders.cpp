#include "platform/UserFolders.h"

#include "platform/Environment.h"

#include <cstdlib>

namespace cadrelo {

namespace {

// A path that does not depend on the current folder: "C:\..." or "\\server\...".
bool IsAbsolute(const char* path) {
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool share = (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
    return drive || share;
}

} // namespace

// The roaming application data folder; the user database has no other answer that would do.
std::string UserConfigFolder() {
    const std::optional<std::string> appData = EnvironmentVariable("APPDATA");
    return appData && IsAbsolute(appData->c_str()) ? *appData : std::string();
}

} // namespace cadrelo
