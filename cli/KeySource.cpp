#include "cli/KeySource.h"

#include "generator/KeySetting.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <cstdlib>

namespace cadrelo {

std::string ResolveKeyText(const std::string& keyFile) {
    if (!keyFile.empty()) {
        std::string text;
        try {
            text = ReadTextFile(keyFile);
        } catch (const EFileError& e) {
            // An open error carries the system's words apart; a read error within its message.
            throw Exception("Cannot read key file " + keyFile,
                            e.Reason().empty() ? e.Message() : e.Reason());
        }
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
