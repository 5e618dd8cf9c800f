// The program's exit status and where its message goes, for each command and each kind of failure,
// run as a process of its own with real standard streams.

#include "platform/Version.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/wait.h>

namespace cadrelo {

using testsupport::TTempDir;

namespace {

enum class TStream { None, Out, Err };

struct TExitCase {
    const char* Name;
    std::string Args;  // as the shell reads them
    std::string Input; // standard input
    int Status;
    TStream Says; // where `Message` appears
    std::string Message;
    bool OutIsFull = false; // standard output is /dev/full
};

std::ostream& operator<<(std::ostream& os, const TExitCase& c) {
    return os << c.Name;
}

const std::string Usage = "Run with --help for more information.";
const std::string FullOutput = "cadrelo-cli: Cannot write to standard output: No space left";

const TExitCase ExitCases[] = {
    {"Version", "--version", "", 0, TStream::Out, std::string("cadrelo ") + VersionText + "\n"},
    {"UnknownOption", "generate --bogus", "", 2, TStream::Err, Usage},
    {"StandardInputTwice", "generate --maclist - --key-file -", "", 2, TStream::Err,
     "Standard input (-) can be given for only one input of a command"},
    {"EncryptStandardInputTwice", "encrypt - out.bin --key-file -", "", 2, TStream::Err,
     "Standard input (-) can be given for only one input of a command"},

    {"GenerateWrote", "generate --plain", "", 0, TStream::Err,
     "2 written, 0 existing, 0 rejected, 0 comments\n"},
    {"GenerateRejected", "generate --plain --maclist bad.txt", "", 1, TStream::Out,
     "Line parse error on line:1 >>> bad"},
    {"GenerateListFromStandardInput", "generate --plain --maclist -", "0004F2A1B2C3,a,b,c,d\n", 0,
     TStream::Err, "1 written, 0 existing, 0 rejected, 0 comments\n"},
    {"GenerateKeyFromStandardInput", "generate --quiet --key-file -", "Secret12\n", 0,
     TStream::None, ""},
    {"GenerateEmptyKeyFromStandardInput", "generate --key-file -", "\n", 2, TStream::Err,
     "cadrelo-cli: Standard input holds no key on its first line\n"},
    {"GenerateMissingList", "generate --plain --maclist none.txt", "", 2, TStream::Err,
     "cadrelo-cli: MAC list file cannot be opened, please check it !!!"},
    {"GenerateMissingTemplate", "generate --plain --template none.dat", "", 2, TStream::Err,
     "cadrelo-cli: Standard configuration file does not exist, please check it !!!"},
    {"GenerateMissingOutputFolder", "generate --plain --output-dir none", "", 2, TStream::Err,
     "cadrelo-cli: Output folder none: No such file or directory\n"},
    {"GenerateIntoAFull", "generate --plain", "", 2, TStream::Err, FullOutput, true},

    {"CheckClean", "check", "", 0, TStream::Out, "2 records, 0 comments, 0 errors\n"},
    {"CheckErrors", "check --maclist bad.txt", "", 1, TStream::Out,
     "0 records, 0 comments, 1 error"},
    {"CheckMissingList", "check --maclist none.txt", "", 2, TStream::Err,
     "cadrelo-cli: MAC list file cannot be opened, please check it !!!"},
    {"CheckIntoAFull", "check", "", 2, TStream::Err, FullOutput, true},

    {"EncryptStandardInput", "encrypt - out.bin", "hello", 0, TStream::None, ""},
    {"EncryptMissingInput", "encrypt none.txt out.bin", "", 2, TStream::Err,
     "cadrelo-cli: Cannot open file none.txt"},
    {"DecryptDamaged", "decrypt MACLIST.TXT out.txt", "", 2, TStream::Err,
     "cadrelo-cli: Invalid file format"},
    {"EncryptIntoAFull", "encrypt - -", "hello", 2, TStream::Err, FullOutput, true},
};

class ExitStatus : public testing::TestWithParam<TExitCase> {
protected:
    TTempDir Dir;
};

TEST_P(ExitStatus, StatusAndTheStreamOfTheMessage) {
    const TExitCase& c = GetParam();
    Dir.Write("MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n0004F2A1B2C2,a,b,c,d\n");
    Dir.Write("bad.txt", "bad\n");
    Dir.Write("Standardcfg.dat", "ph1Realm1Active=1\n");
    Dir.Write("input", c.Input);
    const std::string command = "cd '" + Dir.Root().string() + "' && CADRELO_KEY=Abcde123 '" +
                                CADRELO_CLI_PATH + "' " + c.Args + " <input " +
                                (c.OutIsFull ? ">/dev/full" : ">out") + " 2>err";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    EXPECT_EQ(WEXITSTATUS(raw), c.Status);
    const std::string out = c.OutIsFull ? "" : Dir.Read("out");
    const std::string err = Dir.Read("err");
    switch (c.Says) {
    case TStream::None:
        EXPECT_EQ(err, "");
        break;
    case TStream::Out:
        EXPECT_NE(out.find(c.Message), std::string::npos) << out;
        break;
    case TStream::Err:
        EXPECT_NE(err.find(c.Message), std::string::npos) << err;
        break;
    }
    // A failure says why on standard error, on a line of the program's own.
    if (c.Status == 2) {
        EXPECT_TRUE(err.starts_with("cadrelo-cli: ") ||
                    err.find("\ncadrelo-cli: ") != std::string::npos)
            << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, ExitStatus, testing::ValuesIn(ExitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo
