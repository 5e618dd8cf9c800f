// Runs that meet a hostile folder: outputs that cannot be created, inputs that cannot be read or
// vanish, names already taken. Each reports in the log and leaves every file it did not create as
// it was; nothing partial or plain is left behind.

#include "generator/GenerationRun.h"
#include "generator/KeyText.h"
#include "generator/Staging.h"

#include "tests/ChildProcess.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace cadrelo {

namespace fs = std::filesystem;
using testsupport::RunInChild;
using testsupport::TTempDir;

namespace {

using TFiles = std::map<std::string, std::string>;

const std::string Key = "Fault#K1";
const std::string List = "0004F2A1B2C1,Anna,2101,2101,pw1\n0004F2A1B2C2,Bruno,2102,2102,pw2\n";
const std::string Tpl = "[line1]\nph1Realm1Active=1\n";

// The file of the list's first or second phone as the run writes it.
std::string Output(int phone, bool encrypt) {
    const std::string n = std::to_string(phone);
    std::string text = "[line1]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=" +
                       std::string(phone == 1 ? "Anna" : "Bruno") + "\r\nph1Realm1UserName=210" +
                       n + "\r\nph1Realm1RegisterName=210" + n + "\r\nph1Realm1RegisterPass=pw" +
                       n + "\r\n";
    return encrypt ? StageAndEncrypt(text, TRunKey(Key)) : text;
}

const std::string Done = "# Done ! \r\n";
const std::string Exists = " >>> New Configuration File exist, Maybe duplicate MAC address in the "
                           "input file !!!\r\n";
std::string CannotCreate(const std::string& name) {
    return " >>> Cannot create configuration file {dir}" + name + " !!!\r\n";
}

struct TFaultCase {
    const char* Name;
    bool Encrypt;
    // The folder before the run: the lists are in/MACLIST.TXT and out/Standardcfg.dat unless the
    // paths below say otherwise.
    std::function<void(const TTempDir&)> Arrange;
    // Permissions taken away for the run; the run then goes as an unprivileged user.
    std::vector<std::pair<std::string, fs::perms>> Locked;
    // Done by someone else once the run has read the first line.
    std::function<void(const TTempDir&)> DuringRun;
    std::string Log;                       // "{dir}" stands for the folder
    TFiles Added;                          // files the run writes
    std::vector<std::string> Removed = {}; // entries gone afterwards (removed by DuringRun)
    std::string MacList = "in/MACLIST.TXT";
    std::string Template = "out/Standardcfg.dat";
};

std::ostream& operator<<(std::ostream& os, const TFaultCase& c) {
    return os << c.Name;
}

void Lists(const TTempDir& dir) {
    dir.Write("in/MACLIST.TXT", List);
    dir.Write("out/Standardcfg.dat", Tpl);
}

// The lists, and `make` putting something in the way of the first phone's file.
std::function<void(const TTempDir&)> Taken(std::function<void(const TTempDir&)> make) {
    return [make](const TTempDir& dir) {
        Lists(dir);
        dir.Write("elsewhere/own.dat", "the administrator's own file\n");
        make(dir);
    };
}

const std::string First = "out/0004F2A1B2C1.dat";
const std::string Second = "out/0004F2A1B2C2.dat";

const TFaultCase FaultCases[] = {
    {"OutputFolderReadOnly",
     true,
     Lists,
     {{"out", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec}},
     nullptr,
     "Line parse error on line:1" + CannotCreate(First) + "Line parse error on line:2" +
         CannotCreate(Second) + Done,
     {}},

    {"MacListUnreadable",
     false,
     Lists,
     {{"in/MACLIST.TXT", fs::perms::none}},
     nullptr,
     "MAC list file cannot be opened, please check it !!!\r\n" + Done,
     {}},

    {"TemplateUnreadable",
     true,
     Lists,
     {{"out/Standardcfg.dat", fs::perms::none}},
     nullptr,
     "Standard configuration file does not exist, please check it !!!\r\n" + Done,
     {}},

    {"MacListIsAFolder",
     false,
     Lists,
     {},
     nullptr,
     "MAC list file cannot be opened, please check it !!!\r\n" + Done,
     {},
     {},
     "in"},

    {"TemplateIsAFolder",
     false,
     Lists,
     {},
     nullptr,
     "Standard configuration file does not exist, please check it !!!\r\n" + Done,
     {},
     {},
     "in/MACLIST.TXT",
     "out"},

    {"NameTakenByLinkToAFile",
     true,
     Taken(
         [](const TTempDir& dir) { fs::create_symlink("../elsewhere/own.dat", dir.Path(First)); }),
     {},
     nullptr,
     "Line parse error on line:1" + Exists + Done,
     {{Second, Output(2, true)}}},

    // Never written through: the file the link names must not appear.
    {"NameTakenByDanglingLink",
     true,
     Taken(
         [](const TTempDir& dir) { fs::create_symlink("../elsewhere/new.dat", dir.Path(First)); }),
     {},
     nullptr,
     "Line parse error on line:1" + CannotCreate(First) + Done,
     {{Second, Output(2, true)}}},

    {"NameTakenByAFolder",
     false,
     Taken([](const TTempDir& dir) { dir.Write(First + "/inside.txt", "kept\n"); }),
     {},
     nullptr,
     "Line parse error on line:1" + Exists + Done,
     {{Second, Output(2, false)}}},

    {"NameTakenByLinkToAFolder",
     false,
     Taken([](const TTempDir& dir) {
         fs::create_directory_symlink("../elsewhere", dir.Path(First));
     }),
     {},
     nullptr,
     "Line parse error on line:1" + Exists + Done,
     {{Second, Output(2, false)}}},

    // A file the run cannot even read is not seen to exist, and is still never replaced.
    {"NameTakenByUnreadableFile",
     true,
     Taken([](const TTempDir& dir) { dir.Write(First, "the administrator's own file\n"); }),
     {{"out", fs::perms::all}, {First, fs::perms::none}},
     nullptr,
     "Line parse error on line:1" + CannotCreate(First) + Done,
     {{Second, Output(2, true)}}},

    // What the run has open stays readable; it finishes as if nothing happened.
    {"InputsVanishDuringTheRun",
     true,
     Lists,
     {},
     [](const TTempDir& dir) {
         fs::remove(dir.Path("in/MACLIST.TXT"));
         fs::remove(dir.Path("out/Standardcfg.dat"));
     },
     Done,
     {{First, Output(1, true)}, {Second, Output(2, true)}},
     {"in/MACLIST.TXT", "out/Standardcfg.dat"}},

    {"OutputFolderVanishesDuringTheRun",
     true,
     Lists,
     {},
     [](const TTempDir& dir) { fs::remove_all(dir.Path("out")); },
     "Line parse error on line:2" + CannotCreate(Second) + Done,
     {},
     {"out", "out/Standardcfg.dat"}},
};

// A memo log that does something to the folder once the run has read its first line.
class TFaultLog : public testsupport::TMemoReport {
public:
    explicit TFaultLog(std::function<void()> afterFirstLine) : FAfter(std::move(afterFirstLine)) {}
    void Progress(std::uint64_t, std::uint64_t) override {
        if (FAfter && ++FLines == 1)
            FAfter();
    }

private:
    std::function<void()> FAfter;
    int FLines = 0;
};

std::string Expand(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, folder);
    return text;
}

class GenerationFault : public testing::TestWithParam<TFaultCase> {};

TEST_P(GenerationFault, ReportsAndLeavesOnlyWhatItWrote) {
    const TFaultCase& c = GetParam();
    TTempDir dir;
    c.Arrange(dir);
    TFiles expected = dir.Contents();
    for (const auto& [name, bytes] : c.Added)
        expected[name] = bytes;
    for (const auto& name : c.Removed)
        expected.erase(name);

    TRunSettings settings;
    settings.MacListPath = dir.Path(c.MacList);
    settings.TemplatePath = dir.Path(c.Template);
    settings.KeyText = Key;
    settings.Encrypt = c.Encrypt;
    std::string log;
    if (c.Locked.empty()) {
        TFaultLog memo([&] {
            if (c.DuringRun)
                c.DuringRun(dir);
        });
        GenerateConfigurations(settings, memo);
        log = memo.Text;
    } else {
        // The folder must be open to the unprivileged user up to the locked entries.
        fs::permissions(dir.Root(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        for (const auto& [name, perms] : c.Locked)
            fs::permissions(dir.Path(name), perms);
        log = RunInChild({.Unprivileged = true}, [&] {
            TFaultLog memo(nullptr);
            GenerateConfigurations(settings, memo);
            return memo.Text;
        });
        for (const auto& [name, perms] : c.Locked)
            fs::permissions(dir.Path(name),
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }

    EXPECT_EQ(log, Expand(c.Log, dir.Root().string() + "/"));
    EXPECT_EQ(log.find(Key), std::string::npos);
    EXPECT_EQ(dir.Contents(), expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, GenerationFault, testing::ValuesIn(FaultCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo
