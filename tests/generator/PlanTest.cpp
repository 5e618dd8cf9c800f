// What plan tells of a deployment's list and folder, line by line, without writing anything: each
// phone's verdict once, each line the run would report, the warnings with their hints before
// their line, then the orphans; and the names of the settings that changed.

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const std::string A = Line("0004F2A1B2C1", "pw");
const std::string B = Line("0004F2A1B2C2", "pw");
const std::string C = Line("0004F2A1B2C3", "pw");
const std::string Old = Line("0004F2A1B2F0", "pw");
const std::string Twice =
    "log: Line parse error on line:%N >>> New Configuration File exist, Maybe "
    "duplicate MAC address in the input file !!!\n";

// `Twice` on line `n`.
std::string TwiceOn(int n) {
    std::string said = Twice;
    said.replace(said.find("%N"), 2, std::to_string(n));
    return said;
}

struct TPlanCase {
    const char* Name;
    std::vector<std::string> Made; // the lines whose files generate wrote under KeyA
    std::vector<std::string> List;
    std::string Out;
    std::string Warnings; // its start
    TPlanResult Counts;   // New, Changed, Same, Unreadable, Orphans, Errors
};

void PrintTo(const TPlanCase& c, std::ostream* out) {
    *out << c.Name;
}

TPlanResult Counts(std::uint64_t news, std::uint64_t changed, std::uint64_t same,
                   std::uint64_t orphans, std::uint64_t errors) {
    TPlanResult r;
    r.New = news;
    r.Changed = changed;
    r.Same = same;
    r.Orphans = orphans;
    r.Errors = errors;
    return r;
}

const TPlanCase PlanCases[] = {
    // A phone comes once, however its MAC is written; a line the run rejects is said in the run
    // log's words; the files of phones the list does not hold come last, sorted.
    {"EachPhoneOnce",
     {A, B, Old, Line("0004F2A1B2E0", "pw")},
     {A, Line("0004F2A1B2C2", "changed!"), C, "# comment", "0004f2a1b2c1,ann,1,1,x", "0004F2,x", C},
     "same 0004F2A1B2C1\nchanged 0004F2A1B2C2: ph1Realm1RegisterPass\nnew 0004F2A1B2C3\n" +
         TwiceOn(5) + "log: Line parse error on line:6 >>> 0004F2,x\n\n" + TwiceOn(7) +
         "orphan 0004F2A1B2E0.dat\norphan 0004F2A1B2F0.dat\n",
     "",
     Counts(1, 1, 1, 2, 3)},
    {"AllInPlace",
     {A, B},
     {A, B},
     "same 0004F2A1B2C1\nsame 0004F2A1B2C2\n",
     "",
     Counts(0, 0, 2, 0, 0)},
    {"NoPhone",
     {A, B},
     {"# none yet"},
     "orphan 0004F2A1B2C1.dat\norphan 0004F2A1B2C2.dat\n",
     "",
     Counts(0, 0, 0, 2, 0)},
    // A warning and its hints go to their own stream as the line comes; the phone's line is said.
    {"AMacASpreadsheetMayHaveMadeANumber",
     {},
     {A, "805000000000,Zoe,209,209,secret-z"},
     "new 0004F2A1B2C1\nnew 805000000000\n",
     "Warning on line:2 >>> the MAC address 805000000000 ends in 9 zeros: a spreadsheet may have "
     "read an \"E\" in it as an exponent, and this may not be the phone's MAC\nHint: ",
     Counts(2, 0, 0, 0, 0)},
    // Where a Ctrl-Z cut the list short, with its hint, before the orphans it makes.
    {"CutByACtrlZ",
     {A, B, C},
     {A, "\x1a" + B, C},
     "same 0004F2A1B2C1\norphan 0004F2A1B2C2.dat\norphan 0004F2A1B2C3.dat\n",
     "Warning on line:2 >>> a Ctrl-Z byte ends the list here, as in the text files of old, and the "
     "text after it is not read\nHint: a list joined from parts",
     Counts(0, 0, 1, 2, 0)},
};

class Plan : public testing::TestWithParam<TPlanCase> {};

TEST_P(Plan, SaysEachLineAndTheOrphans) {
    const TPlanCase& c = GetParam();
    TDeploymentFolder f;
    if (!c.Made.empty())
        f.Made(c.Made, KeyA);
    // Named like phones' files, but no regular file, or not quite named so: never an orphan.
    fs::create_directory(f.Dir.Path("phones/0004F2A1B2F2.dat"));
    f.Put("0004F2A1B2F3.txt", "another extension");
    f.Put("x-0004F2A1B2F4.dat", "another prefix");
    f.Put("0004F2A1B2F.dat", "11 digits");
#ifndef _WIN32
    fs::create_symlink("0004F2A1B2C1.dat", f.Dir.Path("phones/0004F2A1B2F1.dat"));
#endif
    f.List(c.List);
    const auto before = f.Dir.Contents();
    const TPlanSaid said = f.Plan(KeyA);
    EXPECT_EQ(said.Out, c.Out);
    EXPECT_TRUE(said.Warnings.starts_with(c.Warnings)) << said.Warnings;
    EXPECT_EQ(said.Warnings.empty(), c.Warnings.empty());
    EXPECT_EQ(said.Result.New, c.Counts.New);
    EXPECT_EQ(said.Result.Changed, c.Counts.Changed);
    EXPECT_EQ(said.Result.Same, c.Counts.Same);
    EXPECT_EQ(said.Result.Unreadable, 0u);
    EXPECT_EQ(said.Result.Orphans, c.Counts.Orphans);
    EXPECT_EQ(said.Result.Errors, c.Counts.Errors);
    EXPECT_EQ(said.Result.Failure, "");
    EXPECT_EQ(f.Dir.Contents(), before);
}

INSTANTIATE_TEST_SUITE_P(Lists, Plan, testing::ValuesIn(PlanCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What a plan tells, in order: its progress and its warnings among its lines' verdicts; it stops
// the plan once it has been asked `goOn` times whether to go on.
class TPlanInOrder : public TEventLog {
public:
    TPlanInOrder(std::string folder, int goOn = 1 << 30)
        : TEventLog(std::move(folder)), FGoOn(goOn) {}
    void Heard(const TEvent& event) override {
        if (event.Kind == TEvent::Warning)
            Events.push_back("warning " + std::to_string(event.Hints.size()) + " hints");
        TEventLog::Heard(event);
    }
    // "progress"; how far, of how much, in Read.
    void Progress(std::uint64_t done, std::uint64_t total) override {
        Events.push_back("progress");
        Read.push_back({done, total});
    }
    bool Cancelled() override { return FGoOn-- <= 0; }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Read;

private:
    int FGoOn;
};

// Each line's progress comes before what it tells (a comment tells nothing), its warnings before
// its verdict, and the orphans after the last line.
TEST(PlanEvents, TellProgressAndWarningsBeforeTheirLine) {
    TDeploymentFolder f;
    f.Made({Old}, KeyA);
    const std::string zeros = "805000000000,Zoe,209,209,secret-z", comment = "# comment";
    f.List({A, zeros, comment, B});
    TPlanInOrder told(f.Folder());
    const TPlanResult result = PlanDeployment(f.At(KeyA), told);
    const std::vector<std::string> expected = {
        "progress",         "new 0004F2A1B2C1", "progress",         "warning 1 hints",
        "new 805000000000", "progress",         "new 0004F2A1B2C2", "orphan 0004F2A1B2F0.dat"};
    EXPECT_EQ(told.Events, expected);
    // How far the list has been read, in bytes, of the list's size: the whole list by the end.
    const std::uint64_t all = A.size() + zeros.size() + comment.size() + B.size() + 4;
    ASSERT_EQ(told.Read.size(), 3u);
    for (std::size_t i = 0; i < told.Read.size(); ++i) {
        EXPECT_EQ(told.Read[i].second, all);
        EXPECT_LE(i == 0 ? 0 : told.Read[i - 1].first, told.Read[i].first);
    }
    EXPECT_EQ(told.Read.back().first, all);
    EXPECT_TRUE(told.Warnings.starts_with("Warning on line:2 >>> ")) << told.Warnings;
    EXPECT_EQ(result.New, 3u);
    EXPECT_EQ(result.Orphans, 1u);
}

// A report that wants the plan to stop stops it before the next line: nothing more is told, not
// even the orphans.
TEST(PlanEvents, StopWhereTheReportCancels) {
    TDeploymentFolder f;
    f.Made({Old}, KeyA);
    f.List({A, B, C});
    TPlanInOrder told(f.Folder(), 1);
    const TPlanResult result = PlanDeployment(f.At(KeyA), told);
    EXPECT_EQ(told.Events, (std::vector<std::string>{"progress", "new 0004F2A1B2C1"}));
    EXPECT_EQ(result.New, 1u);
    EXPECT_EQ(result.Orphans, 0u);
}

// An input the plan cannot use is told, and nothing else.
TEST(PlanEvents, TellAnInputThatCannotBeUsedAlone) {
    TDeploymentFolder f;
    f.Made({Old}, KeyA);
    TEventLog told(f.Folder());
    const TPlanResult result = PlanDeployment(f.At(KeyA), told);
    EXPECT_EQ(told.Text(), "log: MAC list file cannot be opened, please check it !!!\n");
    EXPECT_EQ(result.Failure, "MAC list file cannot be opened, please check it !!!");
    EXPECT_EQ(result.Orphans, 0u);
}

// A phone whose text is long (a value of megabytes) is planned as a short one is: its expected
// text is not kept twice, and the settings that changed are still named.
TEST(PlanLongText, NamesTheChangedSettings) {
    TDeploymentFolder f;
    const std::string longOld(3 << 20, 'o'), longNew(3 << 20, 'n');
    f.Made({Line("0004F2000001", longOld), Line("0004F2000002", longOld)}, KeyA);
    f.List({Line("0004F2000001", longNew), Line("0004F2000002", longOld)});
    const TPlanSaid said = f.Plan(KeyA);
    EXPECT_EQ(said.Out, "changed 0004F2000001: ph1Realm1RegisterPass\nsame 0004F2000002\n");
    EXPECT_EQ(said.Result.Changed, 1u);
}

// The settings named are those of the lines that differ, whichever part of the texts they are in,
// whatever their line ends, with or without a last line end.
TEST(PlanChangedSettings, NamesTheLinesThatDiffer) {
    const struct {
        std::string Expected, Actual;
        std::vector<std::string> Names;
    } cases[] = {
        {"a=1\nb=2\nc=3\n", "a=1\nb=2\nc=3\n", {}},
        {"a=1\nb=2\nc=3\n", "a=1\nb=9\nc=3\n", {"b"}},
        {"a=1\nb=2\nc=3\n", "a=0\nb=2\nc=3\n", {"a"}},
        {"a=1\nb=2\nc=3\n", "a=1\nb=2\nc=4\n", {"c"}},
        {"a=1\nb=2\nc=3", "a=1\nb=2\nc=34", {"c"}},
        {"a=1\nb=2\n", "a=1\nb=2\nc=3\n", {"c"}},
        {"a=1\nb=2\nc=3\n", "a=1\nc=3\n", {"b"}},
        {"a=1\nb=2\r\nc=3\n", "a=1\nb=2\nc=3\n", {}},
        {"a=1\nb=2\n", "a=1\nb=2", {}},
        {"a=1\nx\nb=2\n", "a=1\ny\nb=2\n", {"line 2"}},
        {"a=10\n", "a=1\n", {"a"}},
        {"a=1\nab=1\n", "a=1\nb=1\n", {"ab", "b"}},
        {"", "a=1\n", {"a"}},
        {"a=1\n\n   \n", "a=1\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangedSettings(c.Expected, c.Actual), c.Names) << c.Expected << "|" << c.Actual;
}

// Against a plain count of every line of both texts, for texts that share much at both ends.
TEST(PlanChangedSettings, AgreesWithACountOfEveryLine) {
    std::mt19937 random(29);
    const auto text = [&](std::size_t lines) {
        std::string t;
        for (std::size_t i = 0; i < lines; ++i)
            t += "k" + std::to_string(random() % 6) + "=" + std::to_string(random() % 3) +
                 (random() % 4 == 0 ? "\r\n" : "\n");
        return t;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::string head = text(random() % 4), tail = text(random() % 4);
        std::string expected = head + text(random() % 4) + tail;
        std::string actual = head + text(random() % 4) + tail;
        if (random() % 3 == 0 && !actual.empty())
            actual.pop_back();
        std::map<std::string, long> balance;
        for (const auto& [from, sign] : {std::pair{&expected, 1}, std::pair{&actual, -1}}) {
            std::istringstream lines(*from);
            for (std::string line; std::getline(lines, line);) {
                if (line.ends_with('\r'))
                    line.pop_back();
                balance[line] += sign;
            }
        }
        std::set<std::string> want;
        for (const auto& [line, left] : balance)
            if (left != 0)
                want.insert(line.substr(0, line.find('=')));
        const std::vector<std::string> names = ChangedSettings(expected, actual);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want)
            << expected << "|" << actual;
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    }
}

} // namespace

} // namespace cadrelo
