#include "generator/KeySetting.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <cstdlib>

namespace cadrelo {

namespace {

// The value the tool ships with: the key the phones hold until an administrator changes it.
const char ShippedDefaultKey[] = "Marsh507";

const std::string KeyEntry = "DefaultKey=";

} // namespace

std::string SettingsFilePath() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/cadrelo/cadrelo.conf";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/cadrelo/cadrelo.conf";
    return "cadrelo.conf";
}

// The settings file holds lines of the form name=value; "#" starts a comment line.
std::string DefaultKeyText() {
    std::string text;
    try {
        text = ReadTextFile(SettingsFilePath());
    } catch (const EFileError&) {
        return ShippedDefaultKey;
    }
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string line = text.substr(from, end - from);
        if (line.compare(0, KeyEntry.size(), KeyEntry) == 0)
            return line.substr(KeyEntry.size());
        from = end + 1;
    }
    return ShippedDefaultKey;
}

} // namespace cadrelo
