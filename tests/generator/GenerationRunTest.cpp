#include "generator/GenerationRun.h"
#include "generator/FileGroups.h"
#include "generator/MacList.h"
#include "generator/StandardFile.h"

#include "platform/Exception.h"
#include "platform/NewFile.h"
#include "platform/Paths.h"
#include "platform/host/NewFileSeams.h"
#include "tests/TestSupport.h"
#include "tests/WorkbookFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace cadrelo {

using testsupport::TCurrentDir;
using testsupport::TMemoLog;
using testsupport::TTempDir;
using namespace std::string_literals;

namespace {

using TFiles = std::map<std::string, std::string>;

// The account lines as a generated file holds them.
std::string Block1(const std::string& display, const std::string& user, const std::string& reg,
                   const std::string& pass) {
    return "ph1Realm1DisplayName=" + display + "\r\nph1Realm1UserName=" + user +
           "\r\nph1Realm1RegisterName=" + reg + "\r\nph1Realm1RegisterPass=" + pass + "\r\n";
}

std::string Block2(const std::string& display, const std::string& user, const std::string& reg,
                   const std::string& pass) {
    return "ph2Realm1Active=1\r\nph2Realm1DisplayName=" + display +
           "\r\nph2Realm1UserName=" + user + "\r\nph2Realm1RegisterName=" + reg +
           "\r\nph2Realm1RegisterPass=" + pass + "\r\n";
}

const std::string Done = "# Done ! \r\n";
const std::string Exists =
    " >>> New Configuration File exist, Maybe duplicate MAC address in the input file !!!\r\n";
const std::string NoTemplate =
    "Standard configuration file does not exist, please check it !!!\r\n";
const std::string NoMacList = "MAC list file cannot be opened, please check it !!!\r\n";
const std::string NoKey =
    "Standard configuration file holds no ph1Realm1Active line, please check it !!!\r\n";

// The standard file most cases use, and its two halves in a generated file.
const std::string Tpl =
    "[line1]\r\nph1Realm1UserName=old\nph1Realm1Active=1\r\nph1Realm1Proxy=p\r\n";
const std::string Head = "[line1]\r\nph1Realm1UserName=old\r\nph1Realm1Active=1\r\n";
const std::string Tail = "ph1Realm1Proxy=p\r\n";

const std::string Long(600, 'n'); // longer than a line ever was allowed to be

struct TRunCase {
    const char* Name;
    TFiles Inputs;   // the folder before the run; it must be unchanged after it
    std::string Log; // the whole log of the run
    TFiles Outputs;  // the files the run adds
    std::string Template = "Standardcfg.dat";
    std::string MacList = "MACLIST.TXT";
    std::string Prefix = {};
};

std::ostream& operator<<(std::ostream& os, const TRunCase& c) {
    return os << c.Name;
}

const TRunCase RunCases[] = {
    {"RecordsCommentsAndErrors",
     {{"MACLIST.TXT", "# phones\r\n"
                      "0004F2A1B2C1,Anna Berg,2101,2101,qT7%s%n\r\n"
                      "bad line\r\n"
                      "0004F2A1B2C2,Bruno,2102,2102,Lm4,Sales,2900,2900,Hs8\r\n"
                      "  $ another comment\r\n"
                      "0004F2A1B2C3,Chiara,2103,2103,\r\n"
                      "0004f2a1b2c4,Dmitri,2104,2104,Rb2"},
      {"Standardcfg.dat", Tpl}},
     "Line parse error on line:3 >>> bad line\n\r\n"
     "Line parse error on line:6 >>> \r\n" +
         Done,
     {{"0004F2A1B2C1.dat", Head + Block1("Anna Berg", "2101", "2101", "qT7%s%n") + Tail},
      {"0004F2A1B2C2.dat", Head + Block1("Bruno", "2102", "2102", "Lm4") +
                               Block2("Sales", "2900", "2900", "Hs8") + Tail},
      {"0004f2a1b2c4.dat", Head + Block1("Dmitri", "2104", "2104", "Rb2") + Tail}}},

    {"CommentsOnly", {{"MACLIST.TXT", "# one\n$ two\n"}, {"Standardcfg.dat", Tpl}}, Done, {}},

    {"EmptyMacList", {{"MACLIST.TXT", ""}, {"Standardcfg.dat", Tpl}}, Done, {}},

    {"MissingTemplate", {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n"}}, NoTemplate + Done, {}},

    {"MissingMacList", {{"Standardcfg.dat", Tpl}}, NoMacList + Done, {}},

    {"BothMissing", {}, NoTemplate + Done, {}},

    {"DuplicateMacKeepsTheFirst",
     {{"MACLIST.TXT", "# list\n#\n0004F2A1B2C1,first,b,c,d\n0004F2A1B2C2,a,b,c,d\n#\n#\n"
                      "0004F2A1B2C1,second,b,c,d\n"},
      {"Standardcfg.dat", Tpl}},
     "Line parse error on line:7" + Exists + Done,
     {{"0004F2A1B2C1.dat", Head + Block1("first", "b", "c", "d") + Tail},
      {"0004F2A1B2C2.dat", Head + Block1("a", "b", "c", "d") + Tail}}},

    // One phone, one file, whether or not the host's file names differ in letter case: the second
    // line finds the phone's file existing, the first one's name already taken or not.
    {"MacInTwoLetterCasesIsOnePhone",
     {{"MACLIST.TXT", "0004F2A1B2CA,a,b,c,d\n0004f2a1b2ca,e,f,g,h\n0004f2A1b2Ca,i,j,k,l\n"},
      {"Standardcfg.dat", Tpl}},
     "Line parse error on line:2" + Exists + "Line parse error on line:3" + Exists + Done,
     {{"0004F2A1B2CA.dat", Head + Block1("a", "b", "c", "d") + Tail}}},

    {"MacInTwoLetterCasesWhoseFileExists",
     {{"MACLIST.TXT", "0004f2a1b2cb,a,b,c,d\n0004F2A1B2CB,e,f,g,h\n"},
      {"Standardcfg.dat", Tpl},
      {"0004f2a1b2cb.dat", "old\n"}},
     "Line parse error on line:1" + Exists + "Line parse error on line:2" + Exists + Done,
     {}},

    {"ExistingFileIsKept",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n0004F2A1B2C2,a,b,c,d\n"},
      {"Standardcfg.dat", Tpl},
      {"0004F2A1B2C1.dat", "old\n"}},
     "Line parse error on line:1" + Exists + Done,
     {{"0004F2A1B2C2.dat", Head + Block1("a", "b", "c", "d") + Tail}}},

    // A standard file without the key would give every phone a file without its accounts: the
    // run says so once and writes nothing.
    {"TemplateWithoutKey",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n"},
      {"Standardcfg.dat", "a\nb\r\nPH1REALM1ACTIVE=1\nph1Realm1Activ\ne=1\nc"}},
     NoKey + Done,
     {}},

    {"EmptyTemplate",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n"}, {"Standardcfg.dat", ""}},
     NoKey + Done,
     {}},

    {"Utf16Template",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n"},
      {"Standardcfg.dat", "\xFF\xFEp\0h\0"
                          "1\0R\0"s}},
     "Standard configuration file is UTF-16 text, please save it as ANSI or UTF-8 !!!\r\n" + Done,
     {}},

    // A header row that cannot be used refuses the list: no phone is written.
    {"HeaderRowRefused",
     {{"MACLIST.TXT", "# c\nMAC,Password 1,password 1\n0004F2A1B2C1,a,b\n"},
      {"Standardcfg.dat", Tpl}},
     "MAC list header row on line:2 cannot be used, so no file is written >>> the title "
     "\"password 1\" stands in columns 2 and 3: give each title once\r\n" +
         Done,
     {}},

    {"KeyOnTwoLines",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d,e,f,g,h\n"},
      {"Standardcfg.dat", "ph1Realm1Active=1\n# ph1Realm1Active is set above\nend\n"}},
     Done,
     {{"0004F2A1B2C1.dat", "ph1Realm1Active=1\r\n" + Block1("a", "b", "c", "d") +
                               Block2("e", "f", "g", "h") + "# ph1Realm1Active is set above\r\n" +
                               Block1("a", "b", "c", "d") + Block2("e", "f", "g", "h") +
                               "end\r\n"}}},

    // The key line that ends the file gets a line end before the block.
    {"KeyOnLastLineWithoutLineEnd",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n"}, {"Standardcfg.dat", "x\r\nph1Realm1Active=1"}},
     Done,
     {{"0004F2A1B2C1.dat", "x\r\nph1Realm1Active=1\r\n" + Block1("a", "b", "c", "d")}}},

    {"LongLinesAreWhole",
     {{"MACLIST.TXT",
       "0004F2A1B2C1," + Long + ",b,c," + Long + "\n" + std::string(499, 'z') + "\nbad\n"},
      {"Standardcfg.dat", std::string(490, 'x') + "ph1Realm1Active" + Long + "\n" + Long + "\n"}},
     "Line parse error on line:2 >>> " + std::string(499, 'z') + "\n\r\n" +
         "Line parse error on line:3 >>> bad\n\r\n" + Done,
     {{"0004F2A1B2C1.dat", std::string(490, 'x') + "ph1Realm1Active" + Long + "\r\n" +
                               Block1(Long, "b", "c", Long) + Long + "\r\n"}}},

    {"CtrlZEndsMacList",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,pw\x1a"
                      "gone\n0004F2A1B2C2,a,b,c,d\n"},
      {"Standardcfg.dat", Tpl}},
     Done,
     {{"0004F2A1B2C1.dat", Head + Block1("a", "b", "c", "pw") + Tail}}},

    {"CtrlZEndsEveryOutput",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n0004F2A1B2C2,e,f,g,h\n"},
      {"Standardcfg.dat", "top\r\nph1Realm1Active=1\r\nmid\x1a"
                          "after\r\nph1Realm1Active\r\n"}},
     Done,
     {{"0004F2A1B2C1.dat", "top\r\nph1Realm1Active=1\r\n" + Block1("a", "b", "c", "d") + "mid"},
      {"0004F2A1B2C2.dat", "top\r\nph1Realm1Active=1\r\n" + Block1("e", "f", "g", "h") + "mid"}}},

    {"CrBytesVanish",
     {{"MACLIST.TXT", "0004F2A1B2C1,An\rna,b,c,d\r\r\n\r\n"},
      {"Standardcfg.dat", "x\ry\r\nph1Realm1\rActive=1\r\n"}},
     "Line parse error on line:2 >>> \n\r\n" + Done,
     {{"0004F2A1B2C1.dat", "xy\r\nph1Realm1Active=1\r\n" + Block1("Anna", "b", "c", "d")}}},

    {"NulIsData",
     {{"MACLIST.TXT", "0004F2A1B2C1,a\0b,c,d,e\0f\n0004F2A1B2C2,a,b,c,d\n"s},
      {"Standardcfg.dat", "x\0y ph1Realm1Active=1\nz\0\n"s}},
     Done,
     {{"0004F2A1B2C1.dat",
       "x\0y ph1Realm1Active=1\r\n"s + Block1("a\0b"s, "c", "d", "e\0f"s) + "z\0\r\n"s},
      {"0004F2A1B2C2.dat",
       "x\0y ph1Realm1Active=1\r\n"s + Block1("a", "b", "c", "d") + "z\0\r\n"s}}},

    // Only the MAC list skips a byte order mark, and only at its very start.
    {"ByteOrderMark",
     {{"MACLIST.TXT", "\xEF\xBB\xBF"
                      "0004F2A1B2C1,a,b,c,d\n\xEF\xBB\xBF"
                      "0004F2A1B2C2,a,b,c,d\n"},
      {"Standardcfg.dat", "\xEF\xBB\xBFph1Realm1Active=1\n"}},
     "Line parse error on line:2 >>> \xEF\xBB\xBF"
     "0004F2A1B2C2,a,b,c,d\n\r\n" +
         Done,
     {{"0004F2A1B2C1.dat", "\xEF\xBB\xBFph1Realm1Active=1\r\n" + Block1("a", "b", "c", "d")}}},

    {"TemplateInAFolder",
     {{"lists/MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n"}, {"cfg/sub/Standardcfg.dat", Tpl}},
     Done,
     {{"cfg/sub/0004F2A1B2C1.dat", Head + Block1("a", "b", "c", "d") + Tail}},
     "cfg/sub/Standardcfg.dat",
     "lists/MACLIST.TXT"},

    {"Prefix",
     {{"MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n"}, {"cfg/Standardcfg.dat", Tpl}},
     Done,
     {{"cfg/x_0004F2A1B2C1.dat", Head + Block1("a", "b", "c", "d") + Tail}},
     "cfg/Standardcfg.dat",
     "MACLIST.TXT",
     "x_"},
};

// Inputs that are folders: the run reports and writes nothing into them.
TFiles WithFolders(TFiles files) {
    for (const auto& [name, bytes] : TFiles(files))
        for (auto p = std::filesystem::path(name).parent_path(); !p.empty(); p = p.parent_path())
            files[p.string()] = "<folder>";
    return files;
}

class GenerationRun : public testing::TestWithParam<TRunCase> {};

TEST_P(GenerationRun, WritesTheLogAndEveryFileByteForByte) {
    const TRunCase& c = GetParam();
    TTempDir dir;
    for (const auto& [name, bytes] : c.Inputs)
        dir.Write(name, bytes);
    TCurrentDir inside(dir.Root());

    TRunSettings settings;
    settings.MacListPath = c.MacList;
    settings.TemplatePath = c.Template;
    settings.FilePrefix = c.Prefix;
    settings.Encrypt = false;
    TMemoLog log;
    GenerateConfigurations(settings, log);

    EXPECT_EQ(log.Text, c.Log);
    TFiles expected = WithFolders(c.Inputs);
    for (const auto& [name, bytes] : c.Outputs)
        expected[name] = bytes;
    EXPECT_EQ(dir.Contents(), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, GenerationRun, testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TRunSettings PlainRun(const TTempDir& dir) {
    TRunSettings settings;
    settings.MacListPath = dir.Path("MACLIST.TXT");
    settings.TemplatePath = dir.Path("Standardcfg.dat");
    settings.Encrypt = false;
    return settings;
}

TEST(GenerationRunAgain, ReportsEveryRecordAndWritesNothing) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n# c\n0004F2A1B2C2,a,b,c,d\n");
    dir.Write("Standardcfg.dat", Tpl);
    TMemoLog log;
    GenerateConfigurations(PlainRun(dir), log);
    const TFiles afterFirst = dir.Contents();
    ASSERT_EQ(afterFirst.size(), 4u);

    GenerateConfigurations(PlainRun(dir), log);
    EXPECT_EQ(log.Text, Done + "Line parse error on line:1" + Exists +
                            "Line parse error on line:3" + Exists + Done);
    EXPECT_EQ(dir.Contents(), afterFirst);
}

#ifndef _WIN32 // these take a name with a link, which is Linux's
// A name taken by a link is never written through, even when the link leads nowhere; the run
// reports it and goes on.
TEST(GenerationRunCreate, ReportsAnOutputThatCannotBeCreated) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\n0004F2A1B2C2,a,b,c,d\n");
    dir.Write("Standardcfg.dat", Tpl);
    std::filesystem::create_symlink(dir.Path("elsewhere.dat"), dir.Path("0004F2A1B2C1.dat"));
    TMemoLog log;
    GenerateConfigurations(PlainRun(dir), log);

    EXPECT_EQ(log.Text, "Line parse error on line:1 >>> Cannot create configuration file " +
                            dir.Path("0004F2A1B2C1.dat") + " !!!\r\n" + Done);
    EXPECT_FALSE(dir.Exists("elsewhere.dat"));
    EXPECT_EQ(dir.Read("0004F2A1B2C2.dat"), Head + Block1("a", "b", "c", "d") + Tail);
    EXPECT_EQ(dir.Contents().size(), 4u);
}

// The counts a run returns match what it logged: a taken name is "existing"; a line that does not
// parse and a file that cannot be made are "rejected". An input that cannot be read is a failure.
TEST(GenerationRunResult, CountsWhatTheLogSays) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", "# c\n0004F2A1B2C1,a,b,c,d\nbad\n0004F2A1B2C2,a,b,c,d\n"
                             "0004F2A1B2C3,a,b,c,d\n$ d\n");
    dir.Write("Standardcfg.dat", Tpl);
    dir.Write("0004F2A1B2C2.dat", "mine");
    std::filesystem::create_symlink(dir.Path("elsewhere.dat"), dir.Path("0004F2A1B2C3.dat"));
    TMemoLog log;
    const TRunResult r = GenerateConfigurations(PlainRun(dir), log);
    EXPECT_EQ(r.Written, 1u);
    EXPECT_EQ(r.Existing, 1u);
    EXPECT_EQ(r.Rejected, 2u);
    EXPECT_EQ(r.Comments, 2u);
    EXPECT_EQ(r.Failure, "");

    for (const char* missing : {"Standardcfg.dat", "MACLIST.TXT"}) {
        std::filesystem::remove(dir.Path(missing));
        TMemoLog failed;
        const TRunResult f = GenerateConfigurations(PlainRun(dir), failed);
        EXPECT_EQ(f.Failure + "\r\n" + Done, failed.Text);
        EXPECT_EQ(f.Written + f.Existing + f.Rejected + f.Comments, 0u);
    }
}
#endif

// The log's own line-break rule decides where the end marker goes.
TEST(GenerationRunLog, EndMarkerGoesThroughAddLine) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", "# nothing\n");
    dir.Write("Standardcfg.dat", Tpl);
    TMemoLog log;
    log.Text = "typed by hand";
    GenerateConfigurations(PlainRun(dir), log);
    EXPECT_EQ(log.Text, "typed by hand\r\n# Done ! ");
}

// A log that asks the run to stop once it has seen `Lines` messages.
class TStoppingLog : public testsupport::TMemoReport {
public:
    explicit TStoppingLog(int lines) : Lines(lines) {}
    bool Cancelled() override { return ++Asked > Lines; }
    int Lines;
    int Asked = 0;
};

// A cancelled run stops between two lines and the log gets no end marker. The file of a line
// before it, not yet named, is dropped as never written, with the message that was to follow it;
// nothing after it is written.
TEST(GenerationRunCancel, StopsBetweenLinesWithoutTheEndMarker) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", "0004F2A1B2C1,a,b,c,d\nbad\n0004F2A1B2C2,a,b,c,d\n");
    dir.Write("Standardcfg.dat", Tpl);
    TStoppingLog log(2);
    GenerateConfigurations(PlainRun(dir), log);
    FinishStoppedRuns();
    EXPECT_EQ(log.Text, "");
    EXPECT_FALSE(dir.Exists("0004F2A1B2C1.dat"));
    EXPECT_FALSE(dir.Exists("0004F2A1B2C2.dat"));
    EXPECT_EQ(dir.Contents().size(), 2u);
}

// A log that stops the run once it has heard of `Files` files written.
class TStopAfterFiles : public testsupport::TMemoReport {
public:
    explicit TStopAfterFiles(std::size_t files) : Files(files) {}
    void Heard(const TEvent& event) override {
        if (event.Kind == TEvent::Written)
            Written.push_back(std::filesystem::path(event.File).filename().string());
        TMemoReport::Heard(event);
    }
    bool Cancelled() override { return Written.size() >= Files; }
    std::size_t Files;
    std::vector<std::string> Written;
};

// A run stopped while groups of files are on their way to the disk names no file after the stop:
// the files it told of are whole and are all there is, the others it wrote are dropped without a
// temporary left (named ones too, where the file system has no unnamed files), and a later run
// writes them.
TEST(GenerationRunCancel, DropsTheFilesNotYetNamed) {
    const int phones = 600; // several groups
    std::string list;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < phones; ++i) {
        char mac[13];
        std::snprintf(mac, sizeof mac, "0004F2%06X", i);
        list += std::string(mac) + ",d" + std::to_string(i) + ",u,r,p\n";
        expected[std::string(mac) + ".dat"] =
            Head + Block1("d" + std::to_string(i), "u", "r", "p") + Tail;
    }
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed files");
        TTempDir dir;
        dir.Write("MACLIST.TXT", list);
        dir.Write("Standardcfg.dat", Tpl);
        newfileseams::NoUnnamedFiles = named;
        TStopAfterFiles log(20);
        GenerateConfigurations(PlainRun(dir), log);
        FinishStoppedRuns();
        newfileseams::NoUnnamedFiles = false;
        EXPECT_EQ(log.Text.find("# Done"), std::string::npos);
        ASSERT_EQ(log.Written.size(), 20u);
        TFiles left = dir.Contents();
        EXPECT_EQ(left.size(), 2u + log.Written.size());
        for (const std::string& name : log.Written)
            EXPECT_EQ(left[name], expected[name]) << name;

        TMemoLog again;
        const TRunResult r = GenerateConfigurations(PlainRun(dir), again);
        EXPECT_EQ(r.Written, phones - 20u);
        EXPECT_EQ(r.Existing, 20u);
        left = dir.Contents();
        left.erase("MACLIST.TXT");
        left.erase("Standardcfg.dat");
        EXPECT_EQ(left, expected);
    }
}

// Files are flushed and named a group at a time, while the next group is written: each message
// still reaches the log when the files of every line before it have their names and no file of a
// later line has one, and every file's bytes were flushed before it took its name.
class TOrderLog : public TMemoLog {
public:
    explicit TOrderLog(const TTempDir& dir) : Dir(dir) {}
    void AppendText(const std::string& text) override {
        TMemoLog::AppendText(text);
        const std::uint64_t line = std::stoull(text.substr(text.find(':') + 1));
        // The lines on either side of a rejected (even) line write files.
        for (std::uint64_t n : {line - 1, line + 1})
            if (n <= Lines && Dir.Exists(Name(n)) != (n < line))
                Misplaced.push_back(line * 100000 + n);
    }
    static std::string Name(std::uint64_t n) {
        char name[32];
        std::snprintf(name, sizeof name, "0004F2%06X.dat", static_cast<unsigned>(n));
        return name;
    }
    static constexpr std::uint64_t Lines = 1400; // several groups of files
    const TTempDir& Dir;
    std::vector<std::uint64_t> Misplaced; // message line * 100000 + file line
};

TEST(GenerationRunGroups, MessagesInTheirPlaceAndFlushBeforeName) {
    TTempDir dir;
    std::string list;
    // Odd lines write a file, even lines are rejected.
    for (std::uint64_t n = 1; n <= TOrderLog::Lines; ++n)
        list += n % 2 ? TOrderLog::Name(n).substr(0, 12) + ",a,b,c,d\n" : "bad\n";
    dir.Write("MACLIST.TXT", list);
    dir.Write("Standardcfg.dat", Tpl);
    static std::map<std::string, std::string> steps; // a file's steps in their order
    steps.clear();
    newfileseams::OnStep = [](const char* step, const std::string& path) {
        steps[std::filesystem::path(path).filename().string()] += step[0];
    };
    TOrderLog log(dir);
    const TRunResult result = GenerateConfigurations(PlainRun(dir), log);
    newfileseams::OnStep = nullptr;
    EXPECT_EQ(result.Written, TOrderLog::Lines / 2);
    EXPECT_EQ(log.Misplaced, std::vector<std::uint64_t>{});
    ASSERT_EQ(steps.size(), TOrderLog::Lines / 2);
    for (const auto& [name, order] : steps)
        EXPECT_EQ(order, "fn") << name;
}

// A replacement holds the file it replaces until it is let go, beside the writing: by the end of
// the run every one is let go, over groups of every size.
TEST(GenerationRunGroups, LetsGoOfEveryReplacedFileByTheEnd) {
#ifdef _WIN32
    // Under Wine the folder lists Wine's own descriptors, which it caches and closes at times of
    // its own choosing.
    GTEST_SKIP() << "no list of this process's open files here";
#endif
    if (!std::filesystem::is_directory("/proc/self/fd"))
        GTEST_SKIP() << "no list of this process's open files here";
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{});
    };
    TTempDir dir;
    std::string list;
    for (std::uint64_t n = 1; n <= 300; ++n)
        list += TOrderLog::Name(n).substr(0, 12) + ",a,b,c,d\n";
    dir.Write("MACLIST.TXT", list);
    dir.Write("Standardcfg.dat", Tpl);
    TMemoLog first;
    ASSERT_EQ(GenerateConfigurations(PlainRun(dir), first).Written, 300u);
    dir.Write("Standardcfg.dat", Tpl + "changed=1\n");
    TRunSettings replace = PlainRun(dir);
    replace.Replace = true;
    const auto before = openFiles();
    TMemoLog log;
    const TRunResult result = GenerateConfigurations(replace, log);
    EXPECT_EQ(result.Replaced, 300u);
    EXPECT_EQ(openFiles(), before);
    EXPECT_NE(dir.Read(TOrderLog::Name(300)).find("changed=1"), std::string::npos);
}

// A list whose reading fails after its first lines, over several groups: their files are written
// and named, and the failure comes after them.
class TFailingAfter : public std::streambuf {
public:
    explicit TFailingAfter(std::string head) : FHead(std::move(head)) {
        setg(FHead.data(), FHead.data(), FHead.data() + FHead.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("the pipe broke"); }

private:
    std::string FHead;
};

TEST(GenerationRunGroups, AListThatFailsKeepsTheFilesOfTheLinesBefore) {
    TTempDir dir;
    std::string list;
    for (std::uint64_t n = 1; n <= 100; ++n)
        list += TOrderLog::Name(n).substr(0, 12) + ",a,b,c,d\n";
    dir.Write("Standardcfg.dat", Tpl);
    TFailingAfter failing(list);
    std::istream in(&failing);
    const TRunSettings settings = PlainRun(dir);
    const TDeployment deployment(
        {settings.MacListPath, &in, settings.TemplatePath},
        TPhoneFolder(DeploymentFolder({}, settings.TemplatePath), "", false, ""));
    testsupport::TMemoReport log;
    EXPECT_THROW(GenerateConfigurations(deployment, settings, log), EFileError);
    for (std::uint64_t n = 1; n <= 100; ++n)
        EXPECT_TRUE(dir.Exists(TOrderLog::Name(n))) << n;
}

// The first group is small, each next one twice as large, up to a share of the open-file limit.
TEST(GenerationRunGroupFiles, DoubleFromSmallUpToTheBound) {
    const struct {
        std::size_t Index, Limit, Files;
    } cases[] = {
        {0, 0, 16},    {1, 0, 32},    {4, 0, 256},       {8, 0, 4096}, {40, 0, 4096}, {0, 1024, 16},
        {2, 1024, 64}, {3, 1024, 64}, {9, 524288, 4096}, {0, 8, 1},    {5, 100, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupFiles(c.Index, c.Limit), c.Files) << c.Index << " " << c.Limit;
}

struct TNameCase {
    std::string Template;
    std::string OutputFolder;
    std::string Prefix;
    std::string Name;
};

// Without an output folder the files go beside the standard file; a folder given gets the host's
// separator unless it ends in one.
const TNameCase NameCases[] = {
    {"Standardcfg.dat", "", "", "0004F2A1B2C1.dat"},
    {"cfg/Standardcfg.dat", "", "", "cfg/0004F2A1B2C1.dat"},
    {"/srv/tftp/a.b/Standardcfg", "", "p-", "/srv/tftp/a.b/p-0004F2A1B2C1.dat"},
    {"cfg/", "", "", "cfg/0004F2A1B2C1.dat"},
    {"", "", "", "0004F2A1B2C1.dat"},
    {"cfg/Standardcfg.dat", "out/", "x", "out/x0004F2A1B2C1.dat"},
    {"cfg/Standardcfg.dat", "out", "", std::string("out") + FolderSeparator() + "0004F2A1B2C1.dat"},
};

TEST(GenerationRunFileName, FolderPrefixMacAndExtension) {
    for (const auto& c : NameCases) {
        const TDeployment deployment(
            {DefaultMacList, nullptr, c.Template},
            TPhoneFolder(DeploymentFolder(c.OutputFolder, c.Template), c.Prefix, false, ""));
        EXPECT_EQ(deployment.FileName("0004F2A1B2C1"), c.Name) << c.Template;
    }
}

// A folder given is the folder; without one, rekey's rule is the current folder (empty), where
// the others take the standard file's.
TEST(GenerationRunFolder, GivenElseTheRulesFolder) {
    const struct {
        const char* Given;
        const char* Template;
        TDefaultFolder Rule;
        const char* Folder;
    } cases[] = {
        {"out", "cfg/Standardcfg.dat", TDefaultFolder::StandardFiles, "out"},
        {"out", "cfg/Standardcfg.dat", TDefaultFolder::Current, "out"},
        {"", "cfg/Standardcfg.dat", TDefaultFolder::StandardFiles, "cfg/"},
        {"", "cfg/Standardcfg.dat", TDefaultFolder::Current, ""},
        {"", "Standardcfg.dat", TDefaultFolder::StandardFiles, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeploymentFolder(c.Given, c.Template, c.Rule), c.Folder) << c.Given << c.Template;
}

// The standard file's outcome is what the run and `check` decide by, never its message's text.
TEST(GenerationRunInspectTemplate, SaysWhyAFileCannotBeUsed) {
    TTempDir dir;
    const struct {
        std::optional<std::string> Bytes; // none: no file at all
        TTemplateOutcome Outcome;
        std::size_t KeyLines;
    } cases[] = {
        {std::nullopt, TTemplateOutcome::Unreadable, 0},
        {std::string("\xFF\xFEp\0h\0", 6), TTemplateOutcome::Utf16, 0},
        {"a=1\nb=2\n", TTemplateOutcome::NoKeyLine, 0},
        {"ph1Realm1Active=1\nx\nph1Realm1Active=1", TTemplateOutcome::Loaded, 2},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Path("Standardcfg.dat");
        std::filesystem::remove(path);
        if (c.Bytes)
            dir.Write("Standardcfg.dat", *c.Bytes);
        const TTemplateCheck check = InspectTemplate(path);
        EXPECT_EQ(check.Load.Outcome, c.Outcome) << static_cast<int>(c.Outcome);
        EXPECT_EQ(check.KeyLines, c.KeyLines);
        EXPECT_EQ(check.Load.Message.empty(), c.Outcome == TTemplateOutcome::Loaded);
        if (c.Outcome == TTemplateOutcome::Unreadable) {
            EXPECT_EQ(check.Load.Code, std::errc::no_such_file_or_directory);
        }
    }
}

// Under Prune, every doubt about the list holds the removal back: a warning on a line the run takes
// (a value that may not be what the spreadsheet held) or a list a Ctrl-Z cut short. The orphan
// stays, and the run says why by its first warning; a list beyond doubt removes it.
TEST(GenerationRunPrune, AWarningOnTheListRemovesNothing) {
    const std::string b = "0004F2A1B2C2,Ben,202,202,pw\n";
    const struct {
        const char* Name;
        std::string List;
        std::string Warning; // the start of the first warning; empty: the orphan is removed
        std::uint64_t Warnings = 1;
    } cases[] = {
        {"BeyondDoubt", b + "\x1a\r\n\x1a", ""},
        // 805E00000009 read as a number: the orphan may be that phone's file.
        {"ExponentMac", b + "805000000000,Anna,201,201,pw\n",
         "Warning on line:2 >>> the MAC address 805000000000 ends in 9 zeros"},
        {"CutByCtrlZ",
         b + "\x1a"
             "0004F2A1B2C9,Cora,209,209,pw\n",
         "Warning on line:2 >>> a Ctrl-Z byte ends the list here"},
        {"CtrlZInALine", b + "0004F2A1B2C3,Cora,203,203,p\x1aw\n0004F2A1B2C9,Dan,209,209,pw\n",
         "Warning on line:2 >>> a Ctrl-Z byte ends the list here"},
        {"QuotedValueWithACommaSplit", b + "0004F2A1B2C3,Ann,201,201,pw,\"Sales, North\",2,2,x\n",
         "Warning on line:2 >>> the run takes the line, but splits its values"},
        {"QuotedValueWithABlank", "0004F2A1B2C1,\"Vertrieb Nord\",201,201,pw\n" + b,
         "Warning on line:1 >>> the value of column 2 is in quotes"},
        {"QuotedValueWithAQuote", b + "0004F2A1B2C1,Ann,201,201,\"x\"\"y\"\"z\"\r\n",
         "Warning on line:2 >>> the value of column 5 is in quotes"},
        {"NotUtf8",
         b + "0004F2A1B2C1,Gesch\xe4"
             "ftsf\xfchrung,201,201,pw\n",
         "Warning on line:2 >>> the value of column 2 is not UTF-8 text"},
        {"TwoWarnings", "805000000000,Anna,201,201,pw\n" + b + "\x1a" + b,
         "Warning on line:1 >>> the MAC address 805000000000", 2},
        {"WorkbookCellStartingWithABlank",
         testsupport::Xlsx("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>0004F2A1B2C1</t></is>"
                           "</c><c r=\"B3\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> Anna"
                           "</t></is></c><c r=\"C3\"><v>201</v></c><c r=\"D3\"><v>201</v></c>"
                           "<c r=\"E3\" t=\"inlineStr\"><is><t>pw</t></is></c></row>"),
         "Warning on line:3 >>> the run drops the blanks, in sheet List, at the start of cell B3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        dir.Write("MACLIST.TXT", c.List);
        dir.Write("Standardcfg.dat", Tpl);
        dir.Write("0004F2A1B2C9.dat", "an orphan");
        TRunSettings settings = PlainRun(dir);
        settings.Replace = settings.Prune = true;
        TMemoLog log;
        const TRunResult r = GenerateConfigurations(settings, log);
        EXPECT_EQ(r.Rejected, 0u) << log.Text;
        EXPECT_EQ(r.PruneHeld,
                  c.Warning.empty() ? TRunResult::TPruneHeld::No : TRunResult::TPruneHeld::Warning);
        EXPECT_TRUE(r.FirstWarning.starts_with(c.Warning)) << r.FirstWarning;
        EXPECT_EQ(r.Warnings, c.Warning.empty() ? 0u : c.Warnings);
        EXPECT_EQ(r.Removed, c.Warning.empty() ? 1u : 0u);
        EXPECT_EQ(dir.Exists("0004F2A1B2C9.dat"), !c.Warning.empty());
    }
}

TEST(GenerationRunLineParseError, NumberFollowsTheColonDirectly) {
    EXPECT_EQ(LineParseError(12, " >>> x"), "Line parse error on line:12 >>> x");
}

} // namespace

} // namespace cadrelo
