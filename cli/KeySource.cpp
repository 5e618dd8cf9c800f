#include "cli/KeySource.h"

#include "generator/KeySetting.h"
#include "generator/KeyText.h"
#include "platform/Environment.h"
#include "platform/Exception.h"
#include "platform/Secrets.h"
#include "platform/TextFile.h"

#include <cstdlib>
#include <istream>
#include <iterator>
#include <ostream>

namespace cadrelo {

namespace {

// The text of the key file as text mode reads it; "-" is standard input.
std::string ReadKeyFile(const std::string& keyFile, std::istream* standardInput) {
    if (keyFile == "-") {
        std::string bytes;
        TWipeGuard wipeBytes(bytes);
        if (standardInput)
            bytes.assign(std::istreambuf_iterator<char>(*standardInput),
                         std::istreambuf_iterator<char>());
        if (!standardInput || standardInput->bad())
            throw Exception("Cannot read the key from standard input");
        TTextReader reader;
        reader.OpenBytes(bytes, "standard input");
        std::string text, line;
        TWipeGuard wipeLine(line);
        while (reader.ReadLine(line))
            text += line;
        return text;
    }
    try {
        return ReadTextFile(keyFile);
    } catch (const EFileError& e) {
        // An open error carries the system's words apart; a read error within its message.
        throw Exception("Cannot read key file " + keyFile,
                        e.Reason().empty() ? e.Message() : e.Reason());
    }
}

std::string KeyFromFile(const std::string& keyFile, std::ostream& notices,
                        std::istream* standardInput) {
    std::string text;
    TWipeGuard wipeText(text);
    text = ReadKeyFile(keyFile, standardInput);
    const std::string source = keyFile == "-" ? "Standard input" : "Key file " + keyFile;
    // A UTF-16 key would be read as its bytes, NULs and all: never the key that was meant.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        throw Exception(source + " is UTF-16 text, please save it as UTF-8");
    // Editors may start a UTF-8 file with a byte order mark; it is not part of the key.
    const std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::string key = text.substr(start, text.find('\n', start) - start);
    TWipeGuard wipeKey(key);
    if (key.empty())
        throw Exception(source + " holds no key on its first line");
    if (keyFile != "-" && FileOpenToOthers(keyFile))
        notices << "cadrelo-cli: warning: " << OpenToOthersWarning(keyFile) << '\n';
    return KeyCodesFromText(key, keyFile == "-" ? "standard input" : "key file " + keyFile);
}

} // namespace

std::string ResolveKeyText(const std::string& keyFile, std::ostream& notices,
                           std::istream* standardInput) {
    if (!keyFile.empty())
        return KeyFromFile(keyFile, notices, standardInput);
    if (std::optional<std::string> env = EnvironmentVariable("CADRELO_KEY")) {
        TWipeGuard wipeEnv(*env);
        if (env->empty())
            throw Exception("CADRELO_KEY is set but empty");
        return KeyCodesFromText(*env, "CADRELO_KEY");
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
