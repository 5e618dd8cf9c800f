#include "KeySource.h"

#include "Exception.h"
#include "KeySetting.h"
#include "TextFile.h"

#include <cerrno>
#include <cstdlib>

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
