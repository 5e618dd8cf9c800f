// The key in use is the one the administrator chose, or the run does not happen: settings files
// and key files that are unreadable or not understood stop the run with a message that names them;
// the shipped default key is said when used; files that others may read are warned about; the same
// characters give the same key wherever they are written; the program leaves no core file.

#include "generator/KeySetting.h"
#include "generator/KeyText.h"
#include "generator/Staging.h"
#include "platform/Secrets.h"
#include "tests/ChildProcess.h"
#include "tests/OpenSslDes.h"
#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <regex>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace cadrelo {

namespace {

namespace fs = std::filesystem;
using testsupport::RunInChild;
using testsupport::TEnvVar;
using testsupport::TTempDir;
using testsupport::Utf16Be;
using testsupport::Utf16Le;

const std::string Tpl = "ph1Realm1Active=1\n";
const std::string List = "0004F2A1B2C1,Anna,u,r,pw1\n";
const std::string Output = "0004F2A1B2C1.dat";

// The phone's file encrypted under `key` by OpenSSL, for comparing with what a run wrote.
std::string PhoneFile(const std::string& key) {
    std::string text = "ph1Realm1Active=1\r\nph1Realm1DisplayName=Anna\r\nph1Realm1UserName=u\r\n"
                       "ph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=pw1\r\n";
    PadStagedText(text);
    return OpenSslEncryptFormat(KeyFromText(key), text);
}

// How the settings file is broken beyond its bytes, or reached: through a link, one to nothing,
// or a folder that is a link to nothing.
enum class TSettingsFault { None, Unreadable, Folder, Link, DanglingLink, DanglingFolder };

struct TTrustCase {
    const char* Name;
    std::optional<std::string> Setting;     // the settings file's bytes
    std::optional<std::string> KeyFile;     // the bytes of key.txt, given with --key-file
    std::optional<std::string> Environment; // CADRELO_KEY
    int Status;
    std::string Err; // standard error; SETTINGS stands for the settings file's path
    std::optional<std::string>
        Key; // the key bytes the phone's file is encrypted under; none: no file
    TSettingsFault Fault = TSettingsFault::None;
};

std::ostream& operator<<(std::ostream& os, const TTrustCase& c) {
    return os << c.Name;
}

const std::string Only = ": the file holds only DefaultKey=KEY, MacCase=lower or MacCase=upper, "
                         "comments starting with # and blank lines\n";
const std::string Mueller = "M\xFCller#1"; // the window's Latin-1 codes for "Müller#1"

// Settings and key files, each with the one outcome it may have. Every key file and settings file
// is private, so that no permission warning mixes in.
const TTrustCase TrustCases[] = {
    {"SettingsUnreadable", "DefaultKey=Abcde123\n", std::nullopt, std::nullopt, 2,
     "cadrelo-cli: Cannot read settings file SETTINGS: Permission denied\n", std::nullopt,
     TSettingsFault::Unreadable},
    {"SettingsAreAFolder", std::nullopt, std::nullopt, std::nullopt, 2,
     "cadrelo-cli: Cannot read settings file SETTINGS: Is a directory\n", std::nullopt,
     TSettingsFault::Folder},
    // A link to nothing is a doubt about the key, never "no settings file".
    {"SettingsADanglingLink", std::nullopt, std::nullopt, std::nullopt, 2,
     "cadrelo-cli: Cannot read settings file SETTINGS: it is a link that leads to no file\n",
     std::nullopt, TSettingsFault::DanglingLink},
    {"SettingsFolderADanglingLink", std::nullopt, std::nullopt, std::nullopt, 2,
     "cadrelo-cli: Cannot read settings file SETTINGS: it is a link that leads to no file\n",
     std::nullopt, TSettingsFault::DanglingFolder},
    {"SettingsThroughALink", "DefaultKey=Abcde123\n", std::nullopt, std::nullopt, 0, "", "Abcde123",
     TSettingsFault::Link},
    {"SettingsBeyond64KiB", std::string(70000, '#') + "\nDefaultKey=Abcde123\n", std::nullopt,
     std::nullopt, 2,
     "cadrelo-cli: Settings file SETTINGS is larger than 64 KiB: it is no settings file of this "
     "tool\n",
     std::nullopt},
    // A key may end in a blank; more often it is a slip, so it is said.
    {"SettingEndsInABlank", "DefaultKey=Abcde12 \n", std::nullopt, std::nullopt, 0,
     "cadrelo-cli: warning: the default key in SETTINGS ends in a blank or a tab, which is part of "
     "the key; remove it if it is not meant\n",
     "Abcde12 "},
    {"SettingEndsInATab", "DefaultKey=Abcde1\t\n", std::nullopt, std::nullopt, 0,
     "cadrelo-cli: warning: the default key in SETTINGS ends in a blank or a tab, which is part of "
     "the key; remove it if it is not meant\n",
     "Abcde1\t"},
    {"KeyFileLineBeyond64KiB", std::nullopt, std::string(70000, 'k') + "\n", std::nullopt, 2,
     "cadrelo-cli: Key file key.txt does not hold a key: its first line is longer than 64 KiB\n",
     std::nullopt},
    {"SettingsWithByteOrderMark",
     "\xEF\xBB\xBF"
     "DefaultKey=Abcde123\r\n",
     std::nullopt, std::nullopt, 0, "", "Abcde123"},
    {"BlanksAroundTheEqualsSign", "# the phones' key\n \tDefaultKey \t=  Abcde123\n\n",
     std::nullopt, std::nullopt, 0, "", "Abcde123"},
    {"UnknownSetting", "# keys\n\nDefaultKey=Abcde123\nColour=blue\n", std::nullopt, std::nullopt,
     2, "cadrelo-cli: Settings file SETTINGS, line 4: unknown setting" + Only, std::nullopt},
    {"KeyWithoutName", "Abcde123\n", std::nullopt, std::nullopt, 2,
     "cadrelo-cli: Settings file SETTINGS, line 1: not a setting" + Only, std::nullopt},
    {"NameInAnotherCase", "defaultkey=Abcde123\n", std::nullopt, std::nullopt, 2,
     "cadrelo-cli: Settings file SETTINGS, line 1: the setting is written DefaultKey, in exactly "
     "this letter case\n",
     std::nullopt},
    {"KeySetTwice", "DefaultKey=Abcde123\nDefaultKey=Other123\n", std::nullopt, std::nullopt, 2,
     "cadrelo-cli: Settings file SETTINGS, line 2: DefaultKey is set a second time (first on line "
     "1)\n",
     std::nullopt},
    {"SettingsInUtf16", Utf16Le("DefaultKey=Abcde123\r\n"), std::nullopt, std::nullopt, 2,
     "cadrelo-cli: Settings file SETTINGS is UTF-16 text, please save it as UTF-8\n", std::nullopt},
    {"EmptyKeySetting", "DefaultKey=  \n", std::nullopt, std::nullopt, 2,
     "cadrelo-cli: The default key setting in SETTINGS is empty\n", std::nullopt},
    {"SettingBeyondLatin1",
     "DefaultKey=Key\xE2\x82\xAC"
     "2024\n",
     std::nullopt, std::nullopt, 2,
     "cadrelo-cli: The key in settings file SETTINGS, line 1, holds a character beyond Latin-1, "
     "which a phone's key cannot hold: please choose another key\n",
     std::nullopt},
    {"KeyFileWithByteOrderMark", "DefaultKey=Other123\n",
     "\xEF\xBB\xBF"
     "Abcde123\r\n",
     std::nullopt, 0, "", "Abcde123"},
    {"KeyFileInUtf16", std::nullopt, Utf16Le("Abcde123\r\n"), std::nullopt, 2,
     "cadrelo-cli: Key file key.txt is UTF-16 text, please save it as UTF-8\n", std::nullopt},
    {"KeyFileInUtf16BigEndian", std::nullopt, Utf16Be("Abcde123\n"), std::nullopt, 2,
     "cadrelo-cli: Key file key.txt is UTF-16 text, please save it as UTF-8\n", std::nullopt},
    {"EmptyKeyFile", "DefaultKey=Other123\n", "", std::nullopt, 2,
     "cadrelo-cli: Key file key.txt holds no key on its first line\n", std::nullopt},
    // The same characters give the same key wherever they are written: the window's Latin-1 codes.
    {"Utf8KeyFile", std::nullopt, "M\xC3\xBCller#1\n", std::nullopt, 0, "", Mueller},
    {"Utf8Environment", std::nullopt, std::nullopt, "M\xC3\xBCller#1", 0, "", Mueller},
    {"Utf8Setting", "DefaultKey=M\xC3\xBCller#1\n", std::nullopt, std::nullopt, 0, "", Mueller},
    {"Latin1KeyFileAsItStands", std::nullopt, Mueller + "\n", std::nullopt, 0, "", Mueller},
    {"KeyFileBeyondLatin1", std::nullopt,
     "Key\xE2\x82\xAC"
     "2024\n",
     std::nullopt, 2,
     "cadrelo-cli: The key in key file key.txt holds a character beyond Latin-1, which a phone's "
     "key cannot hold: please choose another key\n",
     std::nullopt},
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string Pack(const TCliResult& r) {
    return std::to_string(r.Status) + "\n" + r.Err;
}

// A current folder holding a MAC list and a standard file, the settings file's folder under it,
// and no key from the environment.
class KeyTrustFolder : public testing::Test, protected TCliFolder {
protected:
    KeyTrustFolder() {
        Dir.Write("MACLIST.TXT", List);
        Dir.Write("Standardcfg.dat", Tpl);
    }
    const std::string Settings = Dir.Path("config/cadrelo/cadrelo.conf");
};

class KeyTrust : public KeyTrustFolder, public testing::WithParamInterface<TTrustCase> {};

TEST_P(KeyTrust, MessageStatusAndTheKeyOfTheFiles) {
    const TTrustCase& c = GetParam();
    TEnvVar environment{"CADRELO_KEY", c.Environment};
    if (c.Setting && c.Fault == TSettingsFault::Link) {
        Dir.WritePrivate("config/real.conf", *c.Setting);
        fs::create_directories(Dir.Path("config/cadrelo"));
        fs::create_symlink("../real.conf", Settings);
    } else if (c.Setting) {
        Dir.WritePrivate("config/cadrelo/cadrelo.conf", *c.Setting);
    }
    if (c.Fault == TSettingsFault::Folder)
        fs::create_directories(Settings);
    if (c.Fault == TSettingsFault::DanglingLink) {
        fs::create_directories(Dir.Path("config/cadrelo"));
        fs::create_symlink("moved.conf", Settings);
    }
    if (c.Fault == TSettingsFault::DanglingFolder) {
        fs::create_directories(Dir.Path("config"));
        fs::create_symlink("/nowhere/cadrelo", Dir.Path("config/cadrelo"));
    }
    std::vector<std::string> args{"generate", "--quiet"};
    if (c.KeyFile) {
        Dir.WritePrivate("key.txt", *c.KeyFile);
        args.insert(args.end(), {"--key-file", "key.txt"});
    }

    TCliResult r;
    if (c.Fault == TSettingsFault::Unreadable) {
        // Root reads any file: the run goes to an unprivileged child.
        fs::permissions(Dir.Root(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        fs::permissions(Settings, fs::perms::none);
        const std::string packed =
            RunInChild({.Unprivileged = true}, [&] { return Pack(RunCliWith(args)); });
        r.Status = std::stoi(packed);
        r.Err = packed.substr(packed.find('\n') + 1);
        fs::permissions(Settings, fs::perms::owner_read | fs::perms::owner_write);
    } else {
        r = RunCliWith(args);
    }

    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Err, Replace(c.Err, "SETTINGS", Settings));
    for (const char* key : {"Abcde123", "Other123", "ller#1"})
        EXPECT_EQ((r.Out + r.Err).find(key), std::string::npos) << key;
    EXPECT_EQ(Dir.Exists(Output), c.Key.has_value());
    if (c.Key && Dir.Exists(Output)) {
        EXPECT_EQ(Dir.Read(Output), PhoneFile(*c.Key));
    }
    // Never a file under the shipped key.
    for (const auto& [name, bytes] : Dir.Contents())
        EXPECT_NE(bytes, PhoneFile("Marsh507")) << name;
}

INSTANTIATE_TEST_SUITE_P(Files, KeyTrust, testing::ValuesIn(TrustCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// With no settings file, or one that does not set the key, the shipped default key is used and
// standard error says so, once; a run without encryption uses no key and says nothing.
TEST_F(KeyTrustFolder, ShippedDefaultKeyIsSaidOnceWhenUsed) {
    for (const std::optional<std::string>& setting :
         {std::optional<std::string>(), std::optional<std::string>("# no key here yet\n")}) {
        fs::remove(Settings);
        fs::remove(Dir.Path(Output));
        if (setting)
            Dir.WritePrivate("config/cadrelo/cadrelo.conf", *setting);
        TCliResult r = RunCliWith({"generate", "--quiet"});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, ShippedKeyNotice(Settings));
        EXPECT_EQ(Dir.Read(Output), PhoneFile("Marsh507"));

        fs::remove(Dir.Path(Output));
        r = RunCliWith({"generate", "--quiet", "--plain"});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
    }
}

// Without HOME and XDG_CONFIG_HOME (or with relative ones), the settings come from the home folder
// of the user database, never from the current folder.
TEST(KeyTrustSettingsFile, HomeFromTheUserDatabase) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string expected = std::string(user->pw_dir) + "/.config/cadrelo/cadrelo.conf";
    for (const std::optional<std::string>& relative :
         {std::optional<std::string>(), std::optional<std::string>(".")}) {
        TEnvVar config{"XDG_CONFIG_HOME", relative};
        TEnvVar home{"HOME", relative};
        EXPECT_EQ(SettingsFilePath(), expected);
    }
}

// A settings file or key file that others may read or write is named in a warning with the command
// that makes it private; the run still happens.
TEST_F(KeyTrustFolder, OpenToOthersWarnsAndRuns) {
    Dir.Write("config/cadrelo/cadrelo.conf", "DefaultKey=Abcde123\n");
    Dir.Write("my keys.txt", "Other123\n");
    const struct {
        fs::perms Mode;
        std::vector<std::string> Args;
        std::string Named;
        std::string Command;
        std::string Key;
    } cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
         {},
         Settings,
         "chmod 600 " + Settings,
         "Abcde123"},
        {fs::perms::owner_read | fs::perms::group_write,
         {},
         Settings,
         "chmod 600 " + Settings,
         "Abcde123"},
        {fs::perms::owner_read | fs::perms::group_read,
         {"--key-file", "my keys.txt"},
         "my keys.txt",
         "chmod 600 'my keys.txt'",
         "Other123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Named);
        const std::string file = c.Args.empty() ? Settings : Dir.Path(c.Named);
        fs::permissions(file, c.Mode);
        fs::remove(Dir.Path(Output));
        std::vector<std::string> args{"generate", "--quiet"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "cadrelo-cli: warning: " + c.Named +
                             " holds a key and other users may read or write it; to keep it yours "
                             "alone: " +
                             c.Command + "\n");
        EXPECT_EQ(Dir.Read(Output), PhoneFile(c.Key));
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// The platform's switch turns off both ways a core file could be written.
TEST(KeyTrustCoreDumps, TurnedOffByThePlatformSwitch) {
    const std::string seen = RunInChild({}, [] {
        DisableCoreDumps();
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        return std::to_string(::prctl(PR_GET_DUMPABLE)) + " " + std::to_string(core.rlim_cur) +
               " " + std::to_string(core.rlim_max);
    });
    EXPECT_EQ(seen, "0 0 0");
}

// The real program turns them off at start-up: its own limits, read as a MAC list, show no core
// file size.
TEST(KeyTrustCoreDumps, OffInTheCommandLineProgram) {
    TTempDir dir;
    dir.Write("Standardcfg.dat", Tpl);
    const std::string command = "cd '" + dir.Root().string() +
                                "' && '" CADRELO_CLI_PATH
                                "' generate --plain --maclist /proc/self/limits";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    ::pclose(pipe);
    EXPECT_TRUE(std::regex_search(out, std::regex("Max core file size +0 +0 ")));
}

} // namespace

} // namespace cadrelo
