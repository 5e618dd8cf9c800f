#include "generator/Deployment.h"
#include "generator/Export.h"
#include "generator/GenerationRun.h"
#include "generator/Plan.h"
#include "generator/Rekey.h"
#include "generator/StandardFile.h"
#include "platform/Paths.h"

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

using namespace testsupport;

namespace {

// plan, rekey, export and generate on one folder of phones' files that generate wrote, in a
// temporary folder: each takes the deployment as generate does.
class DeploymentCommands : public testing::Test, protected TDeploymentFolder {
protected:
    // The phones' files generate writes for `lines` under `key` (none: plain).
    void Generate(const std::vector<std::string>& lines, const std::string& key) const {
        Made(lines, key);
    }
    std::string Phone(const std::string& mac) const {
        return TDeploymentFolder::Phone(mac + ".dat");
    }
};

// What a rekey hears of each file, by name.
class TRekeyEvents : public TReport {
public:
    void Heard(const TEvent& event) override {
        if (event.Kind == TEvent::Rekeyed)
            Said[event.File] = "rekeyed";
        if (event.Kind == TEvent::Already)
            Said[event.File] = "already";
        if (event.Kind == TEvent::Left)
            Said[event.File] = "left alone";
    }
    std::map<std::string, std::string> Said;
};

class TLeftOut : public TReport {
public:
    void Heard(const TEvent& event) override {
        if (event.Kind != TEvent::LeftOut)
            return;
        Files.push_back(event.File);
        Why.push_back(event.Text);
    }
    std::vector<std::string> Files, Why;
};

// Each phone has one file, whatever the letter case of its MAC: replace gives a file under
// another spelling the list's (renamed, then replaced when it changed), and plan says so; a second
// file beside the list's is an orphan for prune, and export gives each phone once. A file that is
// not the run's is left under its own name.
TEST_F(DeploymentCommands, OnePhoneHasOneFileInAnyLetterCase) {
    if (HostPathStyle == TPathStyle::Windows)
        GTEST_SKIP() << "a Windows folder holds no two names that differ in letter case alone";
    // Each file: the MAC as spelt, a colon, its key (A or B), a colon, its password.
    const struct {
        std::string Mac; // as the list spells it
        std::vector<std::string> Files;
        std::string Planned;
        std::vector<std::string> After; // the names of its files after replace and prune
    } rows[] = {
        {"0004F2000001",
         {"0004f2000001:A:pw"},
         "changed 0004F2000001: renamed from P0004f2000001.dat",
         {"0004F2000001.dat"}},
        {"0004F2000002",
         {"0004f2000002:A:old"},
         "changed 0004F2000002: renamed from P0004f2000002.dat, ph1Realm1RegisterPass",
         {"0004F2000002.dat"}},
        {"0004f2000003",
         {"0004F2000003:A:pw"},
         "changed 0004f2000003: renamed from P0004F2000003.dat",
         {"0004f2000003.dat"}},
        {"0004F2000004",
         {"0004F2000004:A:pw", "0004f2000004:A:old"},
         "same 0004F2000004",
         {"0004F2000004.dat"}},
        {"0004F2000005", {"0004f2000005:B:pw"}, "unreadable 0004F2000005", {"0004f2000005.dat"}},
    };
    std::string list, planned, orphans;
    std::set<std::string> after;
    // Each file made alone, as generate makes no second file of a phone.
    std::filesystem::create_directory(Dir.Path("made"));
    for (const auto& row : rows) {
        for (const std::string& file : row.Files) {
            const std::string key = file.substr(13, 1) == "A" ? KeyA : KeyB;
            Generate({Line(file.substr(0, 12), file.substr(15))}, key);
            const std::string name = file.substr(0, 12) + ".dat";
            std::filesystem::rename(Dir.Path("phones/" + name), Dir.Path("made/" + name));
        }
        list += Line(row.Mac, "pw") + "\n";
        planned += row.Planned + "\n";
        after.insert(row.After.begin(), row.After.end());
    }
    std::filesystem::remove(Dir.Path("phones"));
    std::filesystem::rename(Dir.Path("made"), Dir.Path("phones"));
    const std::string folder = Dir.Path("phones") + "/";
    const auto paths = [&](std::string said) {
        for (std::size_t at = said.find(" P"); at != std::string::npos; at = said.find(" P", at))
            said.replace(at + 1, 1, folder);
        return said;
    };
    Dir.Write("MACLIST.TXT", list);
    const TDeployment deployment = At(KeyA);

    // Before the run, export gives each phone once: the first of its files by name.
    TTemplate tpl;
    ASSERT_EQ(LoadTemplate(Dir.Path("Standardcfg.dat"), tpl).Outcome, TTemplateOutcome::Loaded);
    std::ostringstream exported;
    TLeftOut leftOut;
    ExportList(deployment, tpl, exported, leftOut);
    EXPECT_EQ(exported.str(), Line("0004F2000003", "pw") + "\n" + Line("0004F2000004", "pw") +
                                  "\n" + Line("0004f2000001", "pw") + "\n" +
                                  Line("0004f2000002", "old") + "\n");
    EXPECT_EQ(leftOut.Files,
              (std::vector<std::string>{folder + "0004f2000004.dat", folder + "0004f2000005.dat"}));
    EXPECT_EQ(leftOut.Why.at(0),
              "a second file of its phone, beside " + folder + "0004F2000004.dat");

    TEventLog plan;
    const TPlanResult result = PlanDeployment(deployment, plan);
    EXPECT_EQ(plan.Text(), paths(planned) + "orphan " + folder + "0004f2000004.dat\n");
    EXPECT_EQ(result.Changed, 3u);
    EXPECT_EQ(result.Orphans, 1u);

    TRunOptions options;
    options.Replace = options.Prune = true;
    testsupport::TMemoReport log;
    const TRunResult run = GenerateConfigurations(deployment, options, log);
    EXPECT_EQ(run.Written, 1u);   // the changed password
    EXPECT_EQ(run.Unchanged, 3u); // two renamed, and the phone that has its file
    EXPECT_EQ(run.Left, 1u);
    EXPECT_EQ(run.Removed, 1u);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path("phones")))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, after);
    // Each renamed or replaced file holds what generate writes for the list's line.
    for (const char* mac : {"0004F2000001", "0004F2000002", "0004f2000003"}) {
        const std::string made = Phone(mac);
        std::filesystem::remove(Dir.Path(std::string("phones/") + mac + ".dat"));
        Generate({Line(mac, "pw")}, KeyA);
        EXPECT_EQ(made, Phone(mac)) << mac;
    }
    TEventLog again;
    PlanDeployment(deployment, again);
    EXPECT_EQ(again.Text(), "same 0004F2000001\nsame 0004F2000002\nsame 0004f2000003\nsame "
                            "0004F2000004\nunreadable 0004F2000005\n");
}

// export and rekey read the names the deployment's prefix gives, and no other: a file whose name
// merely ends in a MAC is not a phone's file.
TEST_F(DeploymentCommands, ExportAndRekeyReadOnlyTheNamesOfTheDeploymentsPrefix) {
    Generate({Line("0004F2000001", "pw")}, KeyA);
    std::filesystem::copy_file(Dir.Path("phones/0004F2000001.dat"),
                               Dir.Path("phones/my backup 0004F2000002.dat"));
    TTemplate tpl;
    ASSERT_EQ(LoadTemplate(Dir.Path("Standardcfg.dat"), tpl).Outcome, TTemplateOutcome::Loaded);
    for (const std::string prefix : {"", "my backup "}) {
        SCOPED_TRACE(prefix);
        const std::string mac = prefix.empty() ? "0004F2000001" : "0004F2000002";
        const TDeployment deployment({{}, nullptr, Dir.Path("Standardcfg.dat")},
                                     TPhoneFolder(Dir.Path("phones"), prefix, true, KeyA));
        std::ostringstream out;
        TLeftOut log;
        const TExportResult exported = ExportList(deployment, tpl, out, log);
        // The backup holds phone 0001's text: its line is that phone's under the MAC of its name.
        EXPECT_EQ(out.str(), mac + ",Anna,0001,reg,pw\n");
        EXPECT_EQ(exported.Files, 1u);
        EXPECT_EQ(exported.Exported, 1u);

        const TDeployment moved(TPhoneFolder(Dir.Path("phones"), prefix, true, KeyB));
        TRekeyEvents events;
        const TRekeyResult rekeyed = RekeyFolder(moved, TRunKey(KeyA), events);
        EXPECT_EQ(rekeyed.Rekeyed, 1u);
        EXPECT_EQ(events.Said,
                  (std::map<std::string, std::string>{{moved.FileName(mac), "rekeyed"}}));
    }
    // A prefix that names no file finds none, and an export writes nothing, not even a workbook.
    const TDeployment none({{}, nullptr, Dir.Path("Standardcfg.dat")},
                           TPhoneFolder(Dir.Path("phones"), "none-", true, KeyB));
    const std::optional<TWorkbookKind> formats[] = {std::nullopt, TWorkbookKind::Xlsx,
                                                    TWorkbookKind::Ods};
    for (const std::optional<TWorkbookKind> format : formats) {
        std::ostringstream out;
        TLeftOut log;
        const TExportResult exported = ExportList(none, tpl, out, log, format);
        EXPECT_EQ(exported.Files, 0u);
        EXPECT_EQ(out.str(), "");
    }
    TRekeyEvents events;
    const TRekeyResult rekeyed = RekeyFolder(none, TRunKey(KeyA), events);
    EXPECT_EQ(rekeyed.Rekeyed + rekeyed.Already + rekeyed.LeftAlone, 0u);
}

} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CADRELO_NO_HUGE_ALLOCATION
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
#define CADRELO_NO_HUGE_ALLOCATION
#endif

// A phone's file too large to hold in memory (a sparse file of terabytes) is named and left; the
// other phones go on. Not where the sanitizer ends the program at such an allocation.
TEST_F(DeploymentCommands, AFileTooLargeToHoldIsLeftAndTheRestGoOn) {
#ifdef CADRELO_NO_HUGE_ALLOCATION
    GTEST_SKIP() << "a sanitized program ends at an allocation of terabytes";
#endif
    Generate({Line("0004F2000001", "pw"), Line("0004F2000002", "pw")}, KeyA);
    Dir.Write("MACLIST.TXT", Line("0004F2000001", "pw") + "\n" + Line("0004F2000002", "pw") + "\n");
    std::error_code failed;
    std::filesystem::resize_file(Dir.Path("phones/0004F2000001.dat"), std::uintmax_t{1} << 43,
                                 failed);
    if (failed)
        GTEST_SKIP() << "no sparse file of 8 TiB here: " << failed.message();
    const TDeployment deployment = At(KeyA);
    TEventLog told;
    const TPlanResult plan = PlanDeployment(deployment, told);
    EXPECT_EQ(told.Text(), "unreadable 0004F2000001\nsame 0004F2000002\n");
    EXPECT_TRUE(plan.Failure.empty()) << plan.Failure;

    TTemplate tpl;
    ASSERT_EQ(LoadTemplate(Dir.Path("Standardcfg.dat"), tpl).Outcome, TTemplateOutcome::Loaded);
    std::ostringstream list;
    TLeftOut log;
    const TExportResult exported = ExportList(deployment, tpl, list, log);
    EXPECT_EQ(list.str(), Line("0004F2000002", "pw") + "\n");
    EXPECT_EQ(log.Files, std::vector<std::string>{deployment.FileName("0004F2000001")});
    EXPECT_EQ(log.Why, std::vector<std::string>{"too large to read into memory"});
    EXPECT_EQ(exported.Exported, 1u);
}

} // namespace cadrelo
