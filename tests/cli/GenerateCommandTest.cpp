#include "generator/KeyText.h"
#include "generator/Staging.h"
#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cadrelo {

using testsupport::TCurrentDir;
using testsupport::TEnvVar;
using testsupport::TTempDir;

namespace {

using TFiles = std::map<std::string, std::string>;

const std::string Tpl = "[line1]\r\nph1Realm1Active=1\nend\n";

std::string Plain(const std::string& display, const std::string& pass) {
    return "[line1]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=" + display +
           "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=" + pass +
           "\r\nend\r\n";
}

// A temporary current directory, and no key from the environment or the user's own settings.
class CliFolder : public testing::Test {
protected:
    TTempDir Dir;
    TCurrentDir Inside{Dir.Root()};
    TEnvVar Config{"XDG_CONFIG_HOME", Dir.Path("config")};
    TEnvVar Key{"CADRELO_KEY", std::nullopt};

    void WriteAll(const TFiles& files) {
        for (const auto& [name, bytes] : files)
            Dir.Write(name, bytes);
    }
};

struct TGenerateCase {
    const char* Name;
    TFiles Inputs;
    std::vector<std::string> Args;
    int Status;
    std::string Out; // the run log, LF line ends
    TFiles Outputs;
    std::string Err = {};
};

std::ostream& operator<<(std::ostream& os, const TGenerateCase& c) {
    return os << c.Name;
}

const TFiles Lists = {
    {"MACLIST.TXT", "# c\r\n0004F2A1B2C1,Anna,u,r,p1\r\n0004F2A1B2C2,Bruno,u,r,p2\r\n"},
    {"Standardcfg.dat", Tpl}};

const TGenerateCase GenerateCases[] = {
    {"DefaultFiles",
     Lists,
     {"generate", "--plain"},
     0,
     "# Done ! \n",
     {{"0004F2A1B2C1.dat", Plain("Anna", "p1")}, {"0004F2A1B2C2.dat", Plain("Bruno", "p2")}}},

    {"CommentsOnly",
     {{"MACLIST.TXT", "# c\n$ d\n"}, {"Standardcfg.dat", Tpl}},
     {"generate", "--plain"},
     0,
     "# Done ! \n",
     {}},

    {"NamedFilesAndPrefix",
     {{"lists/phones.txt", "0004F2A1B2C1,Anna,u,r,p1\n"}, {"cfg/std.cfg", Tpl}},
     {"generate", "--maclist", "lists/phones.txt", "--template", "cfg/std.cfg", "--prefix", "p_",
      "--plain"},
     0,
     "# Done ! \n",
     {{"cfg/p_0004F2A1B2C1.dat", Plain("Anna", "p1")}}},

    // A detail that keeps the line's LF shows as an empty line after it.
    {"ReportedLines",
     {{"MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\nbad\n0004F2A1B2C1,Anna,u,r,p1\n"
                      "0004F2A1B2C2,a,b,c,\n"},
      {"Standardcfg.dat", Tpl}},
     {"generate", "--plain"},
     1,
     "Line parse error on line:2 >>> bad\n\n"
     "Line parse error on line:3 >>> New Configuration File exist, Maybe duplicate MAC address "
     "in the input file !!!\n"
     "Line parse error on line:4 >>> \n"
     "# Done ! \n",
     {{"0004F2A1B2C1.dat", Plain("Anna", "p1")}}},

    {"ExistingFileIsKept",
     {{"MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n"},
      {"Standardcfg.dat", Tpl},
      {"0004F2A1B2C1.dat", "mine"}},
     {"generate", "--plain"},
     1,
     "Line parse error on line:1 >>> New Configuration File exist, Maybe duplicate MAC address "
     "in the input file !!!\n# Done ! \n",
     {}},

    // An input that cannot be read: the log keeps the run's text, and standard error says it too.
    {"MissingTemplate",
     {{"MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n"}},
     {"generate", "--plain"},
     2,
     "Standard configuration file does not exist, please check it !!!\n# Done ! \n",
     {},
     "cadrelo-cli: Standard configuration file does not exist, please check it !!!\n"},

    {"MissingMacList",
     {{"Standardcfg.dat", Tpl}},
     {"generate", "--plain", "--maclist", "none.txt"},
     2,
     "MAC list file cannot be opened, please check it !!!\n# Done ! \n",
     {},
     "cadrelo-cli: MAC list file cannot be opened, please check it !!!\n"},
};

class GenerateCommand : public CliFolder, public testing::WithParamInterface<TGenerateCase> {};

TEST_P(GenerateCommand, LogOnStandardOutputAndTheFiles) {
    const TGenerateCase& c = GetParam();
    WriteAll(c.Inputs);
    const TFiles before = Dir.Contents();

    const TCliResult r = RunCliWith(c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
    TFiles expected = before;
    for (const auto& [name, bytes] : c.Outputs)
        expected[name] = bytes;
    EXPECT_EQ(Dir.Contents(), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, GenerateCommand, testing::ValuesIn(GenerateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TUsageCase {
    const char* Name;
    std::vector<std::string> Args;
};

std::ostream& operator<<(std::ostream& os, const TUsageCase& c) {
    return os << c.Name;
}

const TUsageCase UsageCases[] = {
    {"NoCommand", {}},
    {"UnknownCommand", {"frobnicate"}},
    {"UnknownOption", {"generate", "--plain", "--bogus"}},
    {"NoKeyOption", {"generate", "--key", "Secret12"}},
    {"StrayArgument", {"generate", "--plain", "extra"}},
    {"MissingValue", {"generate", "--plain", "--maclist"}},
    {"CheckHasNoPlain", {"check", "--plain"}},
    {"TwoCommands", {"check", "generate"}},
};

class GenerateUsage : public CliFolder, public testing::WithParamInterface<TUsageCase> {};

// A usage error runs nothing: status 2, a message that points to --help, no file touched.
TEST_P(GenerateUsage, ExitsTwoAndPointsToHelp) {
    WriteAll(Lists);
    const TFiles before = Dir.Contents();
    const TCliResult r = RunCliWith(GetParam().Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind("cadrelo-cli: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("--help"), std::string::npos) << r.Err;
    EXPECT_EQ(Dir.Contents(), before);
}

INSTANTIATE_TEST_SUITE_P(Args, GenerateUsage, testing::ValuesIn(UsageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CliFolder, HelpGoesToStandardOutput) {
    const struct {
        std::vector<std::string> Args;
        std::vector<std::string> Mentions;
    } cases[] = {
        {{"--help"}, {"generate", "check", "encrypt", "decrypt"}},
        {{"generate", "--help"},
         {"--maclist", "MACLIST.TXT", "--template", "Standardcfg.dat", "--plain", "--key-file",
          "--prefix"}},
        {{"check", "--help"}, {"--maclist", "MACLIST.TXT"}},
    };
    for (const auto& c : cases) {
        const TCliResult r = RunCliWith(c.Args);
        EXPECT_EQ(r.Status, 0) << c.Args.front();
        EXPECT_EQ(r.Err, "");
        for (const auto& word : c.Mentions)
            EXPECT_NE(r.Out.find(word), std::string::npos) << word;
    }
    EXPECT_TRUE(Dir.Contents().empty());
}

// A progress bar appears on a terminal only, and never mixes into the run log.
TEST_F(CliFolder, ProgressOnlyOnATerminal) {
    WriteAll(Lists);
    const TCliResult r = RunCliWith({"generate", "--plain", "--maclist", "MACLIST.TXT"}, true);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "# Done ! \n");
    EXPECT_NE(r.Err.find("100%"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("Done"), std::string::npos) << r.Err;
}

TEST_F(CliFolder, PrefixWithAFolderIsAUsageError) {
    WriteAll(Lists);
    const TFiles before = Dir.Contents();
    const TCliResult r = RunCliWith({"generate", "--plain", "--prefix", "sub/p"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind("cadrelo-cli: ", 0), 0u) << r.Err;
    EXPECT_EQ(Dir.Contents(), before);
}

// Without --plain the files are encrypted under the key of the first source given; no key ever
// reaches standard output, standard error or a file name.
TEST_F(CliFolder, EncryptedRunUsesTheKeySource) {
    const struct {
        const char* Name;
        std::optional<std::string> KeyFile;
        std::optional<std::string> Environment;
        std::string Key;
        std::string Err;
    } cases[] = {
        {"Setting", std::nullopt, std::nullopt, "Marsh507",
         ShippedKeyNotice(Dir.Path("config/cadrelo/cadrelo.conf"))},
        {"Environment", std::nullopt, "Secret12", "Secret12", ""},
        {"KeyFileFirstLine", "FileKey1xyz\r\nSecret12\n", "Secret12", "FileKey1", ""},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        TCurrentDir inside(dir.Root());
        dir.Write("MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n");
        dir.Write("Standardcfg.dat", Tpl);
        TEnvVar env{"CADRELO_KEY", c.Environment};
        std::vector<std::string> args{"generate"};
        if (c.KeyFile) {
            dir.WritePrivate("key.txt", *c.KeyFile);
            args.insert(args.end(), {"--key-file", "key.txt"});
        }
        const TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Status, 0) << c.Name;
        EXPECT_EQ(r.Out, "# Done ! \n") << c.Name;
        EXPECT_EQ(r.Err, c.Err) << c.Name;
        EXPECT_EQ(dir.Read("0004F2A1B2C1.dat"),
                  StageAndEncrypt(Plain("Anna", "p1"), KeyFromText(c.Key)))
            << c.Name;
        for (const auto& [name, bytes] : dir.Contents()) {
            EXPECT_EQ(name.find(c.Key), std::string::npos) << name;
            if (name != "key.txt") {
                EXPECT_EQ(bytes.find(c.Key), std::string::npos) << name;
            }
        }
    }
}

// A key source that fails abandons the run before any file is written; the message names the
// source, never a key.
TEST_F(CliFolder, FailingKeySourceIsReportedWithoutTheKey) {
    WriteAll(Lists);
    const TFiles before = Dir.Contents();
    TEnvVar env{"CADRELO_KEY", "Secret12"};
    for (const char* keyFile : {"missing.txt", "empty.txt"}) {
        Dir.Write("empty.txt", "\nSecret12\n");
        const TCliResult r = RunCliWith({"generate", "--key-file", keyFile});
        EXPECT_EQ(r.Status, 2) << keyFile;
        EXPECT_EQ(r.Out, "") << keyFile;
        EXPECT_EQ(r.Err.rfind("cadrelo-cli: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find(keyFile), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("Secret12"), std::string::npos) << r.Err;
    }
    TFiles expected = before;
    expected["empty.txt"] = "\nSecret12\n";
    EXPECT_EQ(Dir.Contents(), expected);
}

} // namespace

} // namespace cadrelo
