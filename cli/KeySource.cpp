#include "cli/KeySource.h"

#include "generator/KeySetting.h"
#include "generator/KeyText.h"
#include "platform/Exception.h"
#include "platform/Secrets.h"
#include "platform/TextFile.h"

#include <cstdlib>
#include <ostream>

namespace cadrelo {

namespace {

std::string KeyFromFile(const std::string& keyFile, std::ostream& notices) {
    std::string text;
    TWipeGuard wipeText(text);
    try {
        text = ReadTextFile(keyFile);
    } catch (const EFileError& e) {
        // An open error carries the system's words apart; a read error within its message.
        throw Exception("Cannot read key file " + keyFile,
                        e.Reason().empty() ? e.Message() : e.Reason());
    }
    // A UTF-16 key would be read as its bytes, NULs and all: never the key that was meant.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        throw Exception("Key file " + keyFile + " is UTF-16 text, please save it as UTF-8");
    // Editors may start a UTF-8 file with a byte order mark; it is not part of the key.
    const std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::string key = text.substr(start, text.find('\n', start) - start);
    TWipeGuard wipeKey(key);
    if (key.empty())
        throw Exception("Key file " + keyFile + " holds no key on its first line");
    if (FileOpenToOthers(keyFile))
        notices << "cadrelo-cli: warning: " << OpenToOthersWarning(keyFile) << '\n';
    return KeyCodesFromText(key, "key file " + keyFile);
}

} // namespace

std::string ResolveKeyText(const std::string& keyFile, std::ostream& notices) {
    if (!keyFile.empty())
        return KeyFromFile(keyFile, notices);
    if (const char* env = std::getenv("CADRELO_KEY")) {
        if (*env == '\0')
            throw Exception("CADRELO_KEY is set but empty");
        return KeyCodesFromText(env, "CADRELO_KEY");
    }
    TKeySetting setting = ReadKeySetting();
    TWipeGuard wipeKey(setting.Key);
    const std::string path = SettingsFilePath();
    if (setting.OpenToOthers)
        notices << "cadrelo-cli: warning: " << OpenToOthersWarning(path) << '\n';
    if (setting.Shipped)
        notices << "cadrelo-cli: the shipped default key is in use; to use your own, set "
                   "DefaultKey=KEY in "
                << (path.empty() ? std::string("the settings file") : path)
                << ", or give --key-file or CADRELO_KEY\n";
    return setting.Key;
}

} // namespace cadrelo
