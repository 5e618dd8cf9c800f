#include "generator/KeySetting.h"

#include "generator/Blanks.h"
#include "generator/KeyText.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/TextFile.h"
#include "platform/UserFolders.h"

#include <cctype>
#include <cerrno>
#include <string_view>

namespace cadrelo {

namespace {

// The value the tool ships with: the key the phones hold until an administrator changes it.
const char ShippedDefaultKey[] = "Marsh507";

const std::string_view KeyName = "DefaultKey";
const std::string_view MacCaseName = "MacCase";

// What a line may hold, for the messages of a line that holds none of it.
const std::string FileHolds = "the file holds only DefaultKey=KEY, MacCase=lower or "
                              "MacCase=upper, comments starting with # and blank lines";

// In bytes, and inclusive: a file of exactly 65536 passes, one of 65537 is refused.
constexpr std::size_t LargestSettingsFile = 64 * 1024;

// Setting bit 0x20 folds ASCII letters: 'D' (0x44) and 'd' (0x64) both give 0x64. Some other
// pairs, '@' and '`' for one, match too, which cannot matter against a name made of letters only.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

std::string AtLine(const std::string& path, std::size_t n) {
    return "Settings file " + path + ", line " + std::to_string(n) + ": ";
}

// Goes through the lines of `text` (the file's text, past a byte order mark), raising for a line
// that is neither blank, a comment nor a setting; calls `take(n, value)` for each line n that sets
// `name`, its value past the blanks after "=".
template <class TTake>
void ForEachSetting(std::string_view text, const std::string& path, std::string_view name,
                    TTake take) {
    std::size_t n = 0;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t lf = text.find('\n', from);
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        ++n;
        std::size_t start = 0;
        while (start < line.size() && IsBlankOrTab(line[start]))
            ++start;
        if (start == line.size() || line[start] == '#')
            continue;
        const std::size_t equals = line.find('=');
        // Never the line itself in a message: it may be a key written without its name.
        if (equals == std::string_view::npos)
            throw Exception(AtLine(path, n) + "not a setting: " + FileHolds);
        const std::string_view written = TrimBlanks(line.substr(0, equals));
        if (written != KeyName && written != MacCaseName) {
            for (std::string_view known : {KeyName, MacCaseName})
                if (SameIgnoringCase(written, known))
                    throw Exception(AtLine(path, n) + "the setting is written " +
                                    std::string(known) + ", in exactly this letter case");
            throw Exception(AtLine(path, n) + "unknown setting: " + FileHolds);
        }
        if (written != name)
            continue;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && IsBlankOrTab(value.front()))
            value.remove_prefix(1);
        take(n, value);
    }
}

// Raises when `name` was set before, on line `first` (0: it was not), now on line `n`.
void RequireFirstTime(std::string_view name, std::size_t first, const std::string& path,
                      std::size_t n) {
    if (first != 0)
        throw Exception(AtLine(path, n) + std::string(name) +
                        " is set a second time (first on line " + std::to_string(first) + ")");
}

// Reads the key setting in `text` (the file's text, past a byte order mark) into `setting`.
void ParseKeySetting(std::string_view text, const std::string& path, TKeySetting& setting) {
    std::size_t keyLine = 0;
    ForEachSetting(text, path, KeyName, [&](std::size_t n, std::string_view value) {
        RequireFirstTime(KeyName, keyLine, path, n);
        keyLine = n;
        RequireKey(value, "The default key setting in " + path + " is empty");
        setting.Key = KeyCodesFromText(std::string(value), "settings file " + path + ", line " +
                                                               std::to_string(n) + ",");
        setting.Shipped = false;
    });
}

// The MacCase setting in `text`, as ParseKeySetting reads the key.
TMacCase ParseMacCaseSetting(std::string_view text, const std::string& path) {
    TMacCase macCase = TMacCase::AsWritten;
    std::size_t caseLine = 0;
    ForEachSetting(text, path, MacCaseName, [&](std::size_t n, std::string_view value) {
        RequireFirstTime(MacCaseName, caseLine, path, n);
        caseLine = n;
        value = TrimBlanks(value);
        if (value.empty())
            throw Exception(AtLine(path, n) + "MacCase is empty: it is " + MacCaseLower + " or " +
                            MacCaseUpper);
        if (!MacCaseNamed(value, macCase))
            throw Exception(AtLine(path, n) + "MacCase is " + MacCaseLower + " or " + MacCaseUpper +
                            ", in small letters, not \"" + std::string(value) + "\"");
    });
    return macCase;
}

// True when something stands at `name` (a link) but what it leads to cannot be found.
bool LeadsNowhere(const std::string& name) {
    // A name where nothing stands fails the first test, so a plainly missing file gives false.
    return FileStatus(name, TLinks::Keep).Exists() && !FileStatus(name).Id;
}

// A file name as a shell command takes it: quoted unless it is plain.
std::string ShellWord(const std::string& path) {
    // An empty path counts as not plain and becomes '', which a shell still sees as a word.
    bool plain = !path.empty();
    for (char c : path)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) ||
                          std::string_view("/._-+,:@%").find(c) != std::string_view::npos);
    if (plain)
        return path;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string SettingsFilePath() {
    const std::string folder = UserConfigFolder();
    return folder.empty() ? std::string() : JoinPath(JoinPath(folder, "cadrelo"), "cadrelo.conf");
}

namespace {

// Reads the settings file `path` into `text`, past a byte order mark; false when there is none.
// Raises when it is there but cannot be read (a link to nothing too), is larger than 64 KiB, or is
// UTF-16 text.
bool ReadSettingsFile(const std::string& path, std::string& text) {
    if (path.empty())
        return false;
    try {
        TTextReader reader;
        reader.Open(path);
        // Far beyond any settings file: something else stands at the name, and is not read.
        if (reader.Size() > LargestSettingsFile)
            throw Exception("Settings file " + path +
                            " is larger than 64 KiB: it is no settings file of this tool");
        std::string line;
        TWipeGuard wipeLine(line);
        while (reader.ReadLine(line, LargestSettingsFile))
            text += line;
        if (text.size() > LargestSettingsFile)
            throw Exception("Settings file " + path +
                            " is larger than 64 KiB: it is no settings file of this tool");
    } catch (const EFileError& e) {
        // Not there at all: the normal case. Anything else may hide the administrator's key, a
        // link to nothing too (a file moved, a mount missing).
        std::string folder = FolderOf(path);
        folder.pop_back();
        const bool absent = e.Code() == std::errc::no_such_file_or_directory ||
                            e.Code() == std::errc::not_a_directory;
        if (absent && (LeadsNowhere(path) || LeadsNowhere(folder)))
            throw Exception("Cannot read settings file " + path +
                            ": it is a link that leads to no file");
        if (absent)
            return false;
        throw Exception("Cannot read settings file " + path + ": " +
                        (e.Reason().empty() ? e.Message() : e.Reason()));
    }
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        throw Exception("Settings file " + path + " is UTF-16 text, please save it as UTF-8");
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    return true;
}

} // namespace

TKeySetting ReadKeySetting() {
    TKeySetting setting;
    setting.Key = ShippedDefaultKey;
    setting.Shipped = true;
    const std::string path = SettingsFilePath();
    std::string text;
    TWipeGuard wipeText(text);
    if (!ReadSettingsFile(path, text))
        return setting;
    setting.OpenToOthers = FileOpenToOthers(path);
    ParseKeySetting(text, path, setting);
    return setting;
}

TMacCase ReadMacCaseSetting() {
    const std::string path = SettingsFilePath();
    std::string text;
    TWipeGuard wipeText(text);
    if (!ReadSettingsFile(path, text))
        return TMacCase::AsWritten;
    return ParseMacCaseSetting(text, path);
}

std::string OpenToOthersWarning(const std::string& path) {
    return path +
           " holds a key and other users may read or write it; to keep it yours alone: "
           "chmod 600 " +
           ShellWord(path);
}

} // namespace cadrelo
