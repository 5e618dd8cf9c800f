#include "cli/KeySource.h"

#include "cipher/RunKey.h"
#include "cli/CliCommon.h"
#include "generator/KeySetting.h"
#include "generator/KeyText.h"
#include "platform/Environment.h"
#include "platform/Exception.h"
#include "platform/Secrets.h"
#include "platform/TextFile.h"

#include <cstdlib>
#include <istream>
#include <ostream>

namespace cadrelo {

namespace {

// A key is 8 characters: a first line longer than this is no key file, and is not read on.
constexpr std::size_t LongestKeyLine = 64 * 1024;

// The first line of the key file as text mode reads it, without its line end and past a UTF-8
// byte order mark; "-" is standard input, of which nothing after that line is read.
std::string FirstKeyLine(const std::string& keyFile, std::istream* standardInput,
                         const std::string& source) {
    TTextReader reader;
    std::string line;
    TWipeGuard wipeLine(line);
    try {
        if (keyFile != StandardStream)
            reader.Open(keyFile);
        else if (standardInput)
            reader.OpenStream(*standardInput, "standard input");
        else
            throw Exception("Cannot read the key from standard input");
        // A UTF-16 key would be read as its bytes, NULs and all: never the key that was meant.
        if (reader.StartsWithUtf16Bom())
            throw Exception(source + " is UTF-16 text, please save it as UTF-8");
        // Editors may start a UTF-8 file with a byte order mark; it is not part of the key.
        reader.SkipUtf8Bom();
        reader.ReadLine(line, LongestKeyLine);
    } catch (const EFileError& e) {
        // An open error carries the system's words apart; a read error within its message.
        const std::string reason = e.Reason().empty() ? e.Message() : e.Reason();
        if (keyFile == StandardStream)
            throw Exception("Cannot read the key from standard input", reason);
        throw Exception("Cannot read key file " + keyFile, reason);
    }
    if (line.size() > LongestKeyLine)
        throw Exception(source + " does not hold a key: its first line is longer than 64 KiB");
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return std::string(line); // a copy: `line` itself is wiped on the way out
}

std::string KeyFromFile(const std::string& keyFile, std::ostream& notices,
                        std::istream* standardInput) {
    const std::string source = keyFile == "-" ? "Standard input" : "Key file " + keyFile;
    std::string key;
    TWipeGuard wipeKey(key);
    key = FirstKeyLine(keyFile, standardInput, source);
    RequireKey(key, source + " holds no key on its first line");
    if (keyFile != "-" && FileOpenToOthers(keyFile))
        notices << "cadrelo-cli: warning: " << OpenToOthersWarning(keyFile) << '\n';
    return KeyCodesFromText(key, keyFile == "-" ? "standard input" : "key file " + keyFile);
}

} // namespace

std::optional<std::string> GivenKeyText(const std::string& keyFile, std::ostream& notices,
                                        std::istream* standardInput) {
    if (!keyFile.empty())
        return KeyFromFile(keyFile, notices, standardInput);
    if (std::optional<std::string> env = EnvironmentVariable("CADRELO_KEY")) {
        TWipeGuard wipeEnv(*env);
        RequireKey(*env, "CADRELO_KEY is set but empty");
        return KeyCodesFromText(*env, "CADRELO_KEY");
    }
    return std::nullopt;
}

std::string ResolveKeyText(const std::string& keyFile, std::ostream& notices,
                           std::istream* standardInput) {
    if (std::optional<std::string> given = GivenKeyText(keyFile, notices, standardInput)) {
        TWipeGuard wipeGiven(*given);
        return std::string(*given); // a copy: `given` itself is wiped on the way out
    }
    TKeySetting setting = ReadKeySetting();
    TWipeGuard wipeKey(setting.Key);
    const std::string path = SettingsFilePath();
    if (setting.OpenToOthers)
        notices << "cadrelo-cli: warning: " << OpenToOthersWarning(path) << '\n';
    // Blanks at the end of the line are part of the key, as a key may end in one; more often
    // they are a slip, which would give the phones a key nobody meant.
    if (!setting.Shipped && !setting.Key.empty() &&
        (setting.Key.back() == ' ' || setting.Key.back() == '\t'))
        notices << "cadrelo-cli: warning: the default key in " << path
                << " ends in a blank or a tab, which is part of the key; remove it if it is not "
                   "meant\n";
    if (setting.Shipped)
        notices << "cadrelo-cli: the shipped default key is in use; to use your own, set "
                   "DefaultKey=KEY in "
                << (path.empty() ? std::string("the settings file") : path)
                << ", or give --key-file or CADRELO_KEY\n";
    return setting.Key;
}

} // namespace cadrelo
