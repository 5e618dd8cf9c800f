// What a run does at a phone's name, by what stands there: what plan says of it, what generate
// does without --replace and with it, and the bytes left at the name. One table, so that plan's
// line and generate's deed come from one verdict.

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace cadrelo {

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The phone of every row, and its list line; its MAC's last digits have no letter, so that another
// spelling of it makes the same text.
const std::string Mac = "0004F2A00001";
const std::string Name = Mac + ".dat";
const std::string Exists = "log: Line parse error on line:1 >>> New Configuration File exist, "
                           "Maybe duplicate MAC address in the input file !!!\n";
const std::string NotUnderKey = "not under this key; rekey moves a deployment to a new key";
const std::string NotPlain = "not a plain phone's file; decrypt makes an encrypted one plain";

// What stands at the phone's name before the run, made for a run under `key` (none: plain).
enum class TStanding {
    Nothing,
    Same,         // the run's file, with the bytes the run writes
    Changed,      // the run's file, an older password in it
    OtherKey,     // a phone's file under KeyB (encrypted run) or KeyA (plain run)
    Plain,        // a plain phone's file, in an encrypted run
    NoPhonesFile, // a text without a key line
    CutShort,     // the run's file cut short of a whole block
    Empty,        // an empty file
    Folder,
#ifndef _WIN32
    Link,         // a link to a file that holds the bytes the run writes
    DanglingLink, // a link to nothing
    Pipe,
    SpeltSame,    // the phone's file under its MAC in small letters, the bytes the run writes
    SpeltChanged, // the same, an older password in it
#endif
};

void Stand(const TDeploymentFolder& f, TStanding standing, const std::string& key) {
    const std::string lower = "0004f2a00001";
    switch (standing) {
    case TStanding::Nothing:
        return;
    case TStanding::Same:
        return f.Made({Line(Mac, "pw")}, key);
    case TStanding::Changed:
        return f.Made({Line(Mac, "old")}, key);
    case TStanding::OtherKey:
        return f.Made({Line(Mac, "pw")}, key.empty() ? KeyA : KeyB);
    case TStanding::Plain:
        return f.Made({Line(Mac, "pw")}, "");
    case TStanding::NoPhonesFile:
        return f.Put(Name, "[line1]\r\nvolume=5\r\n");
    case TStanding::CutShort:
        return f.Put(Name, PhoneFile(Mac, "pw", key).substr(0, 20));
    case TStanding::Empty:
        return f.Put(Name, "");
    case TStanding::Folder:
        fs::create_directory(f.Dir.Path("phones/" + Name));
        return;
#ifndef _WIN32
    case TStanding::Link:
        f.Dir.Write("target.dat", PhoneFile(Mac, "pw", key));
        fs::create_symlink("../target.dat", f.Dir.Path("phones/" + Name));
        return;
    case TStanding::DanglingLink:
        fs::create_symlink("nowhere.dat", f.Dir.Path("phones/" + Name));
        return;
    case TStanding::Pipe:
        ASSERT_EQ(::mkfifo(f.Dir.Path("phones/" + Name).c_str(), 0600), 0);
        return;
    case TStanding::SpeltSame:
    case TStanding::SpeltChanged:
        f.Made({Line(lower, standing == TStanding::SpeltSame ? "pw" : "old")}, key);
        return;
#endif
    }
}

struct TReplaceCase {
    const char* Name;
    TStanding Standing;
    bool Plain;          // a plain run; else under KeyA
    bool OtherKeys;      // with ReplaceOtherKeys
    std::string Plan;    // what plan says of the phone (never with ReplaceOtherKeys)
    std::string Write;   // what generate tells without Replace
    std::string Replace; // what generate tells with Replace
    bool Kept;           // what stands at the name is left as it was; else it is the run's file
};

void PrintTo(const TReplaceCase& c, std::ostream* out) {
    *out << c.Name;
}

const std::string Wrote = "wrote " + Name + "\n";
const std::string Replaced = "replaced " + Name + "\n";
const std::string Unchanged = "unchanged " + Name + "\n";
const std::string New = "new " + Mac + "\n";
const std::string Same = "same " + Mac + "\n";
const std::string ChangedPass = "changed " + Mac + ": ph1Realm1RegisterPass\n";
const std::string Unreadable = "unreadable " + Mac + "\n";

const TReplaceCase ReplaceCases[] = {
    {"Nothing", TStanding::Nothing, false, false, New, Wrote, Wrote, false},
    {"NothingPlain", TStanding::Nothing, true, false, New, Wrote, Wrote, false},
    {"Same", TStanding::Same, false, false, Same, Exists, Unchanged, true},
    {"SamePlain", TStanding::Same, true, false, Same, Exists, Unchanged, true},
    {"Changed", TStanding::Changed, false, false, ChangedPass, Exists, Replaced, false},
    {"ChangedPlain", TStanding::Changed, true, false, ChangedPass, Exists, Replaced, false},
    {"OtherKey", TStanding::OtherKey, false, false, Unreadable, Exists,
     "left " + Name + ": " + NotUnderKey + "\n", true},
    {"OtherKeyReplaced", TStanding::OtherKey, false, true, "", Exists, Replaced, false},
    {"EncryptedInAPlainRun", TStanding::OtherKey, true, false, Unreadable, Exists,
     "left " + Name + ": " + NotPlain + "\n", true},
    {"EncryptedInAPlainRunReplaced", TStanding::OtherKey, true, true, "", Exists, Replaced, false},
    {"PlainInAnEncryptedRun", TStanding::Plain, false, false, Unreadable, Exists,
     "left " + Name + ": " + NotUnderKey + "\n", true},
    {"PlainInAnEncryptedRunReplaced", TStanding::Plain, false, true, "", Exists, Replaced, false},
    {"NoPhonesFile", TStanding::NoPhonesFile, false, false, Unreadable, Exists,
     "left " + Name + ": " + NotUnderKey + "\n", true},
    {"NoPhonesFilePlain", TStanding::NoPhonesFile, true, false, Unreadable, Exists,
     "left " + Name + ": " + NotPlain + "\n", true},
    {"NoPhonesFileReplaced", TStanding::NoPhonesFile, false, true, "", Exists, Replaced, false},
    {"CutShort", TStanding::CutShort, false, false, Unreadable, Exists,
     "left " + Name + ": " + NotUnderKey + "\n", true},
    {"Empty", TStanding::Empty, false, false, Unreadable, Exists,
     "left " + Name + ": " + NotUnderKey + "\n", true},
    {"EmptyPlain", TStanding::Empty, true, false, Unreadable, Exists,
     "left " + Name + ": " + NotPlain + "\n", true},
    // A name taken by anything but a regular file is never replaced, not even on request.
    {"Folder", TStanding::Folder, false, false, Unreadable, Exists, Exists, true},
    {"FolderReplaced", TStanding::Folder, false, true, "", Exists, Exists, true},
#ifndef _WIN32
    {"Link", TStanding::Link, false, false, Unreadable, Exists, Exists, true},
    {"LinkReplaced", TStanding::Link, false, true, "", Exists, Exists, true},
    // Without Replace, nothing is found at the name, and the file cannot be made there.
    {"DanglingLink", TStanding::DanglingLink, false, false, Unreadable,
     "log: Line parse error on line:1 >>> Cannot create configuration file " + Name +
         " !!!\nfailed " + Name + ": File exists\n",
     Exists, true},
    {"Pipe", TStanding::Pipe, false, false, Unreadable, Exists, Exists, true},
    // The phone's file under another spelling of its MAC: renamed to the list's, then replaced
    // when it changed; without Replace, the name is taken.
    {"SpeltOtherwise", TStanding::SpeltSame, false, false,
     "changed " + Mac + ": renamed from 0004f2a00001.dat\n", Exists,
     "renamed 0004f2a00001.dat to " + Name + "\n" + Unchanged, false},
    {"SpeltOtherwiseChanged", TStanding::SpeltChanged, false, false,
     "changed " + Mac + ": renamed from 0004f2a00001.dat, ph1Realm1RegisterPass\n", Exists,
     "renamed 0004f2a00001.dat to " + Name + "\n" + Replaced, false},
#endif
};

class ReplaceStanding : public testing::TestWithParam<TReplaceCase> {};

// The counts of a run that told `told` of its one phone.
void ExpectCounts(const TRunResult& r, const std::string& told) {
    EXPECT_EQ(r.Written, told.ends_with(Wrote) || told.ends_with(Replaced) ? 1u : 0u);
    EXPECT_EQ(r.Replaced, told.ends_with(Replaced) ? 1u : 0u);
    EXPECT_EQ(r.Unchanged, told.ends_with(Unchanged) ? 1u : 0u);
    EXPECT_EQ(r.Left, told.starts_with("left ") ? 1u : 0u);
    EXPECT_EQ(r.Existing, told == Exists ? 1u : 0u);
    EXPECT_EQ(r.Rejected, told.find("Cannot create") != std::string::npos ? 1u : 0u);
}

TEST_P(ReplaceStanding, PlanSaysWhatGenerateDoes) {
    const TReplaceCase& c = GetParam();
    TDeploymentFolder f;
    const std::string key = c.Plain ? "" : KeyA;
    Stand(f, c.Standing, key);
    f.List({Line(Mac, "pw")});
    const auto before = f.Dir.Contents();
    const auto stamp = [&] {
        const fs::path at = f.Dir.Path("phones/" + Name);
        return fs::is_regular_file(fs::symlink_status(at)) ? fs::last_write_time(at)
                                                           : fs::file_time_type{};
    };
    // A time stamp an hour old, so that a file written again shows.
    if (fs::is_regular_file(fs::symlink_status(f.Dir.Path("phones/" + Name))))
        fs::last_write_time(f.Dir.Path("phones/" + Name), stamp() - std::chrono::hours(1));
    const auto stampBefore = stamp();

    if (!c.OtherKeys) {
        const TPlanSaid plan = f.Plan(key);
        EXPECT_EQ(plan.Out, c.Plan);
        EXPECT_EQ(plan.Warnings, "");
        EXPECT_EQ(plan.Result.New + plan.Result.Changed + plan.Result.Same + plan.Result.Unreadable,
                  1u);
        EXPECT_EQ(plan.Result.Unreadable, c.Plan == Unreadable ? 1u : 0u);
        EXPECT_EQ(plan.Result.Changed, c.Plan.starts_with("changed ") ? 1u : 0u);
        EXPECT_EQ(f.Dir.Contents(), before);
        EXPECT_EQ(stamp(), stampBefore);
    }

    TRunOptions options;
    if (c.Standing != TStanding::Nothing) {
        TEventLog log(f.Folder());
        const TRunResult r = f.Generate(key, options, log);
        EXPECT_EQ(log.Text(), c.Write);
        ExpectCounts(r, c.Write);
        EXPECT_EQ(f.Dir.Contents(), before);
    }

    options.Replace = true;
    options.ReplaceOtherKeys = c.OtherKeys;
    TEventLog log(f.Folder());
    const TRunResult r = f.Generate(key, options, log);
    EXPECT_EQ(log.Text(), c.Replace);
    ExpectCounts(r, c.Replace);
    auto after = f.Dir.Contents();
    if (c.Kept) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(stamp(), stampBefore);
    } else {
        // The run's file at the list's name, byte for byte, and nothing else changed.
        EXPECT_EQ(after["phones/" + Name], PhoneFile(Mac, "pw", key));
        after.erase("phones/" + Name);
        auto rest = before;
        rest.erase("phones/" + Name);
        rest.erase("phones/0004f2a00001.dat");
        EXPECT_EQ(after, rest);
    }
    if (c.Replace == Unchanged) {
        EXPECT_EQ(stamp(), stampBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ReplaceStanding, testing::ValuesIn(ReplaceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo
