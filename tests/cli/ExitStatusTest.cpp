// The program's exit status and where its message goes, for each command and each kind of failure,
// run as a process of its own with real standard streams.

#include "platform/Version.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
    // Where standard input comes from instead of `Input`: "closed", or a shell command whose
    // output is piped in (which may never end: the command must stop reading on its own).
    std::string Feed = {};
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
    // The log keeps the window's words; standard error names the file and says why, once.
    {"GenerateMissingList", "generate --plain --maclist none.txt", "", 2, TStream::Err,
     "cadrelo-cli: Cannot open file none.txt: No such file or directory\n"},
    {"GenerateMissingTemplate", "generate --plain --template none.dat", "", 2, TStream::Err,
     "cadrelo-cli: Cannot open file none.dat: No such file or directory\n"},
    // Standard input closed, or endless where one line is wanted.
    {"GenerateListFromAClosedInput", "generate --plain --maclist -", "", 2, TStream::Err,
     "cadrelo-cli: Cannot read standard input: Bad file descriptor\n", false, "closed"},
    {"GenerateKeyFromAClosedInput", "generate --quiet --key-file -", "", 2, TStream::Err,
     "cadrelo-cli: Cannot read the key from standard input: Bad file descriptor\n", false,
     "closed"},
    {"GenerateKeyFromAnEndlessInput", "generate --quiet --key-file -", "", 0, TStream::None, "",
     false, "yes Secret12"},
    {"CheckAClosedInput", "check --maclist -", "", 2, TStream::Err,
     "cadrelo-cli: Cannot read standard input: Bad file descriptor\n", false, "closed"},
    {"EncryptAClosedInput", "encrypt - out.bin", "", 2, TStream::Err,
     "cadrelo-cli: Cannot read standard input: Bad file descriptor\n", false, "closed"},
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
    // A command that reads an endless input to its end is stopped after a minute, and fails.
    const std::string input = c.Feed.empty() ? " <input " : c.Feed == "closed" ? " <&- " : " ";
    const std::string command = "cd '" + Dir.Root().string() + "' && " +
                                (c.Feed.empty() || c.Feed == "closed" ? "" : c.Feed + " | ") +
                                "CADRELO_KEY=Abcde123 timeout 60 '" + CADRELO_CLI_PATH + "' " +
                                c.Args + input + (c.OutIsFull ? ">/dev/full" : ">out") + " 2>err";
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

// A reader of standard output that has gone (a pipe into head) ends nothing: the run writes all
// its files, then says on standard error that standard output cannot be written, status 2.
TEST_F(ExitStatus, StandardOutputWhoseReaderHasGone) {
    std::string list;
    for (int i = 0; i < 3000; ++i)
        list += "bad line " + std::to_string(i) + "\n";
    list += "0004F2A1B2C1,a,b,c,d\n";
    Dir.Write("MACLIST.TXT", list);
    Dir.Write("Standardcfg.dat", "ph1Realm1Active=1\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const std::string command = "cd '" + Dir.Root().string() + "' && timeout 60 '" +
                                CADRELO_CLI_PATH + "' generate --plain >&" +
                                std::to_string(ends[1]) + " 2>err";
    const int raw = std::system(command.c_str());
    ::close(ends[1]);
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(Dir.Read("err"), "1 written, 0 existing, 3000 rejected, 0 comments\n"
                               "cadrelo-cli: Cannot write to standard output: Broken pipe\n");
    EXPECT_EQ(Dir.Read("0004F2A1B2C1.dat").substr(0, 17), "ph1Realm1Active=1");
}

// plan, export and check whose standard output fails (a full disk, a reader that has gone) stop
// there and say why, status 2, with no summary as if they had finished.
TEST_F(ExitStatus, CommandsStopWhereStandardOutputFailsAndSayWhy) {
    std::string list, phones;
    for (int i = 0; i < 3000; ++i) {
        list += "bad line " + std::to_string(i) + "\n";
        char mac[13];
        std::snprintf(mac, sizeof mac, "0004F2%06X", i);
        phones += std::string(mac) + ",Phone " + std::to_string(i) + ",u,r,p\n";
    }
    Dir.Write("MACLIST.TXT", list);
    Dir.Write("phones.txt", phones);
    Dir.Write("Standardcfg.dat", "ph1Realm1Active=1\n");
    ASSERT_EQ(
        std::system(("cd '" + Dir.Root().string() + "' && mkdir phones && '" + CADRELO_CLI_PATH +
                     "' generate --plain --quiet --maclist phones.txt --output-dir phones")
                        .c_str()),
        0);
    const char* const commands[] = {"check",
                                    "plan --plain",
                                    "plan --plain --maclist phones.txt",
                                    "export --plain --output-dir phones",
                                    "export --plain --output-dir phones --format xlsx",
                                    "export --plain --output-dir phones --format ods"};
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const struct {
        std::string To;
        std::string Reason;
    } outputs[] = {{">/dev/full", "No space left on device"},
                   {">&" + std::to_string(ends[1]), "Broken pipe"}};
    for (const char* args : commands)
        for (const auto& output : outputs) {
            SCOPED_TRACE(std::string(args) + " " + output.To);
            const std::string command = "cd '" + Dir.Root().string() + "' && timeout 60 '" +
                                        CADRELO_CLI_PATH + "' " + args + " " + output.To + " 2>err";
            const int raw = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(raw)) << command;
            EXPECT_EQ(WEXITSTATUS(raw), 2);
            EXPECT_EQ(Dir.Read("err"),
                      "cadrelo-cli: Cannot write to standard output: " + output.Reason + "\n");
        }
    ::close(ends[1]);
}

INSTANTIATE_TEST_SUITE_P(Commands, ExitStatus, testing::ValuesIn(ExitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo
