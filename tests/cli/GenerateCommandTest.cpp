/*
 * Drives the generate command the way a user would and checks what it leaves behind: the exit
 * status, the run log on standard output, the messages on standard error and the files in the
 * folder. The tests write their inputs into a temporary current folder, pass arguments to
 * RunCliWith and compare the result. Where a test guards against stray or altered files, it takes
 * a snapshot after the inputs are written and before the run, then lays the expected files over
 * it. Two tables feed the parameterized tests, one for runs and one for usage errors; the
 * remaining tests set up links, keys, workbooks or several runs by hand. The replace test differs
 * between Windows and other hosts.
 */
#include "generator/KeyText.h"
#include "generator/Staging.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "tests/TestSupport.h"
#include "tests/WorkbookFiles.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <vector>

namespace cadrelo {

using testsupport::TCurrentDir;
using testsupport::TEnvVar;
using testsupport::TTempDir;

namespace {

using TFiles = std::map<std::string, std::string>;

// The line ends are mixed on purpose of the comparison: the first line has CRLF and the others LF,
// while Plain() expects CRLF throughout. A match therefore also shows that lone LFs were converted
// and CRLF was not doubled.
const std::string Tpl = "[line1]\r\nph1Realm1Active=1\nend\n";

// Builds the expected unencrypted file for one phone: the phone's settings go right after the
// ph1Realm1Active line and before the rest of Tpl. The user and register names are fixed, so a
// list line matches only with u and r as its third and fourth fields.
std::string Plain(const std::string& display, const std::string& pass) {
    return "[line1]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=" + display +
           "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=" + pass +
           "\r\nend\r\n";
}

// A temporary current directory, and no key from the environment or the user's own settings.
class GenerateCommand : public testing::Test, protected TCliFolder {
protected:
    void WriteAll(const TFiles& files) {
        for (const auto& [name, bytes] : files)
            Dir.Write(name, bytes);
    }
};

// One run of the command. The current folder must end up as Inputs with Outputs laid over them, so
// a case lists in Outputs only what the run adds.
struct TGenerateCase {
    const char* Name;
    TFiles Inputs;
    std::vector<std::string> Args;
    // 0 when no phone line was refused, 1 when at least one was rejected or found its file
    // existing, 2 when an input file could not be opened.
    int Status;
    std::string Out; // the run log, LF line ends
    TFiles Outputs;
    std::string Err = {};
};

// GoogleTest uses this to print the parameter when a test fails; without it the struct would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const TGenerateCase& c) {
    return os << c.Name;
}

// One comment line and two phones, which is why a full run over it reports 2 written and 1
// comment.
const TFiles Lists = {
    {"MACLIST.TXT", "# c\r\n0004F2A1B2C1,Anna,u,r,p1\r\n0004F2A1B2C2,Bruno,u,r,p2\r\n"},
    {"Standardcfg.dat", Tpl}};

const TGenerateCase GenerateCases[] = {
    {"DefaultFiles",
     Lists,
     {"generate", "--plain"},
     0,
     "# Done ! \n",
     {{"0004F2A1B2C1.dat", Plain("Anna", "p1")}, {"0004F2A1B2C2.dat", Plain("Bruno", "p2")}},
     "2 written, 0 existing, 0 rejected, 1 comment\n"},

    {"CommentsOnly",
     {{"MACLIST.TXT", "# c\n$ d\n"}, {"Standardcfg.dat", Tpl}},
     {"generate", "--plain"},
     0,
     "# Done ! \n",
     {},
     "0 written, 0 existing, 0 rejected, 2 comments\n"},

    {"NamedFilesAndPrefix",
     {{"lists/phones.txt", "0004F2A1B2C1,Anna,u,r,p1\n"}, {"cfg/std.cfg", Tpl}},
     {"generate", "--maclist", "lists/phones.txt", "--template", "cfg/std.cfg", "--prefix", "p_",
      "--plain"},
     0,
     "# Done ! \n",
     {{"cfg/p_0004F2A1B2C1.dat", Plain("Anna", "p1")}},
     "1 written, 0 existing, 0 rejected, 0 comments\n"},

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
     {{"0004F2A1B2C1.dat", Plain("Anna", "p1")}},
     "1 written, 1 existing, 2 rejected, 0 comments\n"},

    {"ExistingFileIsKept",
     {{"MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n"},
      {"Standardcfg.dat", Tpl},
      {"0004F2A1B2C1.dat", "mine"}},
     {"generate", "--plain"},
     1,
     "Line parse error on line:1 >>> New Configuration File exist, Maybe duplicate MAC address "
     "in the input file !!!\n# Done ! \n",
     {},
     "0 written, 1 existing, 0 rejected, 0 comments\n"},

    // An input that cannot be read: the log keeps the run's text; standard error names the file
    // and gives the system's reason, once.
    {"MissingTemplate",
     {{"MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n"}},
     {"generate", "--plain"},
     2,
     "Standard configuration file does not exist, please check it !!!\n# Done ! \n",
     {},
     "cadrelo-cli: Cannot open file Standardcfg.dat: No such file or directory\n"},

    {"MissingMacList",
     {{"Standardcfg.dat", Tpl}},
     {"generate", "--plain", "--maclist", "none.txt"},
     2,
     "MAC list file cannot be opened, please check it !!!\n# Done ! \n",
     {},
     "cadrelo-cli: Cannot open file none.txt: No such file or directory\n"},

    // A standard file that is there but cannot be read is not said to be missing on standard
    // error: the log keeps the window's words.
    {"TemplateIsAFolder",
     {{"MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n"}, {"tpl/x", ""}},
     {"generate", "--plain", "--template", "tpl"},
     2,
     "Standard configuration file does not exist, please check it !!!\n# Done ! \n",
     {},
     "cadrelo-cli: Cannot open file tpl: Is a directory\n"},
};

// GenerateCommand already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GenerateCommandRun : public GenerateCommand,
                           public testing::WithParamInterface<TGenerateCase> {};

TEST_P(GenerateCommandRun, LogOnStandardOutputAndTheFiles) {
    const TGenerateCase& c = GetParam();
    WriteAll(c.Inputs);
    // Taken after the inputs are written and before the run, so it holds exactly what the run
    // found.
    const TFiles before = Dir.Contents();

    const TCliResult r = RunCliWith(c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
    // Comparing the whole map, not just the new files, also catches a changed input, a leftover
    // temporary and an unexpected extra file. With empty Outputs, as in ExistingFileIsKept, the
    // folder must be unchanged.
    TFiles expected = before;
    for (const auto& [name, bytes] : c.Outputs)
        expected[name] = bytes;
    EXPECT_EQ(Dir.Contents(), expected);
}

// The case name becomes part of the test name, so each Name in the table must be unique and hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(Runs, GenerateCommandRun, testing::ValuesIn(GenerateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TUsageCase {
    const char* Name;
    std::vector<std::string> Args;
};

std::ostream& operator<<(std::ostream& os, const TUsageCase& c) {
    return os << c.Name;
}

// DefaultFiles shows that generate --plain succeeds on Lists, so in the rows that start with those
// two arguments, what follows them is the sole cause of the error. A new row should keep to one
// mistake for the same reason.
const TUsageCase UsageCases[] = {
    {"NoCommand", {}},
    {"UnknownCommand", {"frobnicate"}},
    {"UnknownOption", {"generate", "--plain", "--bogus"}},
    {"NoKeyOption", {"generate", "--key", "Secret12"}},
    {"StrayArgument", {"generate", "--plain", "extra"}},
    {"MissingValue", {"generate", "--plain", "--maclist"}},
    {"CheckHasNoPlain", {"check", "--plain"}},
    {"TwoCommands", {"check", "generate"}},
    {"EmptyOutputFolder", {"generate", "--plain", "--output-dir", ""}},
    {"PrefixWithAFolder", {"generate", "--plain", "--prefix", "sub/p"}},
    {"PrefixWithADrive", {"generate", "--plain", "--prefix", "C:"}},
    {"PrefixWithAColon", {"generate", "--plain", "--prefix", "site:"}},
    {"OtherKeysWithoutReplace", {"generate", "--plain", "--replace-other-keys"}},
};

class GenerateCommandUsage : public GenerateCommand,
                             public testing::WithParamInterface<TUsageCase> {};

// A usage error runs nothing: status 2, a message that points to --help, no file touched.
TEST_P(GenerateCommandUsage, ExitsTwoAndPointsToHelp) {
    // Valid inputs are in place so that a command which ran in spite of the error would write
    // phone files and fail the last comparison.
    WriteAll(Lists);
    const TFiles before = Dir.Contents();
    const TCliResult r = RunCliWith(GetParam().Args);
    EXPECT_EQ(r.Status, 2);
    // Not even the closing "# Done ! " line appears. That sets a usage error apart from an input
    // that cannot be opened, which also gives status 2 but still writes the log.
    EXPECT_EQ(r.Out, "");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the program's name.
    EXPECT_EQ(r.Err.rfind("cadrelo-cli: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("--help"), std::string::npos) << r.Err;
    EXPECT_EQ(Dir.Contents(), before);
}

INSTANTIATE_TEST_SUITE_P(Args, GenerateCommandUsage, testing::ValuesIn(UsageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A progress bar appears on a terminal only, and never mixes into the run log.
TEST_F(GenerateCommand, ProgressOnlyOnATerminal) {
    WriteAll(Lists);
    // The final true makes the run behave as if on a terminal.
    const TCliResult r = RunCliWith({"generate", "--plain", "--maclist", "MACLIST.TXT"}, true);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "# Done ! \n");
    EXPECT_NE(r.Err.find("100%"), std::string::npos) << r.Err;
    // The log's closing line must not turn up among the progress output.
    EXPECT_EQ(r.Err.find("Done"), std::string::npos) << r.Err;
}

TEST_F(GenerateCommand, PrefixWithAFolderIsAUsageError) {
    WriteAll(Lists);
    const TFiles before = Dir.Contents();
    const TCliResult r = RunCliWith({"generate", "--plain", "--prefix", "sub/p"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind("cadrelo-cli: ", 0), 0u) << r.Err;
    EXPECT_EQ(Dir.Contents(), before);
}

// The phones' files go to --output-dir, named as beside the standard file; --verbose names each.
TEST_F(GenerateCommand, OutputFolderAndVerbose) {
    WriteAll(Lists);
    // The folder has to exist first: generate does not create it, as the "none" case below shows.
    std::filesystem::create_directory(Dir.Path("tftp"));
    const TFiles before = Dir.Contents();

    const TCliResult r = RunCliWith({"generate", "--plain", "--output-dir", "tftp", "--verbose"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "# Done ! \n");
    // The folder given is joined to the names with the host's separator.
    const std::string tftp = std::string("tftp") + FolderSeparator();
    // The files are named in list order and the summary follows them.
    EXPECT_EQ(r.Err, "wrote " + tftp + "0004F2A1B2C1.dat\nwrote " + tftp +
                         "0004F2A1B2C2.dat\n2 written, 0 existing, 0 rejected, 1 comment\n");
    TFiles expected = before;
    // Dir.Contents() names files with a forward slash on every host, unlike the messages above,
    // which use the host's separator.
    expected["tftp/0004F2A1B2C1.dat"] = Plain("Anna", "p1");
    expected["tftp/0004F2A1B2C2.dat"] = Plain("Bruno", "p2");
    EXPECT_EQ(Dir.Contents(), expected);

    // A folder that is not there, or a file, is said once, and nothing is written.
    for (const char* folder : {"none", "MACLIST.TXT"}) {
        const TCliResult bad = RunCliWith({"generate", "--plain", "--output-dir", folder});
        EXPECT_EQ(bad.Status, 2) << folder;
        EXPECT_EQ(bad.Out, "") << folder;
        // Just the start is compared, because the reason after it depends on the case: one folder
        // is missing, the other name is a file.
        EXPECT_EQ(bad.Err.rfind(std::string("cadrelo-cli: Output folder ") + folder + ": ", 0), 0u)
            << bad.Err;
    }
    // The same map as before, so the files of the successful run must also have survived the two
    // failed ones.
    EXPECT_EQ(Dir.Contents(), expected);
}

#ifndef _WIN32 // links, pipes and permission bits are Linux's
// --replace renames the new file over a regular file, keeping its permissions; anything else at a
// phone's name (a link, a pipe, a folder) is reported and left as it was, and so is a MAC given
// twice, whose first file this run wrote.
TEST_F(GenerateCommand, ReplaceOnlyRegularFiles) {
    namespace fs = std::filesystem;
    Dir.Write("Standardcfg.dat", Tpl);
    Dir.Write("MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n0004F2A1B2C2,Bruno,u,r,p2\n"
                             "0004F2A1B2C3,Carl,u,r,p3\n0004F2A1B2C4,Dora,u,r,p4\n"
                             "0004F2A1B2C5,Emil,u,r,p5\n0004F2A1B2C5,Fred,u,r,p6\n");
    // The old password p0 differs from the list's p1, so the later read tells a replaced file from
    // a kept one.
    Dir.Write("0004F2A1B2C1.dat", Plain("Anna", "p0"));
    // Mode 0640 instead of the common 0644, so that a replacement created with default permissions
    // would normally show.
    fs::permissions(Dir.Path("0004F2A1B2C1.dat"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link's target counts as an entry of its own: with the two inputs and the five phone
    // names it makes the eight expected at the end.
    Dir.Write("target", "keep");
    fs::create_symlink("target", Dir.Path("0004F2A1B2C2.dat"));
    // Nobody holds the other end, so an ordinary blocking open of this pipe would hang the test.
    ASSERT_EQ(::mkfifo(Dir.Path("0004F2A1B2C3.dat").c_str(), 0600), 0);
    fs::create_directory(Dir.Path("0004F2A1B2C4.dat"));

    const TCliResult r = RunCliWith({"generate", "--plain", "--replace", "--verbose"});
    const std::string exists = " >>> New Configuration File exist, Maybe duplicate MAC address in "
                               "the input file !!!\n";
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "Line parse error on line:2" + exists + "Line parse error on line:3" + exists +
                         "Line parse error on line:4" + exists + "Line parse error on line:6" +
                         exists + "# Done ! \n");
    EXPECT_EQ(r.Err, "replaced 0004F2A1B2C1.dat\nwrote 0004F2A1B2C5.dat\n"
                     "2 written, 4 existing, 0 rejected, 0 comments\n");
    EXPECT_EQ(Dir.Read("0004F2A1B2C1.dat"), Plain("Anna", "p1"));
    EXPECT_EQ(fs::status(Dir.Path("0004F2A1B2C1.dat")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Together with the next check this rules out both ways to go wrong: renaming over the link,
    // and writing through it into the target.
    EXPECT_TRUE(fs::is_symlink(Dir.Path("0004F2A1B2C2.dat")));
    EXPECT_EQ(Dir.Read("target"), "keep");
    EXPECT_TRUE(fs::is_fifo(Dir.Path("0004F2A1B2C3.dat")));
    EXPECT_TRUE(fs::is_directory(Dir.Path("0004F2A1B2C4.dat")));
    EXPECT_EQ(Dir.Read("0004F2A1B2C5.dat"), Plain("Emil", "p5"));
    // Nothing else: no temporary left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Root()), fs::directory_iterator()), 8);
}
#else
// A read-only phone's file was made so on purpose: --replace names it with the reason and leaves
// it, and replaces the other phones' files.
TEST_F(GenerateCommand, ReplaceLeavesAReadOnlyFileAndReplacesTheOthers) {
    namespace fs = std::filesystem;
    Dir.Write("Standardcfg.dat", Tpl);
    Dir.Write("MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n0004F2A1B2C2,Bruno,u,r,p2\n");
    Dir.Write("0004F2A1B2C1.dat", Plain("Anna", "p0"));
    Dir.Write("0004F2A1B2C2.dat", Plain("Bruno", "p0"));
    const fs::perms writable =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Windows has no separate permission bits for this; removing the write permissions sets the
    // file's read-only attribute.
    fs::permissions(Dir.Path("0004F2A1B2C1.dat"), writable, fs::perm_options::remove);

    const TCliResult r = RunCliWith({"generate", "--plain", "--replace"});
    // Restored before any check, since Windows ordinarily refuses to delete a read-only file and
    // the temporary folder has to be cleared away.
    fs::permissions(Dir.Path("0004F2A1B2C1.dat"), writable, fs::perm_options::add);
    EXPECT_EQ(r.Out, "Line parse error on line:1 >>> Cannot create configuration file "
                     "0004F2A1B2C1.dat !!!\n# Done ! \n");
    // A read-only file counts as rejected, not existing, because it is a regular file that could
    // not be replaced. The second phone is still written, hence status 1 and not 2.
    EXPECT_EQ(r.Err, "cadrelo-cli: Cannot create file 0004F2A1B2C1.dat: the file is read-only\n"
                     "1 written, 0 existing, 1 rejected, 0 comments\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Dir.Read("0004F2A1B2C1.dat"), Plain("Anna", "p0"));
    EXPECT_EQ(Dir.Read("0004F2A1B2C2.dat"), Plain("Bruno", "p2"));
}
#endif

// Without --plain the files are encrypted under the key of the first source given; no key ever
// reaches standard output, standard error or a file name.
TEST_F(GenerateCommand, EncryptedRunUsesTheKeySource) {
    // The cases fix the order of precedence: a key file wins over CADRELO_KEY, which wins over the
    // setting. Key is the one that must have been used. In KeyFileFirstLine the first line has
    // eleven characters, of which the first eight form the key, and the second line is ignored.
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
        // A fresh folder for each case: in a shared one the second run would find the first run's
        // phone file, report it as existing and exit with 1.
        TTempDir dir;
        TCurrentDir inside(dir.Root());
        dir.Write("MACLIST.TXT", "0004F2A1B2C1,Anna,u,r,p1\n");
        dir.Write("Standardcfg.dat", Tpl);
        TEnvVar env{"CADRELO_KEY", c.Environment};
        std::vector<std::string> args{"generate", "--quiet"};
        if (c.KeyFile) {
            dir.WritePrivate("key.txt", *c.KeyFile);
            args.insert(args.end(), {"--key-file", "key.txt"});
        }
        const TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Status, 0) << c.Name;
        EXPECT_EQ(r.Out, "# Done ! \n") << c.Name;
        EXPECT_EQ(r.Err, c.Err) << c.Name;
        // The expected bytes are made with the case's key, so a match shows both which source was
        // used and that the plain text was right.
        EXPECT_EQ(dir.Read("0004F2A1B2C1.dat"),
                  StageAndEncrypt(Plain("Anna", "p1"), TRunKey(c.Key)))
            << c.Name;
        for (const auto& [name, bytes] : dir.Contents()) {
            EXPECT_EQ(name.find(c.Key), std::string::npos) << name;
            // The key file holds the key by design, so its contents are exempt, though its name is
            // still checked.
            if (name != "key.txt") {
                EXPECT_EQ(bytes.find(c.Key), std::string::npos) << name;
            }
        }
    }
}

// A key source that fails abandons the run before any file is written; the message names the
// source, never a key.
TEST_F(GenerateCommand, FailingKeySourceIsReportedWithoutTheKey) {
    WriteAll(Lists);
    const TFiles before = Dir.Contents();
    // A usable key waits in the environment, so status 2 proves that a failing --key-file does not
    // fall back to the next source.
    TEnvVar env{"CADRELO_KEY", "Secret12"};
    for (const char* keyFile : {"missing.txt", "empty.txt"}) {
        // The first line is empty and a usable key stands on the second, which must not be picked
        // up. The file is written in both rounds, so it belongs to the expected contents at the
        // end.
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

// A workbook gives the files a text list gives, byte for byte, and the same log: a row is the
// line of its number, whole numbers give their digits, empty rows at the end are left out.
TEST_F(GenerateCommand, WorkbookGivesTheFilesOfTheSameListAsText) {
    // All three runs need the same key, since their encrypted files are compared with each other.
    const std::string key = std::string(8, 'k');
    Dir.Write("Standardcfg.dat", Tpl);
    Dir.Write("list.csv", "# phones\n0004F2A1B2C1,Front desk,1001,1001,s3cret\n$ spare\n"
                          "0004F2A1B2C2,Lab,u,r,,D2,U2,R2,P2\nbad\n");
    // Builds a text cell at the given reference. The text goes into the XML unescaped, so it must
    // not contain characters such as & or <.
    const auto x = [](const std::string& ref, const std::string& text) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    // C2 and D2 are numbers, 1001 and 1001.0, and both must read as 1001. E4 is absent, so the
    // reader has to take columns from the references, or D2 would slide into the fifth field.
    Dir.Write("list.xlsx",
              testsupport::Xlsx("<row r=\"1\">" + x("A1", "# phones") + "</row><row r=\"2\">" +
                                x("A2", "0004F2A1B2C1") + x("B2", "Front desk") +
                                "<c r=\"C2\"><v>1001</v></c><c r=\"D2\"><v>1001.0</v></c>" +
                                x("E2", "s3cret") + "</row><row r=\"3\">" + x("A3", "$ spare") +
                                "</row><row r=\"4\">" + x("A4", "0004F2A1B2C2") + x("B4", "Lab") +
                                x("C4", "u") + x("D4", "r") + x("F4", "D2") + x("G4", "U2") +
                                x("H4", "R2") + x("I4", "P2") + "</row><row r=\"5\">" +
                                x("A5", "bad") + "</row>"));
    // Cells here carry no reference: their column follows from their order in the row.
    const auto o = [](const std::string& text) {
        return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
               "</text:p></table:table-cell>";
    };
    // One repeated cell stands for both 1001 columns, and the bare cell in the fourth row holds
    // the empty fifth field's place.
    Dir.Write("list.ods",
              testsupport::Ods(
                  "<table:table-row>" + o("# phones") + "</table:table-row><table:table-row>" +
                  o("0004F2A1B2C1") + o("Front desk") +
                  "<table:table-cell office:value-type=\"float\" office:value=\"1001\" "
                  "table:number-columns-repeated=\"2\"/>" +
                  o("s3cret") + "</table:table-row><table:table-row>" + o("$ spare") +
                  "</table:table-row><table:table-row>" + o("0004F2A1B2C2") + o("Lab") + o("u") +
                  o("r") + "<table:table-cell/>" + o("D2") + o("U2") + o("R2") + o("P2") +
                  "</table:table-row><table:table-row>" + o("bad") + "</table:table-row>"));

    std::map<std::string, TCliResult> runs;
    for (const std::string list : {"list.csv", "list.xlsx", "list.ods"}) {
        // Each list gets its own folder; sharing one would make the later runs report every phone
        // as existing.
        const std::string out = "out-" + list;
        std::filesystem::create_directory(Dir.Path(out));
        // The dash makes the command read the key from standard input, which is the last argument
        // here.
        runs[list] =
            RunCliWith({"generate", "--maclist", list, "--output-dir", out, "--key-file", "-"},
                       false, key + "\n");
        EXPECT_EQ(runs[list].Status, 1) << list;
    }
    EXPECT_EQ(runs["list.csv"].Out, "Line parse error on line:5 >>> bad\n\n# Done ! \n");
    EXPECT_EQ(runs["list.csv"].Err, "2 written, 0 existing, 1 rejected, 2 comments\n");
    const TFiles all = Dir.Contents();
    // Picks one folder's files and strips the folder from their names, so that the outputs of
    // different lists can be compared as maps.
    const auto folder = [&](const std::string& name) {
        TFiles files;
        for (const auto& [path, bytes] : all)
            if (path.starts_with(name + "/"))
                files[path.substr(name.size() + 1)] = bytes;
        return files;
    };
    // Checked first, because two empty folders would also compare equal.
    EXPECT_EQ(folder("out-list.csv").size(), 2u);
    for (const std::string list : {"list.xlsx", "list.ods"}) {
        // The text line keeps its LF in the log; the row has none.
        EXPECT_EQ(runs[list].Out, "Line parse error on line:5 >>> bad\n# Done ! \n") << list;
        // Equal summaries show that comments and rejected rows are counted as in the text list,
        // too.
        EXPECT_EQ(runs[list].Err, runs["list.csv"].Err) << list;
        EXPECT_EQ(folder("out-" + list), folder("out-list.csv")) << list;
    }
}

} // namespace

} // namespace cadrelo
