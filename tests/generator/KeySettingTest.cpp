// Where the settings file of the default key is, on each host; and the MacCase setting beside the
// key, each setting's own faults said by its own reader.

#include "generator/KeySetting.h"

#include "platform/Exception.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cadrelo {

using testsupport::ExpectRaise;
using testsupport::TEnvVar;
using testsupport::TTempDir;

namespace {

TEST(KeySetting, FileUnderTheConfigFolder) {
#ifdef _WIN32
    TEnvVar appData{"APPDATA", "C:\\Users\\ana\\AppData\\Roaming"};
    EXPECT_EQ(SettingsFilePath(), "C:\\Users\\ana\\AppData\\Roaming\\cadrelo\\cadrelo.conf");
#else
    {
        TEnvVar config{"XDG_CONFIG_HOME", "/tmp/xdg"};
        EXPECT_EQ(SettingsFilePath(), "/tmp/xdg/cadrelo/cadrelo.conf");
    }
    TEnvVar config{"XDG_CONFIG_HOME", std::nullopt};
    TEnvVar home{"HOME", "/tmp/home"};
    EXPECT_EQ(SettingsFilePath(), "/tmp/home/.config/cadrelo/cadrelo.conf");
#endif
}

// The settings file's bytes, and the MacCase they set or the fault said ("FILE" for the file).
struct TMacCaseSetting {
    const char* Name;
    std::optional<std::string> Settings; // none: no settings file
    TMacCase Case;
    std::string Fault = {};
};

const std::string FileHolds = ": unknown setting: the file holds only DefaultKey=KEY, "
                              "MacCase=lower or MacCase=upper, comments starting with # and blank "
                              "lines";

const TMacCaseSetting MacCaseSettings[] = {
    {"NoFile", std::nullopt, TMacCase::AsWritten},
    {"NotSet", "DefaultKey=Abcde123\n", TMacCase::AsWritten},
    {"Lower", "MacCase=lower\n", TMacCase::Lower},
    {"UpperAmongBlanks", "# the phones' case\n \tMacCase \t= upper \t\r\n\n", TMacCase::Upper},
    // The key's fault is the key's reader's to say.
    {"BesideAnEmptyKey", "DefaultKey=\nMacCase=upper\n", TMacCase::Upper},
    {"InCapitals", "MacCase=Lower\n", TMacCase::AsWritten,
     "Settings file FILE, line 1: MacCase is lower or upper, in small letters, not \"Lower\""},
    {"Sideways", "DefaultKey=Abcde123\nMacCase=sideways\n", TMacCase::AsWritten,
     "Settings file FILE, line 2: MacCase is lower or upper, in small letters, not \"sideways\""},
    {"Empty", "MacCase= \n", TMacCase::AsWritten,
     "Settings file FILE, line 1: MacCase is empty: it is lower or upper"},
    {"Twice", "MacCase=lower\nMacCase=lower\n", TMacCase::AsWritten,
     "Settings file FILE, line 2: MacCase is set a second time (first on line 1)"},
    {"NameInAnotherCase", "maccase=lower\n", TMacCase::AsWritten,
     "Settings file FILE, line 1: the setting is written MacCase, in exactly this letter case"},
    {"UnknownSetting", "MacCase=lower\nMac_Case=upper\n", TMacCase::AsWritten,
     "Settings file FILE, line 2" + FileHolds},
};

class KeySettingMacCase : public testing::TestWithParam<TMacCaseSetting> {};

TEST_P(KeySettingMacCase, ReadsTheCaseOrSaysTheFileAndLine) {
    const TMacCaseSetting& c = GetParam();
    TTempDir dir;
    TEnvVar config{testsupport::ConfigFolderVariable, dir.Path("config")};
    if (c.Settings)
        dir.WritePrivate("config/cadrelo/cadrelo.conf", *c.Settings);
    if (c.Fault.empty()) {
        EXPECT_EQ(ReadMacCaseSetting(), c.Case);
        return;
    }
    std::string fault = c.Fault;
    fault.replace(fault.find("FILE"), 4, SettingsFilePath());
    ExpectRaise<Exception>([] { ReadMacCaseSetting(); }, fault);
}

INSTANTIATE_TEST_SUITE_P(Files, KeySettingMacCase, testing::ValuesIn(MacCaseSettings),
                         [](const auto& info) { return std::string(info.param.Name); });

// MacCase's value is the MacCase reader's to say: the key beside it is read as ever.
TEST(KeySetting, BesideABadMacCase) {
    TTempDir dir;
    TEnvVar config{testsupport::ConfigFolderVariable, dir.Path("config")};
    dir.WritePrivate("config/cadrelo/cadrelo.conf", "MacCase=sideways\nDefaultKey=Abcde123\n");
    EXPECT_EQ(ReadKeySetting().Key, "Abcde123");
}

} // namespace

} // namespace cadrelo
