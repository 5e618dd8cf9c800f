// Where the settings file of the default key is, on each host.

#include "generator/KeySetting.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace cadrelo {

using testsupport::TEnvVar;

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

} // namespace

} // namespace cadrelo
