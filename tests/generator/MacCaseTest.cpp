// The letter case of the MACs in the phones' file names: as the list writes them, or all small or
// all capital letters whatever it writes. One phone has one file in any letter case: a file
// under another spelling of its MAC is its file, renamed to the chosen case by replace, as plan
// says; an orphan is removed under its own name; export gives the phone's file in the chosen case.

#include "generator/Export.h"
#include "generator/StandardFile.h"
#include "platform/Paths.h"

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

using namespace testsupport;

namespace {

// The list's one phone, its MAC in both cases.
const std::string Mixed = "0004f2A1b2C1";
const std::string Lower = "0004f2a1b2c1";
const std::string Upper = "0004F2A1B2C1";
const std::string Exists = "log: Line parse error on line:1 >>> New Configuration File exist, "
                           "Maybe duplicate MAC address in the input file !!!\n";

struct TMacCaseCase {
    const char* Name;
    TMacCase Case;
    // What stands in the folder before the run: each a file's MAC as its name spells it, ":" and
    // the password of the phone's file there ("pw": the run's bytes; "old": an older file).
    std::vector<std::string> Standing;
    bool Replace, Prune;
    std::string Plan;            // what plan says
    std::string Told;            // what generate tells
    std::set<std::string> After; // the names in the folder after the run
};

void PrintTo(const TMacCaseCase& c, std::ostream* out) {
    *out << c.Name;
}

const TMacCaseCase MacCaseCases[] = {
    {"AsWritten",
     TMacCase::AsWritten,
     {},
     false,
     false,
     "new " + Mixed + "\n",
     "wrote " + Mixed + ".dat\n",
     {Mixed + ".dat"}},
    {"Lower",
     TMacCase::Lower,
     {},
     false,
     false,
     "new " + Lower + "\n",
     "wrote " + Lower + ".dat\n",
     {Lower + ".dat"}},
    {"Upper",
     TMacCase::Upper,
     {},
     false,
     false,
     "new " + Upper + "\n",
     "wrote " + Upper + ".dat\n",
     {Upper + ".dat"}},
    {"InTheCaseAlready",
     TMacCase::Upper,
     {Upper + ":pw"},
     true,
     false,
     "same " + Upper + "\n",
     "unchanged " + Upper + ".dat\n",
     {Upper + ".dat"}},
    // The file under the list's spelling is the phone's: existing, or renamed by replace.
    {"AsWrittenExisting",
     TMacCase::Upper,
     {Mixed + ":pw"},
     false,
     false,
     "changed " + Upper + ": renamed from " + Mixed + ".dat\n",
     Exists,
     {Mixed + ".dat"}},
    {"AsWrittenRenamed",
     TMacCase::Upper,
     {Mixed + ":pw"},
     true,
     false,
     "changed " + Upper + ": renamed from " + Mixed + ".dat\n",
     "renamed " + Mixed + ".dat to " + Upper + ".dat\nunchanged " + Upper + ".dat\n",
     {Upper + ".dat"}},
    {"OtherCaseRenamedAndReplaced",
     TMacCase::Lower,
     {Upper + ":old"},
     true,
     false,
     "changed " + Lower + ": renamed from " + Upper + ".dat, ph1Realm1RegisterPass\n",
     "renamed " + Upper + ".dat to " + Lower + ".dat\nreplaced " + Lower + ".dat\n",
     {Lower + ".dat"}},
    // An orphan keeps its own name, whatever the chosen case.
    {"OrphanInItsOwnCase",
     TMacCase::Upper,
     {"0004f2ffffff:pw"},
     true,
     true,
     "new " + Upper + "\norphan 0004f2ffffff.dat\n",
     "wrote " + Upper + ".dat\nremoved 0004f2ffffff.dat\n",
     {Upper + ".dat"}},
#ifndef _WIN32
    // The phone's file in the chosen case stays; its second file, in the other case, is the orphan.
    {"SecondFileInTheOtherCase",
     TMacCase::Lower,
     {Upper + ":pw", Lower + ":pw"},
     true,
     true,
     "same " + Lower + "\norphan " + Upper + ".dat\n",
     "unchanged " + Lower + ".dat\nremoved " + Upper + ".dat\n",
     {Lower + ".dat"}},
#endif
};

// A name as the folder's listing is compared: as it is, but on Windows in small letters. Wine,
// which runs the Windows tests, renames a file to another letter case of its name without an
// error and keeps the old spelling, where Windows takes the new one; the run's events say the
// case.
std::string Spelt(std::string name) {
#ifdef _WIN32
    PutInCase(name, TMacCase::Lower);
#endif
    return name;
}

class MacCaseNames : public testing::TestWithParam<TMacCaseCase> {};

TEST_P(MacCaseNames, NameEveryPhonesFileInTheCase) {
    const TMacCaseCase& c = GetParam();
    TDeploymentFolder f;
    for (const std::string& standing : c.Standing)
        f.Put(standing.substr(0, 12) + ".dat", PhoneFile(Mixed, standing.substr(13), KeyA));
    f.List({Line(Mixed, "pw")});
    const TDeployment deployment = f.At(KeyA, "MACLIST.TXT", "", c.Case);

    TEventLog plan(f.Folder());
    PlanDeployment(deployment, plan);
    EXPECT_EQ(plan.Text(), c.Plan);

    TRunOptions options;
    options.Replace = c.Replace;
    options.Prune = c.Prune;
    TEventLog log(f.Folder());
    GenerateConfigurations(deployment, options, log);
    EXPECT_EQ(log.Text(), c.Told);
    std::set<std::string> after, expected;
    for (const auto& entry : std::filesystem::directory_iterator(f.Dir.Path("phones")))
        after.insert(Spelt(entry.path().filename().string()));
    for (const std::string& name : c.After)
        expected.insert(Spelt(name));
    EXPECT_EQ(after, expected);
    // Whatever its name, the phone's file holds what the run writes for its line.
    if (c.After.size() == 1 && !c.Told.starts_with("log:")) {
        EXPECT_EQ(f.Phone(*c.After.begin()), PhoneFile(Mixed, "pw", KeyA));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, MacCaseNames, testing::ValuesIn(MacCaseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class TLeftOut : public TReport {
public:
    void Heard(const TEvent& event) override {
        if (event.Kind == TEvent::LeftOut)
            Said += event.File + ": " + event.Text + "\n";
    }
    std::string Said;
};

// export reads names and makes none: each line gives the MAC as its file's name writes it; of a
// phone's two files, the one in the chosen case is its file (else the first by name).
TEST(MacCaseExport, TakesThePhonesFileInTheCase) {
    if (HostPathStyle == TPathStyle::Windows)
        GTEST_SKIP() << "a Windows folder holds no two names that differ in letter case alone";
    const struct {
        TMacCase Case;
        std::string Exported; // the MAC of the line
        std::string Beside;   // the file the other one is left out beside
    } rows[] = {
        {TMacCase::AsWritten, Upper, Upper},
        {TMacCase::Upper, Upper, Upper},
        {TMacCase::Lower, Lower, Lower},
    };
    TDeploymentFolder f;
    f.Put(Upper + ".dat", PhoneFile(Mixed, "pw", KeyA));
    f.Put(Lower + ".dat", PhoneFile(Mixed, "pw", KeyA));
    f.Put("0004f2ffffff.dat", PhoneFile(Mixed, "pw", KeyA));
    TTemplate tpl;
    ASSERT_EQ(LoadTemplate(f.Dir.Path("Standardcfg.dat"), tpl).Outcome, TTemplateOutcome::Loaded);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Exported);
        std::ostringstream out;
        TLeftOut log;
        ExportList(f.At(KeyA, "MACLIST.TXT", "", row.Case), tpl, out, log);
        const std::string other = row.Exported == Upper ? Lower : Upper;
        // The lone file of another phone keeps its small letters in every case.
        const std::string values = Line(Mixed, "pw").substr(12) + "\n";
        EXPECT_EQ(out.str(), row.Exported + values + "0004f2ffffff" + values);
        EXPECT_EQ(WithoutFolder(log.Said, f.Folder()),
                  other + ".dat: a second file of its phone, beside " + row.Beside + ".dat\n");
    }
}

} // namespace

} // namespace cadrelo
