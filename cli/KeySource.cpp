#include "cli/KeySource.h"

#include "generator/KeySetting.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstdlib>

namespace cadrelo {

std::string ResolveKeyText(const std::string& keyFile) {
    if (!keyFile.empty()) {
        std::string text;
        if (!ReadTextFile(keyFile, text))
            throw Exception("Cannot read key file " + keyFile, SystemReason(errno));
        std::string key = text.substr(0, text.find('\n'));
        if (key.empty())
            throw Exception("Key file " + keyFile + " holds no key on its first line");
        return key;
    }
    if (const char* env = std::getenv("CADRELO_KEY")) {
        if (*env == '\0')
            throw Exception("CADRELO_KEY is set but empty");
        return env;
    }
    std::string key = DefaultKeyText();
    if (key.empty())
        throw Exception("The default key setting in " + SettingsFilePath() + " is empty");
    return key;
}

} // namespace cadrelo
