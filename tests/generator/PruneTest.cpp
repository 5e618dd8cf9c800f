// What a run with Prune removes from the phones' folder, and when it removes nothing at all: the
// orphans are the regular files named like the run's phones' files whose phone the list does not
// hold; any doubt about the list holds them all back.

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cadrelo {

using namespace testsupport;
namespace fs = std::filesystem;
using THeld = TRunResult::TPruneHeld;

namespace {

const std::string A = Line("0004F2000001", "pw");
const std::string B = Line("0004F2000002", "pw");

struct TPruneCase {
    const char* Name;
    std::vector<std::string> List;
    // What stands in the folder beside the files of A and B: a name, then what it is ("<folder>",
    // "<link>" to A's file) or its bytes.
    std::map<std::string, std::string> Files;
    std::set<std::string> Removed;
    THeld Held = THeld::No;
    std::string FirstWarning = {};
};

void PrintTo(const TPruneCase& c, std::ostream* out) {
    *out << c.Name;
}

const std::string Orphan = "0004F2000009.dat";
const std::map<std::string, std::string> AnOrphan = {{Orphan, "an orphan"}};

const TPruneCase PruneCases[] = {
    {"OrphansAlone",
     {A},
     {{Orphan, "an orphan"},
      {"0004f2000008.dat", "an orphan in small letters"},
      {"x-0004F2000007.dat", "another prefix's file"},
      {"0004F200000.dat", "11 digits"},
      {"0004F20000070.dat", "13 digits"},
      {"0004F200000G.dat", "not hexadecimal"},
      {"0004F2000006.DAT", "another extension"},
      {"0004F2000005.dat.bak", "a copy"},
      {"Standardcfg.dat", "a standard file"},
      {"0004F2000004.dat", "<folder>"}},
     {Orphan, "0004f2000008.dat", "0004F2000002.dat"}},
    {"NoOrphan", {A, B}, {}, {}},
    {"ARejectedLine", {A, B, "4F2000009,Damaged,1,1,p"}, AnOrphan, {}, THeld::RejectedLine},
    {"RejectedLinesAlone", {"4F2000009,Damaged,1,1,p"}, AnOrphan, {}, THeld::RejectedLine},
    {"AnEmptyList", {}, AnOrphan, {}, THeld::NoPhone},
    {"CommentsAlone", {"# phones", "$ none yet"}, AnOrphan, {}, THeld::NoPhone},
    {"AMacASpreadsheetMayHaveMadeANumber",
     {A, B, "805000000000,Zoe,209,209,secret-z"},
     AnOrphan,
     {},
     THeld::Warning,
     "Warning on line:3 >>> the MAC address 805000000000 ends in 9 zeros: a spreadsheet may have "
     "read an \"E\" in it as an exponent, and this may not be the phone's MAC"},
    {"AValueInQuotes",
     {A, B, "0004F2000003,\"Vertrieb Nord\",201,201,pw"},
     AnOrphan,
     {},
     THeld::Warning,
     "Warning on line:3 >>> the value of column 2 is in quotes, as a spreadsheet writes a value "
     "that holds a blank or a quote, and the run takes the quotes as part of the value"},
    {"NotUtf8Text",
     {A, B,
      "0004F2000003,Gesch\xe4"
      "ftsf\xfchrung,201,201,pw"},
     AnOrphan,
     {},
     THeld::Warning,
     "Warning on line:3 >>> the value of column 2 is not UTF-8 text, and the phone gets the bytes "
     "as they stand, which may not be the letters the spreadsheet showed"},
    {"CutShortByACtrlZ",
     {A, "\x1a" + B},
     AnOrphan,
     {},
     THeld::Warning,
     "Warning on line:2 >>> a Ctrl-Z byte ends the list here, as in the text files of old, and "
     "the text after it is not read"},
#ifndef _WIN32
    // A file whose phone the list spells otherwise is no orphan (its name becomes the list's, which
    // a Windows folder may show in its old letter case).
    {"TheListsMacInAnyLetterCase", {"0004f2000001,Anna,0001,reg,pw", B}, AnOrphan, {Orphan}},
    // A link is never removed, to a phone's file or to nothing; a second file of a listed phone
    // beside the list's is.
    {"LinksNever",
     {A},
     {{Orphan, "<link>"}, {"0004F2000008.dat", "<dangling>"}},
     {"0004F2000002.dat"}},
    {"ASecondFileOfAPhone", {A, B}, {{"0004f2000001.dat", "a second file"}}, {"0004f2000001.dat"}},
#endif
};

class Prune : public testing::TestWithParam<TPruneCase> {};

TEST_P(Prune, RemovesTheOrphansOrNothing) {
    const TPruneCase& c = GetParam();
    TDeploymentFolder f;
    f.Made({A, B}, KeyA);
    for (const auto& [name, what] : c.Files)
        if (what == "<folder>")
            fs::create_directory(f.Dir.Path("phones/" + name));
        else if (what == "<link>")
            fs::create_symlink("0004F2000001.dat", f.Dir.Path("phones/" + name));
        else if (what == "<dangling>")
            fs::create_symlink("nowhere.dat", f.Dir.Path("phones/" + name));
        else
            f.Put(name, what);
    f.List(c.List);
    const auto before = f.Dir.Contents();

    TRunOptions options;
    options.Replace = options.Prune = true;
    TEventLog log(f.Folder());
    const TRunResult r = f.Generate(KeyA, options, log);

    std::string removed;
    auto kept = before;
    for (const std::string& name : c.Removed) {
        removed += "removed " + name + "\n";
        kept.erase("phones/" + name);
    }
    std::string heard;
    for (const std::string& event : log.Events)
        if (event.starts_with("removed "))
            heard += event + "\n";
    EXPECT_EQ(heard, removed);
    EXPECT_EQ(r.Removed, c.Removed.size());
    EXPECT_EQ(r.PruneHeld, c.Held);
    EXPECT_EQ(r.FirstWarning, c.FirstWarning);
    EXPECT_EQ(r.Warnings, c.FirstWarning.empty() ? 0u : 1u);
    // Nothing else is touched: what stood there stands, but for the listed phones' files that
    // the run wrote or gave the list's spelling (replace's business).
    for (const std::string& event : log.Events) {
        const std::size_t to = event.find(" to ");
        if (event.starts_with("wrote "))
            kept["phones/" + event.substr(6)] = f.Phone(event.substr(6));
        else if (event.starts_with("renamed ") && to != std::string::npos) {
            kept["phones/" + event.substr(to + 4)] = kept["phones/" + event.substr(8, to - 8)];
            kept.erase("phones/" + event.substr(8, to - 8));
        }
    }
    EXPECT_EQ(f.Dir.Contents(), kept);
}

INSTANTIATE_TEST_SUITE_P(Lists, Prune, testing::ValuesIn(PruneCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo
