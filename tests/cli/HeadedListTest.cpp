// A list with a header row through every command: generate, plan, --replace, --prune, check,
// --mac-case and export, on real folders; and the lists a hostile or careless hand writes.

#include "tests/ChildProcess.h"
#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cadrelo {

namespace fs = std::filesystem;

namespace {

const std::string Own = "[phone]\nph1Realm1Active=1\nsysLanguage=English\nvolume=5\n";
const std::string Desk = "[desk]\nph1Realm1Active=1\nvolume=2\n";

// Three phones: a setting that replaces a line of the standard file, one that adds a line, a
// second standard file, a quoted comma and a MAC as on the label.
const std::string Header =
    "MAC,Display name 1,User name 1,Register name 1,Password 1,sysLanguage,Standard file,"
    "dspIdleText\n";
const std::string Anna = "00:04:F2:A1:B2:C1,\"Berg, Anna\",201,201,pw1,Deutsch,,\n";
const std::string Bob = "0004F2A1B2C2,Bob,202,202,pw2,,desk.dat,Desk 2\n";
const std::string Cid = "0004F2A1B2C3,Cid,203,203,pw3,,,\n";

// A deployment in a temporary current folder: the standard file, a second one beside it, a key
// file and a phones/ folder.
class HeadedListCommands : public testing::Test, protected TCliFolder {
protected:
    void SetUp() override {
        Dir.Write("Standardcfg.dat", Own);
        Dir.Write("desk.dat", Desk);
        Dir.WritePrivate("key", "Abcde123\n");
        fs::create_directory(Dir.Path("phones"));
    }

    // A command over phones/ with the list `list` as list.csv; `more` after the options.
    TCliResult Run(const std::string& command, const std::string& list,
                   std::vector<std::string> more = {}) {
        Dir.Write("list.csv", list);
        std::vector<std::string> args{command, "--maclist", "list.csv", "--output-dir", "phones"};
        if (std::find(more.begin(), more.end(), "--plain") == more.end())
            args.insert(args.end(), {"--key-file", "key"});
        args.insert(args.end(), more.begin(), more.end());
        return RunCliWith(args);
    }
};

// What a phone's file holds, as the run writes it (CR LF).
std::string Phone(const std::string& head, const std::string& name, const std::string& user,
                  const std::string& pass, const std::string& after) {
    std::string text = head + "\nph1Realm1Active=1\nph1Realm1DisplayName=" + name +
                       "\nph1Realm1UserName=" + user + "\nph1Realm1RegisterName=" + user +
                       "\nph1Realm1RegisterPass=" + pass + "\n" + after;
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// Each phone's file made from the standard file its row names, as its settings make it: a line
// of that standard file takes the setting's value, a key it lacks is added after the account
// lines. Encrypted, the same text; under --mac-case, the names in that case.
TEST_F(HeadedListCommands, GenerateMakesEachPhoneFromItsStandardFileAndSettings) {
    TCliResult r = Run("generate", Header + Anna + Bob + Cid, {"--plain"});
    EXPECT_EQ(r.Out, "# Done ! \n");
    EXPECT_EQ(r.Err, "3 written, 0 existing, 0 rejected, 1 comment\n");
    EXPECT_EQ(r.Status, 0);
    const std::map<std::string, std::string> plain{
        {"0004F2A1B2C1.dat",
         Phone("[phone]", "Berg, Anna", "201", "pw1", "sysLanguage=Deutsch\nvolume=5\n")},
        {"0004F2A1B2C2.dat",
         Phone("[desk]", "Bob", "202", "pw2", "dspIdleText=Desk 2\nvolume=2\n")},
        {"0004F2A1B2C3.dat",
         Phone("[phone]", "Cid", "203", "pw3", "sysLanguage=English\nvolume=5\n")},
    };
    EXPECT_EQ(Files("phones"), plain);

    fs::remove_all(Dir.Path("phones"));
    fs::create_directory(Dir.Path("phones"));
    ASSERT_EQ(Run("generate", Header + Anna + Bob + Cid, {"--quiet"}).Status, 0);
    // Encrypted, each decrypts to its plain text, and the blanks the block format pads with.
    for (const auto& [name, text] : plain) {
        SCOPED_TRACE(name);
        ASSERT_EQ(
            RunCliWith({"decrypt", "--key-file", "key", "phones/" + name, "plain.txt"}).Status, 0);
        const std::string decrypted = Dir.Read("plain.txt");
        EXPECT_EQ(decrypted.substr(0, text.size()), text);
        EXPECT_EQ(decrypted.find_first_not_of(" \r\n", text.size()), std::string::npos);
    }

    fs::remove_all(Dir.Path("phones"));
    fs::create_directory(Dir.Path("phones"));
    r = Run("generate", Header + "00:04:f2:A1:b2:c1,Ann,201,201,pw1,,,\n" + Bob,
            {"--plain", "--quiet", "--mac-case", "lower"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(Files("phones").size(), 2u);
    EXPECT_TRUE(Dir.Exists("phones/0004f2a1b2c1.dat"));
    EXPECT_TRUE(Dir.Exists("phones/0004f2a1b2c2.dat"));
}

// plan says a changed setting by its key and a changed standard file by its changed lines;
// --replace writes what plan says and leaves the rest, time stamps too.
TEST_F(HeadedListCommands, PlanAndReplaceFollowTheRowsSettingsAndStandardFiles) {
    ASSERT_EQ(Run("generate", Header + Anna + Bob + Cid, {"--quiet"}).Status, 0);
    for (const char* name :
         {"phones/0004F2A1B2C1.dat", "phones/0004F2A1B2C2.dat", "phones/0004F2A1B2C3.dat"})
        Age(name);
    const auto before = Files("phones");
    const auto cidTime = fs::last_write_time(Dir.Path("phones/0004F2A1B2C3.dat"));

    Dir.Write("desk.dat", "[desk]\nph1Realm1Active=1\nvolume=3\nring=2\n");
    const std::string changed =
        Header + "00:04:F2:A1:B2:C1,\"Berg, Anna\",201,201,pw1,Français,,\n" + Bob + Cid;
    TCliResult r = Run("plan", changed);
    EXPECT_EQ(r.Out, "changed 0004F2A1B2C1: sysLanguage\nchanged 0004F2A1B2C2: volume, ring\n"
                     "same 0004F2A1B2C3\n0 new, 2 changed, 1 same, 0 unreadable, 0 orphans\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Files("phones"), before);

    r = Run("generate", changed, {"--replace", "--verbose"});
    EXPECT_EQ(r.Err, "replaced phones/0004F2A1B2C1.dat\nreplaced phones/0004F2A1B2C2.dat\n"
                     "unchanged phones/0004F2A1B2C3.dat\n"
                     "2 written, 1 unchanged, 0 existing, 0 rejected, 1 comment\n");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(fs::last_write_time(Dir.Path("phones/0004F2A1B2C3.dat")), cidTime);
    EXPECT_EQ(Files("phones")["0004F2A1B2C3.dat"], before.at("0004F2A1B2C3.dat"));

    r = Run("plan", changed);
    EXPECT_EQ(r.Out, "same 0004F2A1B2C1\nsame 0004F2A1B2C2\nsame 0004F2A1B2C3\n"
                     "0 new, 0 changed, 3 same, 0 unreadable, 0 orphans\n");
    EXPECT_EQ(r.Status, 0);
}

// One list is the whole deployment, whatever standard files its phones take: --prune removes
// only the file of a phone the list does not hold, and a refused row holds it back.
TEST_F(HeadedListCommands, PruneTakesTheOneListAsTheWholeDeployment) {
    ASSERT_EQ(Run("generate", Header + Anna + Bob + Cid, {"--quiet"}).Status, 0);
    ASSERT_EQ(Run("generate", "0004F2A1B2C9,Zed,209,209,pw9\n", {"--quiet"}).Status, 0);
    const auto all = Files("phones");
    ASSERT_EQ(all.size(), 4u);

    const std::string refused = Header + Anna + Bob + "0004F2A1B2C3,Cid,203,203,pw3,,gone.dat,\n";
    TCliResult r = Run("generate", refused, {"--replace", "--prune"});
    EXPECT_EQ(r.Out, "Line parse error on line:4 >>> the standard file gone.dat does not exist: "
                     "the \"Standard file\" column names a file in the folder of the standard "
                     "file\n# Done ! \n");
    EXPECT_EQ(r.Err, "--prune removed nothing: a rejected line may hold a phone's damaged MAC, "
                     "whose file would look like an orphan (plan lists them)\n"
                     "0 written, 2 unchanged, 0 existing, 1 rejected, 1 comment, 0 removed\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Files("phones"), all);

    r = Run("generate", Header + Anna + Bob + Cid, {"--replace", "--prune"});
    EXPECT_EQ(r.Err, "removed phones/0004F2A1B2C9.dat\n"
                     "0 written, 3 unchanged, 0 existing, 0 rejected, 1 comment, 1 removed\n");
    EXPECT_EQ(r.Status, 0);
    auto kept = all;
    kept.erase("0004F2A1B2C9.dat");
    EXPECT_EQ(Files("phones"), kept);
}

// export gives back the headed list, and generate on it writes the same files byte for byte, in
// every format, encrypted and plain.
TEST_F(HeadedListCommands, ExportThenGenerateGivesTheSameFiles) {
    for (const bool plain : {false, true}) {
        fs::remove_all(Dir.Path("phones"));
        fs::create_directory(Dir.Path("phones"));
        std::vector<std::string> keyed = plain ? std::vector<std::string>{"--plain"}
                                               : std::vector<std::string>{"--key-file", "key"};
        ASSERT_EQ(Run("generate", Header + Anna + Bob + Cid,
                      plain ? std::vector<std::string>{"--plain", "--quiet"}
                            : std::vector<std::string>{"--quiet"})
                      .Status,
                  0);
        const auto made = Files("phones");
        for (const std::string format : {"csv", "xlsx", "ods"}) {
            SCOPED_TRACE(std::string(plain ? "plain " : "encrypted ") + format);
            std::vector<std::string> args{
                "export",     "--output-dir", "phones",   "--template", "Standardcfg.dat",
                "--template", "desk.dat",     "--format", format,       "back." + format};
            args.insert(args.end(), keyed.begin(), keyed.end());
            TCliResult r = RunCliWith(args);
            EXPECT_EQ(r.Err, "3 lines, 0 files left out\n");
            ASSERT_EQ(r.Status, 0);
            if (format == "csv") {
                EXPECT_EQ(Dir.Read("back.csv"),
                          "MAC,Display name 1,User name 1,Register name 1,Password 1,Standard "
                          "file,sysLanguage,dspIdleText\n"
                          "0004F2A1B2C1,\"Berg, Anna\",201,201,pw1,,Deutsch,\n"
                          "0004F2A1B2C2,Bob,202,202,pw2,desk.dat,,Desk 2\n"
                          "0004F2A1B2C3,Cid,203,203,pw3,,,\n");
            }
            fs::remove_all(Dir.Path("again"));
            fs::create_directory(Dir.Path("again"));
            args = {"generate", "--maclist", "back." + format, "--output-dir", "again", "--quiet"};
            args.insert(args.end(), keyed.begin(), keyed.end());
            EXPECT_EQ(RunCliWith(args).Status, 0);
            EXPECT_EQ(Files("again"), made);
        }
    }
}

// check reads the titles and the rows as generate does, and writes nothing.
TEST_F(HeadedListCommands, CheckSaysTheTitlesAndEachRefusedRow) {
    Dir.Write("list.csv", Header + Anna + "0004F2A1B2C2,Bob,202,202,,,,\n" + Cid +
                              "0004f2a1b2c1,Ann,201,201,pw1,,,\n");
    TCliResult r = RunCliWith({"check", "--maclist", "list.csv"});
    EXPECT_EQ(r.Out, "Header row on line:1 >>> columns MAC, Display name 1, User name 1, Register "
                     "name 1, Password 1, sysLanguage (a setting), Standard file, dspIdleText (a "
                     "setting)\n"
                     "Line parse error on line:3 >>> column 5 (\"Password 1\") is empty: line 1 "
                     "needs a password when line 2's columns are empty\n"
                     "Duplicate MAC address 0004f2a1b2c1 on line:5, first on line:2\n"
                     "3 records, 1 comment, 2 errors\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(Files("phones").empty());
}

struct THostileCase {
    const char* Name;
    std::string List; // read from list.csv, or from standard input under FromInput
    std::string Log;  // standard output
    int Status;
    // The phones' files written, by name, and the text of the first one.
    std::set<std::string> Written;
    std::string FirstText = {};
    bool FromInput = false;
};

std::ostream& operator<<(std::ostream& os, const THostileCase& c) {
    return os << c.Name;
}

const std::string Titles = "MAC,Display name 1,User name 1,Register name 1,Password 1";
const std::string Done = "# Done ! \n";
const std::string C1 = "0004F2A1B2C1.dat", C2 = "0004F2A1B2C2.dat";

const THostileCase HostileCases[] = {
    // A cell with line breaks: its line and every line inside the value refused, whatever they
    // look like, and the line after it read.
    {"QuotedLineBreak",
     Titles + ",note\n0004F2A1B2C1,Ann,201,201,pw,\"desk 3\n0004F2A1B2C9,Zed,209,209,pw9\n\"\n" +
         "0004F2A1B2C2,Bob,202,202,pw2\n",
     "Line parse error on line:2 >>> column 6 (\"note\") opens a quote that the line does not "
     "close: a value cannot hold a line break, so keep the value on one line, or close its "
     "quote\n"
     "Line parse error on line:3 >>> the line belongs to the value in quotes that line 2 opens "
     "and does not close: a value cannot hold a line break, so keep that value on one line, or "
     "close its quote there\n"
     "Line parse error on line:4 >>> the line belongs to the value in quotes that line 2 opens "
     "and does not close: a value cannot hold a line break, so keep that value on one line, or "
     "close its quote there\n" +
         Done,
     1,
     {C2}},
    // A CR alone: in a value a line break, which text mode would drop; as every line's end, one
    // line whose header cannot be read.
    {"LoneCrInAValue",
     Titles + "\r\n0004F2A1B2C1,\"An\rn\",201,201,pw\r\n",
     "Line parse error on line:2 >>> column 2 (\"Display name 1\") holds a line break, which a "
     "value of this list cannot hold: keep the value on one line\n" +
         Done,
     1,
     {}},
    {"CrAloneEndsEachLine",
     Titles + "\r0004F2A1B2C1,Ann,201,201,pw\r",
     "MAC list header row on line:1 cannot be used, so no file is written >>> the line holds a "
     "CR byte that no LF follows, a line break within the line (a list whose lines end in CR "
     "alone reads as one line): save the list as CSV with CR LF or LF line ends, each title on "
     "one line\n" +
         Done,
     2,
     {}},
    {"ControlCharacter",
     Titles + "\n0004F2A1B2C1,A\x01nn,201,201,pw\n0004F2A1B2C2,Bob,2,2,p\n",
     "Line parse error on line:2 >>> column 2 (\"Display name 1\") holds the control character "
     "U+0001, which a value of this list cannot hold: remove it\n" +
         Done,
     1,
     {C2}},
    // As spreadsheets save: a byte order mark, CR LF, a header and rows padded with commas.
    {"BomCrLfPadded",
     "\xEF\xBB\xBF" + Titles + ",,,\r\n0004F2A1B2C1,Ann,201,201,pw,,,\r\n,,,,,,,\r\n",
     Done,
     0,
     {C1},
     Phone("[phone]", "Ann", "201", "pw", "sysLanguage=English\nvolume=5\n")},
    {"OneMacTwoSpellings",
     Titles + "\n00:04:F2:A1:B2:C1,Ann,201,201,pw\n0004f2a1b2c1,Bob,202,202,pw2\n",
     "Line parse error on line:3 >>> New Configuration File exist, Maybe duplicate MAC address in "
     "the input file !!!\n" +
         Done,
     1,
     {C1}},
    {"RowLongerThanHeader",
     Titles + "\n0004F2A1B2C1,Ann,201,201,pw,extra\n",
     "Line parse error on line:2 >>> column 6 holds \"extra\", but the header row gives the "
     "column no title: give it one, or empty the column\n" +
         Done,
     1,
     {}},
    // A value is everything after the key's "=", an "=" or blanks in quotes too.
    {"ValuesWithEqualsAndBlanks",
     Titles + ",volume,sysLanguage\n0004F2A1B2C1,Ann,201,201,pw,\"  4\",a=b=c\n",
     Done,
     0,
     {C1},
     Phone("[phone]", "Ann", "201", "pw", "sysLanguage=a=b=c\nvolume=  4\n")},
    {"AccountKeyInAnotherCase",
     Titles + ",PH1REALM1REGISTERPASS\n0004F2A1B2C1,Ann,201,201,pw,x\n",
     "MAC list header row on line:1 cannot be used, so no file is written >>> the title "
     "\"PH1REALM1REGISTERPASS\" of column 6 is a key of the account lines, which the column "
     "\"Password 1\" gives\n" +
         Done,
     2,
     {}},
    {"FromStandardInput",
     Titles + ",Standard file\n0004F2A1B2C1,Ann,201,201,pw,desk.dat\n",
     Done,
     0,
     {C1},
     Phone("[desk]", "Ann", "201", "pw", "volume=2\n"),
     true},
};

class HeadedListHostile : public HeadedListCommands,
                          public testing::WithParamInterface<THostileCase> {};

TEST_P(HeadedListHostile, IsReadOrRefusedLoudly) {
    const THostileCase& c = GetParam();
    const TCliResult r = c.FromInput ? RunCliWith({"generate", "--maclist", "-", "--output-dir",
                                                   "phones", "--plain", "--quiet"},
                                                  false, c.List)
                                     : Run("generate", c.List, {"--plain", "--quiet"});
    EXPECT_EQ(r.Out, c.Log);
    EXPECT_EQ(r.Status, c.Status);
    const auto files = Files("phones");
    std::set<std::string> written;
    for (const auto& [name, bytes] : files)
        written.insert(name);
    EXPECT_EQ(written, c.Written);
    if (!c.FirstText.empty() && !files.empty()) {
        EXPECT_EQ(files.begin()->second, c.FirstText);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, HeadedListHostile, testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A "Standard file" that cannot be used refuses its line, naming the line and the file: a name
// with a folder in it, a folder, a link, nothing, no account line, the run's MAC list or one of
// its phones' files; the run's own standard file by its name is that file. The phones' files
// are in the standard file's folder, as by default.
TEST_F(HeadedListCommands, AStandardFileThatCannotBeUsedRefusesItsLine) {
    fs::create_directory(Dir.Path("adir"));
    Dir.Write("elsewhere/far.dat", Desk);
    fs::create_symlink(Dir.Path("elsewhere/far.dat"), Dir.Path("far.dat"));
    fs::create_symlink("desk.dat", Dir.Path("near.dat"));
    Dir.Write("noline.dat", "[desk]\nvolume=2\n");
    Dir.Write("0004F2A1B2CF.dat", Desk);
    Dir.Write("locked.dat", Desk);
    fs::permissions(Dir.Path("locked.dat"), fs::perms::none);
    Dir.Write("list.csv", "MAC,Password 1,Standard file\n"
                          "# ph1Realm1Active\n"
                          "0004F2A1B2C1,p,sub/desk.dat\n"
                          "0004F2A1B2C2,p,..\n"
                          "0004F2A1B2C3,p,adir\n"
                          "0004F2A1B2C4,p,far.dat\n"
                          "0004F2A1B2C5,p,near.dat\n"
                          "0004F2A1B2C6,p,gone.dat\n"
                          "0004F2A1B2C7,p,noline.dat\n"
                          "0004F2A1B2C8,p,list.csv\n"
                          "0004F2A1B2C9,p,0004F2A1B2CF.dat\n"
                          "0004F2A1B2CA,p,Standardcfg.dat\n"
                          "0004F2A1B2CB,p,desk.dat\n");
    const std::string standard = " >>> the standard file ";
    const std::string log =
        "Line parse error on line:3 >>> column 3 (\"Standard file\") names \"sub/desk.dat\", "
        "which holds a folder separator: name a file in the folder of the standard file, by its "
        "name alone\n"
        "Line parse error on line:4 >>> column 3 (\"Standard file\") names \"..\", which holds "
        "\"..\": name a file in the folder of the standard file, by its name alone\n"
        "Line parse error on line:5" +
        standard + "adir is not a regular file\nLine parse error on line:6" + standard +
        "far.dat is a link, not a regular file: name the file itself, in the folder of the "
        "standard file\nLine parse error on line:7" +
        standard +
        "near.dat is a link, not a regular file: name the file itself, in the folder of the "
        "standard file\nLine parse error on line:8" +
        standard +
        "gone.dat does not exist: the \"Standard file\" column names a file in the folder of the "
        "standard file\nLine parse error on line:9" +
        standard +
        "noline.dat holds no ph1Realm1Active line, after which a phone's accounts go\n"
        "Line parse error on line:10" +
        standard + "list.csv is the MAC list, not a standard file\nLine parse error on line:11" +
        standard +
        "0004F2A1B2CF.dat is named as a phone's file, which the run writes: give the standard "
        "file another name\n" +
        Done;
    const TCliResult r = RunCliWith({"generate", "--maclist", "list.csv", "--plain", "--quiet"});
    EXPECT_EQ(r.Out, log);
    EXPECT_EQ(r.Status, 1);
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(Dir.Root()))
        if (entry.path().filename().string().starts_with("0004F2A1B2C"))
            written.insert(entry.path().filename().string());
    EXPECT_EQ(written,
              (std::set<std::string>{"0004F2A1B2CA.dat", "0004F2A1B2CB.dat", "0004F2A1B2CF.dat"}));
    EXPECT_EQ(Dir.Read("0004F2A1B2CA.dat"),
              Phone("[phone]", "", "", "p", "sysLanguage=English\nvolume=5\n"));

    // A file the run may not read, as a user other than root.
    fs::permissions(Dir.Root(), fs::perms::all);
    Dir.Write("list.csv", "MAC,Password 1,Standard file\n0004F2A1B2D1,p,locked.dat\n");
    fs::permissions(Dir.Path("list.csv"), fs::perms::all);
    fs::permissions(Dir.Path("Standardcfg.dat"), fs::perms::all);
    const std::string said = testsupport::RunInChild({.Unprivileged = true}, [] {
        return RunCliWith({"generate", "--maclist", "list.csv", "--plain", "--quiet"}).Out;
    });
    EXPECT_EQ(said, "Line parse error on line:2" + standard +
                        "locked.dat cannot be read: Cannot open file locked.dat: Permission "
                        "denied\n" +
                        Done);
    EXPECT_FALSE(Dir.Exists("0004F2A1B2D1.dat"));
}

} // namespace

} // namespace cadrelo
