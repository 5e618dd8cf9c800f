#include "cli/KeySource.h"

#include "generator/KeySetting.h"
#include "platform/Exception.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace cadrelo {

using testsupport::ExpectRaise;
using testsupport::TEnvVar;
using testsupport::TTempDir;

namespace {

// For the three sources, nullopt means absent and an empty string means present but empty. The
// difference matters: without a key file the next source is asked, while the empty one in
// KeyFileEmpty is an error even though CADRELO_KEY is set.
struct TKeyCase {
    const char* Name;
    std::optional<std::string> KeyFile;     // the bytes of the file named by --key-file
    std::optional<std::string> Environment; // CADRELO_KEY
    std::optional<std::string> Setting;     // the settings file
    std::optional<std::string> Key;         // none: an exception
    bool MissingKeyFile = false;            // --key-file names a file that is not there
};

std::ostream& operator<<(std::ostream& os, const TKeyCase& c) {
    return os << c.Name;
}

std::string Settings(const std::string& key) {
    return "# keys\nDefaultKey=" + key + "\n";
}

// The first source that is given wins: the key file, then CADRELO_KEY, then the setting, then the
// shipped default.
const TKeyCase KeyCases[] = {
    {"KeyFileFirstLine", "FileKey1\nsecond\n", "EnvKey12", Settings("SetKey12"), "FileKey1"},
    {"KeyFileCrLf", "FileKey1\r\nsecond\r\n", std::nullopt, std::nullopt, "FileKey1"},
    {"KeyFileWithoutLineEnd", "FileKey1", std::nullopt, std::nullopt, "FileKey1"},
    {"Environment", std::nullopt, "EnvKey12", Settings("SetKey12"), "EnvKey12"},
    {"Setting", std::nullopt, std::nullopt, Settings("SetKey12"), "SetKey12"},
    {"SettingWithCrLf", std::nullopt, std::nullopt, "DefaultKey=SetKey12\r\n", "SetKey12"},
    {"SettingWithoutKey", std::nullopt, std::nullopt, "# nothing set here\n\n", "Marsh507"},
    {"NoSettingFile", std::nullopt, std::nullopt, std::nullopt, "Marsh507"},
    // Failures; their messages must not show any key that is around.
    {"KeyFileMissing", std::nullopt, "EnvKey12", Settings("SetKey12"), std::nullopt, true},
    {"KeyFileEmptyFirstLine", "\nFileKey1\n", "EnvKey12", Settings("SetKey12"), std::nullopt},
    {"KeyFileEmpty", "", "EnvKey12", Settings("SetKey12"), std::nullopt},
#ifdef _WIN32
    // Windows cannot hold an empty variable: setting one removes it, and the setting is next.
    {"EnvironmentEmpty", std::nullopt, "", Settings("SetKey12"), "SetKey12"},
#else
    {"EnvironmentEmpty", std::nullopt, "", Settings("SetKey12"), std::nullopt},
#endif
    {"SettingEmpty", std::nullopt, std::nullopt, "DefaultKey=\nDefaultKey=SetKey12\n",
     std::nullopt},
};

class KeySource : public testing::TestWithParam<TKeyCase> {};

TEST_P(KeySource, FirstSourceWinsAndMessagesHideKeys) {
    const TKeyCase& c = GetParam();
    TTempDir dir;
    // Points the settings lookup into the temporary folder, so that the tester's own settings file
    // cannot decide a row.
    TEnvVar config{testsupport::ConfigFolderVariable, dir.Path("config")};
    TEnvVar env{"CADRELO_KEY", c.Environment};
    if (c.Setting)
        dir.Write("config/cadrelo/cadrelo.conf", *c.Setting);
    if (c.KeyFile)
        dir.Write("key.txt", *c.KeyFile);
    // An empty path means no --key-file. For KeyFileMissing the path is passed although nothing
    // was written there.
    const std::string keyFile = c.KeyFile || c.MissingKeyFile ? dir.Path("key.txt") : "";

    std::ostringstream notices;
    if (c.Key) {
        EXPECT_EQ(ResolveKeyText(keyFile, notices), *c.Key);
        return;
    }
    if (const auto raised = ExpectRaise<Exception>([&] { ResolveKeyText(keyFile, notices); })) {
        const std::string text = raised->Describe();
        EXPECT_FALSE(raised->Message().empty());
        // Every failing row is searched for all three keys. In KeyFileEmptyFirstLine, for example,
        // each of them is present in some source.
        for (const char* key : {"FileKey1", "EnvKey12", "SetKey12"})
            EXPECT_EQ(text.find(key), std::string::npos) << text;
    }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, KeySource, testing::ValuesIn(KeyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo
