// plan, rekey, export and generate --replace --prune over real deployment folders.

#include "platform/NewFile.h"
#include "platform/host/NewFileSeams.h"
#include "tests/ChildProcess.h"
#include "tests/TestSupport.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cadrelo {

using testsupport::TEnvVar;
namespace fs = std::filesystem;

namespace {

const std::string Tpl = "[phone]\nph1Realm1Active=1\nvolume=5\n";

// A deployment in a temporary current folder: the standard file, a key file, a phones/ folder,
// and no key from the environment or the user's settings.
class Deployment : public testing::Test, protected TCliFolder {
protected:
    void SetUp() override {
        Dir.Write("Standardcfg.dat", Tpl);
        Dir.WritePrivate("key", "Abcde123\n");
        Dir.WritePrivate("other.key", "Zyxw9876\n");
        fs::create_directory(Dir.Path("phones"));
    }

    TCliResult Generate(const std::string& list, std::vector<std::string> more = {}) {
        Dir.Write("MACLIST.TXT", list);
        std::vector<std::string> args{"generate", "--key-file", "key", "--output-dir", "phones"};
        // Quiet unless the test listens.
        if (std::find(more.begin(), more.end(), "--verbose") == more.end())
            args.push_back("--quiet");
        args.insert(args.end(), more.begin(), more.end());
        return RunCliWith(args);
    }

    TCliResult Plan(const std::string& list, std::vector<std::string> more = {}) {
        Dir.Write("MACLIST.TXT", list);
        std::vector<std::string> args{"plan", "--key-file", "key", "--output-dir", "phones"};
        args.insert(args.end(), more.begin(), more.end());
        return RunCliWith(args);
    }

    // Every entry under phones/ with its bytes and modification time.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> state;
        for (const auto& [name, bytes] : Dir.Contents())
            if (name.starts_with("phones/"))
                state[name] =
                    bytes + "@" +
                    std::to_string(
                        fs::symlink_status(Dir.Path(name)).type() == fs::file_type::regular
                            ? fs::last_write_time(Dir.Path(name)).time_since_epoch().count()
                            : 0);
        return state;
    }
};

const std::string A = "0004F2A1B2C1,Ann,201,201,pa55word\n";
const std::string B = "0004F2A1B2C2,Bob,202,202,secret-b\n";
const std::string C = "0004F2A1B2C3,Cid,203,203,secret-c\n";
const std::string D = "0004F2A1B2C4,Dan,204,204,secret-d\n";

// Writes `list` under the key of `keyFile` into `folder` (made when missing).
TCliResult GenerateInto(const std::string& folder, const std::string& keyFile,
                        const std::string& list) {
    fs::create_directories(folder);
    return RunCliWith(
        {"generate", "--maclist", "-", "--key-file", keyFile, "--output-dir", folder, "--quiet"},
        false, list);
}

// plan's words: each phone's line, the run log's for the lines it would report, the orphans named
// as the folder was given, then the summary; status 1 when anything would change; nothing written.
// What it says of each thing at a phone's name is held by the generator's tables (Replace, Plan).
TEST_F(Deployment, PlanSaysOfEachPhoneWhatReplaceWouldDoAndWritesNothing) {
    ASSERT_EQ(Generate(A + B + "0004F2A1B2F0,Old,299,299,gone\n").Status, 0);
    ASSERT_EQ(GenerateInto("other", "other.key", D).Status, 0);
    fs::rename(Dir.Path("other/0004F2A1B2C4.dat"), Dir.Path("phones/0004F2A1B2C4.dat"));
    const auto before = Snapshot();

    const std::string b2 = "0004F2A1B2C2,Bob,202,202,changed!\n";
    const TCliResult r =
        Plan(A + b2 + C + D + "# comment\n" + "0004f2a1b2c1,ann,1,1,x\n" + "0004F2,x\n");
    EXPECT_EQ(r.Out, "same 0004F2A1B2C1\n"
                     "changed 0004F2A1B2C2: ph1Realm1RegisterPass\n"
                     "new 0004F2A1B2C3\n"
                     "unreadable 0004F2A1B2C4\n"
                     "Line parse error on line:6 >>> New Configuration File exist, Maybe "
                     "duplicate MAC address in the input file !!!\n"
                     "Line parse error on line:7 >>> 0004F2,x\n\n"
                     "orphan phones/0004F2A1B2F0.dat\n"
                     "1 new, 1 changed, 1 same, 1 unreadable, 1 orphan\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Snapshot(), before);
}

// A template change shows in every phone, by the names of the settings only (plain files, so that
// a value would show); a folder where all is in place says so with status 0.
TEST_F(Deployment, PlanNamesChangedSettingsNeverValuesAndIsQuietWhenAllIsInPlace) {
    ASSERT_EQ(Generate(A + B, {"--plain"}).Status, 0);
    TCliResult r = Plan(A + B, {"--plain"});
    EXPECT_EQ(r.Out, "same 0004F2A1B2C1\nsame 0004F2A1B2C2\n"
                     "0 new, 0 changed, 2 same, 0 unreadable, 0 orphans\n");
    EXPECT_EQ(r.Status, 0);

    Dir.Write("Standardcfg.dat", "[phone]\nph1Realm1Active=1\nvolume=7\nring=2\n");
    r = Plan("0004F2A1B2C1,Ann,201,201,n3w-pass\n" + B, {"--plain"});
    EXPECT_EQ(r.Out, "changed 0004F2A1B2C1: ph1Realm1RegisterPass, volume, ring\n"
                     "changed 0004F2A1B2C2: volume, ring\n"
                     "0 new, 2 changed, 0 same, 0 unreadable, 0 orphans\n");
    EXPECT_EQ(r.Out.find("n3w-pass"), std::string::npos);
    EXPECT_EQ(r.Out.find("pa55word"), std::string::npos);
    EXPECT_EQ(r.Status, 1);
}

// The list read from standard input says what the same list in a file says, line for line: each
// line is read once, a repeated phone known as soon as its line comes.
TEST_F(Deployment, PlanReadsTheListOnceFromAFileOrStandardInput) {
    ASSERT_EQ(Generate(A + B + "0004F2A1B2F0,Old,299,299,gone\n").Status, 0);
    const std::string list = A + "0004F2A1B2C2,Bob,202,202,changed!\n" + C + "# comment\n" +
                             "0004f2a1b2c1,ann,1,1,x\n" + "0004F2,x\n" + C;
    const std::string expected = "same 0004F2A1B2C1\n"
                                 "changed 0004F2A1B2C2: ph1Realm1RegisterPass\n"
                                 "new 0004F2A1B2C3\n"
                                 "Line parse error on line:5 >>> New Configuration File exist, "
                                 "Maybe duplicate MAC address in the input file !!!\n"
                                 "Line parse error on line:6 >>> 0004F2,x\n\n"
                                 "Line parse error on line:7 >>> New Configuration File exist, "
                                 "Maybe duplicate MAC address in the input file !!!\n"
                                 "orphan phones/0004F2A1B2F0.dat\n"
                                 "1 new, 1 changed, 1 same, 0 unreadable, 1 orphan\n";
    Dir.Write("MACLIST.TXT", list);
    for (const char* source : {"MACLIST.TXT", "-"}) {
        SCOPED_TRACE(source);
        const TCliResult r =
            RunCliWith({"plan", "--key-file", "key", "--output-dir", "phones", "--maclist", source},
                       false, list);
        EXPECT_EQ(r.Out, expected);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(r.Status, 1);
    }

    // Thousands of phones, some of them again at the end, in either letter case.
    std::string many, news;
    for (int i = 0; i < 3000; ++i) {
        char mac[13];
        std::snprintf(mac, sizeof mac, "0004F2%06X", i * 4099);
        many += std::string(mac) + ",P,u,r,p\n";
        news += "new " + std::string(mac) + "\n";
    }
    many += "0004F2000000,P,u,r,p\n0004f200a01e,P,u,r,p\n0004F2FFFFFF,P,u,r,p\n";
    const TCliResult r = RunCliWith(
        {"plan", "--key-file", "key", "--output-dir", "phones", "--maclist", "-"}, false, many);
    ASSERT_TRUE(r.Out.starts_with(news));
    EXPECT_EQ(r.Out.substr(news.size()),
              "Line parse error on line:3001 >>> New Configuration File exist, Maybe "
              "duplicate MAC address in the input file !!!\n"
              "Line parse error on line:3002 >>> New Configuration File exist, Maybe "
              "duplicate MAC address in the input file !!!\n"
              "new 0004F2FFFFFF\n"
              "orphan phones/0004F2A1B2C1.dat\n"
              "orphan phones/0004F2A1B2C2.dat\n"
              "orphan phones/0004F2A1B2F0.dat\n"
              "3,001 new, 0 changed, 0 same, 0 unreadable, 3 orphans\n");
}

// A line the run takes but a spreadsheet may have damaged: check's warning and hints on standard
// error, the phone's line and the count on standard output as they are.
TEST_F(Deployment, PlanWarnsOfAMacASpreadsheetMayHaveMadeANumber) {
    const std::string list = A + "805000000000,Anna Berg,2101,2101,qT7#wz91\n";
    const TCliResult r = Plan(list);
    EXPECT_EQ(r.Out, "new 0004F2A1B2C1\nnew 805000000000\n"
                     "2 new, 0 changed, 0 same, 0 unreadable, 0 orphans\n");
    EXPECT_EQ(r.Status, 1);
    const TCliResult check = RunCliWith({"check"});
    EXPECT_EQ(check.Status, 0);
    ASSERT_TRUE(check.Out.starts_with("Warning on line:2 >>> the MAC address 805000000000"))
        << check.Out;
    EXPECT_EQ(r.Err, check.Out.substr(0, check.Out.find("2 records")));
}

// What plan cannot work with ends it with status 2 and the reason; a prefix or a folder generate
// refuses, plan refuses in generate's words.
TEST_F(Deployment, PlanStopsOnInputsItCannotRead) {
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    const TCase cases[] = {
        {{"plan", "--key-file", "key", "--output-dir", "nowhere"},
         "cadrelo-cli: Output folder nowhere: No such file or directory\n"},
        {{"plan", "--key-file", "key", "--template", "missing.dat"},
         "cadrelo-cli: Standard configuration file does not exist, please check it !!!\n"},
        {{"plan", "--key-file", "key", "--maclist", "missing.txt"},
         "cadrelo-cli: MAC list file cannot be opened, please check it !!!\n"},
        {{"plan", "--key-file", "nokey"}, ""},
        {{"plan", "--key-file", "key", "--prefix", "c:"},
         "cadrelo-cli: --prefix: must not hold a folder separator or a drive (:)\nRun with --help "
         "for more information.\n"},
        {{"plan", "--key-file", "key", "--output-dir", ""},
         "cadrelo-cli: --output-dir: must name a folder\nRun with --help for more information.\n"},
    };
    Dir.Write("MACLIST.TXT", A);
    for (const TCase& c : cases) {
        const TCliResult r = RunCliWith(c.Args);
        EXPECT_EQ(r.Status, 2) << r.Err;
        if (!c.Err.empty()) {
            EXPECT_EQ(r.Err, c.Err);
        }
        EXPECT_EQ(r.Out, "");
    }
}

// rekey's words for each file, under the key it was found under: rekeyed, already on the new key,
// or left with why; the summary, status 1 when a file was left; named files instead of a folder's.
// What it does with each kind of file, byte for byte, is held by the generator's Rekey table.
TEST_F(Deployment, RekeyMovesOldKeyFilesLeavesNewKeyFilesAndReportsTheRest) {
    Dir.WritePrivate("third.key", "Third333\n");
    ASSERT_EQ(GenerateInto("phones", "key", A).Status, 0);
    ASSERT_EQ(GenerateInto("phones", "other.key", B).Status, 0);
    ASSERT_EQ(GenerateInto("phones", "third.key", C).Status, 0);
    ASSERT_EQ(GenerateInto("expect", "other.key", A + B).Status, 0);
    fs::create_directory(Dir.Path("phones/0004F2A1B2E2.dat"));
    const std::string third = Dir.Read("phones/0004F2A1B2C3.dat");

    const TCliResult r = RunCliWith({"rekey", "--old-key-file", "key", "--key-file", "other.key",
                                     "--output-dir", "phones", "--verbose"});
    EXPECT_EQ(r.Err, "rekeyed phones/0004F2A1B2C1.dat\n"
                     "already phones/0004F2A1B2C2.dat\n"
                     "cadrelo-cli: phones/0004F2A1B2C3.dat: decrypts under neither the old key "
                     "nor the new one; left as it is\n"
                     "cadrelo-cli: phones/0004F2A1B2E2.dat: not a regular file; left as it is\n"
                     "1 rekeyed, 1 already on the new key, 2 left alone\n");
    EXPECT_EQ(r.Status, 1);
    for (const char* mac : {"0004F2A1B2C1", "0004F2A1B2C2"})
        EXPECT_EQ(Dir.Read("phones/" + std::string(mac) + ".dat"),
                  Dir.Read("expect/" + std::string(mac) + ".dat"))
            << mac;
    EXPECT_EQ(Dir.Read("phones/0004F2A1B2C3.dat"), third);

    // Named files instead of a folder's; run again, all is done already.
    const TCliResult again =
        RunCliWith({"rekey", "--old-key-file", "key", "--key-file", "other.key",
                    "phones/0004F2A1B2C1.dat", "phones/0004F2A1B2C2.dat", "--verbose"});
    EXPECT_EQ(again.Err, "already phones/0004F2A1B2C1.dat\nalready phones/0004F2A1B2C2.dat\n"
                         "0 rekeyed, 2 already on the new key, 0 left alone\n");
    EXPECT_EQ(again.Status, 0);
}

// The same key twice, or keys from where they cannot come: nothing is touched.
TEST_F(Deployment, RekeyRefusesTheSameKeyTwiceAndKeysItCannotRead) {
    ASSERT_EQ(GenerateInto("phones", "key", A).Status, 0);
    Dir.WritePrivate("same.key", "Abcde123 and more\n"); // the same first 8 bytes
    const auto before = Snapshot();
    struct TCase {
        std::vector<std::string> Args;
        std::string Input;
        std::string Err;
    };
    const TCase cases[] = {
        {{"rekey", "--old-key-file", "key", "--key-file", "same.key", "--output-dir", "phones"},
         "",
         "cadrelo-cli: The new key is the old key (their first 8 characters count): give the "
         "key the files are to move to\nRun with --help for more information.\n"},
        {{"rekey", "--old-key-file", "-", "--key-file", "-", "--output-dir", "phones"},
         "Abcde123\n",
         ""},
        {{"rekey", "--key-file", "other.key", "--output-dir", "phones"}, "", ""},
        {{"rekey", "--old-key-file", "missing.key", "--key-file", "other.key"}, "", ""},
        {{"rekey", "--old-key-file", "key", "--key-file", "other.key", "--output-dir", "phones",
          "phones/0004F2A1B2C1.dat"},
         "",
         ""},
    };
    for (const TCase& c : cases) {
        const TCliResult r = RunCliWith(c.Args, false, c.Input);
        EXPECT_EQ(r.Status, 2) << r.Err;
        if (!c.Err.empty()) {
            EXPECT_EQ(r.Err, c.Err);
        }
    }
    EXPECT_EQ(Snapshot(), before);
}

// The new key is the one given with --key-file or CADRELO_KEY, never the default key setting nor
// the shipped key, and never the old key again: without it nothing is touched.
TEST_F(Deployment, RekeyTakesTheNewKeyOnlyWhereItIsGiven) {
    ASSERT_EQ(GenerateInto("phones", "key", A).Status, 0);
    ASSERT_EQ(GenerateInto("expect", "other.key", A).Status, 0);
    Dir.WritePrivate("same.key", "Abcde123\n");
    const std::string noKey = "cadrelo-cli: The new key must be given: --key-file FILE, or the "
                              "environment variable CADRELO_KEY\nRun with --help for more "
                              "information.\n";
    const std::string sameKey = "cadrelo-cli: The new key is the old key (their first 8 "
                                "characters count): give the key the files are to move to\nRun "
                                "with --help for more information.\n";
    struct TCase {
        const char* Name;
        std::vector<std::string> More; // after rekey --old-key-file key --output-dir phones
        std::optional<std::string> Environment;
        std::optional<std::string> Setting; // the settings file
        int Status;
        std::string Err;
    };
    const TCase cases[] = {
        {"NeitherShippedKey", {}, std::nullopt, std::nullopt, 2, noKey},
        {"NeitherSettingsKey", {}, std::nullopt, "DefaultKey=Zyxw9876\n", 2, noKey},
        {"OldKeyInKeyFile", {"--key-file", "same.key"}, std::nullopt, std::nullopt, 2, sameKey},
        {"OldKeyInEnvironment", {}, "Abcde123", "DefaultKey=Zyxw9876\n", 2, sameKey},
        {"Environment",
         {"--verbose"},
         "Zyxw9876",
         "DefaultKey=Third333\n",
         0,
         "rekeyed phones/0004F2A1B2C1.dat\n1 rekeyed, 0 already on the new key, 0 left alone\n"},
    };
    const auto before = Snapshot();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEnvVar env{"CADRELO_KEY", c.Environment};
        fs::remove_all(Dir.Path("config"));
        if (c.Setting)
            Dir.Write("config/cadrelo/cadrelo.conf", *c.Setting);
        std::vector<std::string> args{"rekey", "--old-key-file", "key", "--output-dir", "phones"};
        args.insert(args.end(), c.More.begin(), c.More.end());
        const TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Status, c.Status);
        if (c.Status == 0) {
            EXPECT_EQ(Dir.Read("phones/0004F2A1B2C1.dat"), Dir.Read("expect/0004F2A1B2C1.dat"));
        } else {
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

// A file the rekey may not replace as it must (here another owner's, which an unprivileged run
// cannot keep) is named with its reason and left, and every other file is rekeyed. A failure of
// the whole run, a full disk, abandons it; the files rekeyed before stay on the new key.
TEST_F(Deployment, RekeyLeavesAFileItMayNotReplaceAndRekeysTheRest) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files need root to be made";
    std::string list;
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
        char mac[13];
        std::snprintf(mac, sizeof mac, "0004F2%06X", i);
        names.push_back("phones/" + std::string(mac) + ".dat");
        // The last file is larger than the others, past the full disk's limit.
        list += std::string(mac) + ",Phone,u,r," + (i == 49 ? std::string(4000, 'p') : "pw") + "\n";
    }
    ASSERT_EQ(GenerateInto("before", "key", list).Status, 0);
    ASSERT_EQ(GenerateInto("expect", "other.key", list).Status, 0);
    // The run's user owns the keys, the folder and every phone's file but the second.
    fs::permissions(Dir.Root(), fs::perms(0755));
    fs::permissions(Dir.Path("phones"), fs::perms(0777));
    for (const char* key : {"key", "other.key"})
        ASSERT_EQ(::chown(Dir.Path(key).c_str(), 65534, 65534), 0);
    const std::string owner =
        "cadrelo-cli: " + names[1] +
        ": its owner and group (user 0, group 0) cannot be kept: " + std::strerror(EPERM) +
        "; left as it is\n";
    const std::string fileTooLarge =
        "cadrelo-cli: Cannot write file " + names[49] + ": " + std::strerror(EFBIG) + "\n";

    struct TCase {
        const char* Name;
        bool Named; // the files named, not the folder
        rlim_t FileSizeLimit;
        int Status;
        std::string Err; // before the summary, or before the line of those rekeyed before
    };
    const TCase cases[] = {
        {"Folder", false, RLIM_INFINITY, 1, owner},
        {"NamedFiles", true, RLIM_INFINITY, 1, owner},
        {"FullDisk", false, 1024, 2, owner + fileTooLarge},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (std::size_t i = 0; i < names.size(); ++i) {
            fs::copy_file(Dir.Path("before/" + names[i].substr(7)), Dir.Path(names[i]),
                          fs::copy_options::overwrite_existing);
            if (i != 1) {
                ASSERT_EQ(::chown(Dir.Path(names[i]).c_str(), 65534, 65534), 0);
            }
        }
        std::vector<std::string> args{"rekey", "--old-key-file", "key", "--key-file", "other.key"};
        if (c.Named)
            args.insert(args.end(), names.begin(), names.end());
        else
            args.insert(args.end(), {"--output-dir", "phones"});
        const std::string packed =
            testsupport::RunInChild({.Unprivileged = true, .FileSizeLimit = c.FileSizeLimit}, [&] {
                const TCliResult r = RunCliWith(args);
                return std::to_string(r.Status) + "\n" + r.Err;
            });

        std::size_t onNewKey = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string now = Dir.Read(names[i]);
            const bool rekeyed = now == Dir.Read("expect/" + names[i].substr(7));
            EXPECT_TRUE(rekeyed || now == Dir.Read("before/" + names[i].substr(7))) << names[i];
            onNewKey += rekeyed ? 1 : 0;
        }
        EXPECT_EQ(Dir.Read(names[1]), Dir.Read("before/" + names[1].substr(7)));
        struct stat kept;
        ASSERT_EQ(::stat(Dir.Path(names[1]).c_str(), &kept), 0);
        EXPECT_EQ(kept.st_uid, 0u);
        const std::string done =
            c.Status == 1
                ? "49 rekeyed, 0 already on the new key, 1 left alone\n"
                : "cadrelo-cli: rekey abandoned: the " + std::to_string(onNewKey) +
                      " files rekeyed before stay on the new key; run it again to finish\n";
        EXPECT_EQ(packed, std::to_string(c.Status) + "\n" + c.Err + done);
        if (c.Status == 1) {
            EXPECT_EQ(onNewKey, names.size() - 1);
        } else {
            EXPECT_GT(onNewKey, 0u);
            EXPECT_LT(onNewKey, names.size() - 1);
        }
    }
}

// A file named twice, spelled otherwise, is rekeyed once and said once (each spelling is held by
// the generator's RekeyFiles); one that a rekey beside this one moved to the new key meanwhile is
// already on it, not left alone.
TEST_F(Deployment, RekeyCountsEachFileOnceAndOneRekeyedBesideItAsAlready) {
    ASSERT_EQ(GenerateInto("before", "key", A + B).Status, 0);
    ASSERT_EQ(GenerateInto("expect", "other.key", A + B).Status, 0);
    const std::string a = "phones/0004F2A1B2C1.dat", b = "phones/0004F2A1B2C2.dat";
    struct TCase {
        const char* Name;
        std::vector<std::string> Files;
        bool Beside; // another rekey moves the first file just before this one names it
        std::string Err;
    };
    const TCase cases[] = {
        {"TwoSpellings",
         {a, b, "./phones//0004F2A1B2C1.dat", Dir.Path(b), "phones/../phones/0004F2A1B2C2.dat"},
         false,
         "rekeyed " + a + "\nrekeyed " + b +
             "\n2 rekeyed, 0 already on the new key, 0 left "
             "alone\n"},
        {"RekeyedBeside",
         {a, b},
         true,
         "already " + a + "\nrekeyed " + b +
             "\n1 rekeyed, 1 already on the new key, 0 left "
             "alone\n"},
    };
    static int besideStatus;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::string& name : {a, b})
            fs::copy_file(Dir.Path("before/" + name.substr(7)), Dir.Path(name),
                          fs::copy_options::overwrite_existing);
        besideStatus = -1;
        if (c.Beside)
            newfileseams::OnStep = [](const char* step, const std::string& path) {
                if (std::string(step) != "name" || path != "phones/0004F2A1B2C1.dat")
                    return;
                newfileseams::OnStep = nullptr;
                besideStatus = RunCliWith({"rekey", "--old-key-file", "key", "--key-file",
                                           "other.key", "phones/0004F2A1B2C1.dat"})
                                   .Status;
            };
        std::vector<std::string> args{"rekey",      "--old-key-file", "key",
                                      "--key-file", "other.key",      "--verbose"};
        args.insert(args.end(), c.Files.begin(), c.Files.end());
        const TCliResult r = RunCliWith(args);
        newfileseams::OnStep = nullptr;
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(besideStatus, c.Beside ? 0 : -1);
        for (const std::string& name : {a, b})
            EXPECT_EQ(Dir.Read(name), Dir.Read("expect/" + name.substr(7))) << name;
    }
}

// A command that replaces the phones' files of a folder (rekey, generate --replace under another
// key), killed at random moments, then run again until it finishes: at every kill each phone's
// name holds its file whole, old or new, and at the end all are new, byte for byte what generate
// writes under the new key, with nothing else left in the folder. Where the file system exchanges
// two names in one step; where it cannot (a preloaded library refuses the exchange, as NFS and
// CIFS do); and where it has neither exchange nor hard links nor renames that never replace nor
// unnamed files (exFAT through FUSE), with phones new to the folder too: a new phone's name holds
// nothing, an empty file (its name reserved), or its whole new file, and the run that finishes
// puts in place, and names, each whole file a kill left beside its name, free or empty.
struct TKilledCase {
    const char* Name;
    bool Rekey;
    const char* Shim; // preloaded, or none
    int Phones;
    bool NewPhones; // every other phone new to the folder
};

class DeploymentKilledReplace : public Deployment, public testing::WithParamInterface<TKilledCase> {
protected:
    // The program's arguments for replacing the files of `folder`.
    std::vector<std::string> Args(const std::string& folder) const {
        if (GetParam().Rekey)
            return {CADRELO_CLI_PATH, "rekey",     "--old-key-file", "key",
                    "--key-file",     "other.key", "--output-dir",   folder};
        // Files under another key are replaced only when told so.
        return {CADRELO_CLI_PATH, "generate",  "--key-file",           "other.key", "--output-dir",
                folder,           "--replace", "--replace-other-keys", "--quiet"};
    }

    // Starts the program on `folder`, its error stream into the file "err".
    pid_t Start(const std::string& folder) const {
        const std::vector<std::string> args = Args(folder);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const std::string err = Dir.Path("err");
        const pid_t child = ::fork();
        if (child == 0) {
            std::freopen(err.c_str(), "w", stderr);
            if (GetParam().Shim != nullptr)
                ::setenv("LD_PRELOAD", GetParam().Shim, 1);
            ::execv(CADRELO_CLI_PATH, argv.data());
            ::_exit(127);
        }
        return child;
    }

    // Checks that each phone's name holds what it may after a kill: its file under the new key
    // (`expected`) or, for a phone of the folder, its old one (`before`); a new phone's name may
    // also hold nothing, or an empty file. The names that the next run is to put a whole file at,
    // left beside them, go to `pending`. Returns how many names hold their new file.
    int CheckNames(const std::map<std::string, std::string>& expected,
                   const std::map<std::string, std::string>& before,
                   std::vector<std::string>& pending) const {
        std::set<std::string> waiting; // the names a whole file waits for
        for (const auto& entry : fs::directory_iterator(Dir.Path("phones"))) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".cadrelo-") && name.ends_with(".new") && name.size() > 30)
                waiting.insert(name.substr(26, name.size() - 30));
        }
        int onNewKey = 0;
        pending.clear();
        for (const auto& [name, bytes] : expected) {
            const bool old = before.contains(name);
            const std::string path = "phones/" + name;
            const std::string now = Dir.Exists(path) ? Dir.Read(path) : "";
            EXPECT_TRUE(Dir.Exists(path) || !old) << name << " is missing";
            if (!old && now.empty() && waiting.contains(name))
                pending.push_back(path);
            else if (!old && now.empty())
                EXPECT_FALSE(Dir.Exists(path)) << name << " is empty with no file beside it";
            else
                EXPECT_TRUE(now == bytes || (old && now == before.at(name)))
                    << name << ": " << now.size() << " bytes";
            onNewKey += now == bytes ? 1 : 0;
        }
        return onNewKey;
    }
};

void PrintTo(const TKilledCase& c, std::ostream* out) {
    *out << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DeploymentKilledReplace,
    testing::Values(TKilledCase{"Rekey", true, nullptr, 300, false},
                    TKilledCase{"RekeyNoExchange", true, CADRELO_NO_EXCHANGE_SHIM, 300, false},
                    TKilledCase{"Generate", false, nullptr, 300, false},
                    TKilledCase{"GenerateNoExchange", false, CADRELO_NO_EXCHANGE_SHIM, 300, false},
                    TKilledCase{"GenerateNoLinks", false, CADRELO_NO_LINKS_SHIM, 40, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_P(DeploymentKilledReplace, LeavesEveryPhonesFileWholeAndFinishesWhenRunAgain) {
    std::string list, old;
    for (int i = 0; i < GetParam().Phones; ++i) {
        char mac[13];
        std::snprintf(mac, sizeof mac, "0004F2%06X", i);
        const std::string line = std::string(mac) + ",Phone " + std::to_string(i) + ",u" +
                                 std::to_string(i) + ",r,pass-" + std::to_string(i * 7919) + "\n";
        list += line;
        old += GetParam().NewPhones && i % 2 == 1 ? "" : line;
    }
    Dir.Write("MACLIST.TXT", list);
    ASSERT_EQ(GenerateInto("phones", "key", old).Status, 0);
    ASSERT_EQ(GenerateInto("expect", "other.key", list).Status, 0);
    ASSERT_EQ(GenerateInto("before", "key", old).Status, 0);
    const auto expected = Files("expect"), before = Files("before");

    // The kills fall anywhere in the time a whole run takes here, measured on a copy.
    fs::copy(Dir.Path("before"), Dir.Path("timed"));
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    const pid_t timed = Start("timed");
    ASSERT_EQ(::waitpid(timed, &status, 0), timed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);

    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<long> moment(0, static_cast<long>(whole.count()));
    int kills = 0;
    std::vector<std::string> pending;
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 200) << "the command never finished";
        const pid_t child = Start("phones");
        ASSERT_GE(child, 0);
        // The later attempts are left to finish.
        if (attempt < 20) {
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(child, SIGKILL);
        }
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            ++kills;
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            CheckNames(expected, before, pending);
            if (HasFailure())
                return;
            continue;
        }
        // A run that outran its kill, or was left to finish, has done the work, and settled
        // what the killed ones before it left, saying so: only the phones' files are in the
        // folder.
        ASSERT_EQ(WEXITSTATUS(status), 0);
        const std::string err = Dir.Read("err");
        for (const std::string& name : pending)
            EXPECT_NE(err.find("cadrelo-cli: put in place " + name +
                               ", written whole by an interrupted run\n"),
                      std::string::npos)
                << err;
        std::vector<std::string> left;
        EXPECT_EQ(CheckNames(expected, before, left), static_cast<int>(expected.size()));
        std::vector<std::string> strays;
        for (const auto& entry : fs::directory_iterator(Dir.Path("phones")))
            if (!expected.contains(entry.path().filename().string()))
                strays.push_back(entry.path().filename().string());
        EXPECT_EQ(strays, std::vector<std::string>{});
        if (attempt >= 20)
            break;
        // The next kill finds the old files again.
        pending.clear();
        fs::remove_all(Dir.Path("phones"));
        fs::copy(Dir.Path("before"), Dir.Path("phones"));
    }
    EXPECT_GT(kills, 0);
}

// What a killed run left in the folder is settled before rekey or generate looks at the phones'
// files, and each file settled is told: a phone's file out of its place is back at its name, and
// then rekeyed or replaced with the others; a temporary file is gone. Here the words; what each
// run settles is held by the generator's RekeyFiles and ReplaceSettle.
TEST_F(Deployment, WhatAKilledRunLeftIsSettledAndTold) {
    ASSERT_EQ(GenerateInto("expect", "other.key", A + B).Status, 0);
    for (const bool rekey : {true, false}) {
        SCOPED_TRACE(rekey ? "rekey" : "generate --replace");
        fs::remove_all(Dir.Path("phones"));
        ASSERT_EQ(GenerateInto("phones", "key", A + B).Status, 0);
        fs::rename(Dir.Path("phones/0004F2A1B2C1.dat"),
                   Dir.Path("phones/.cadrelo-00000000000000a1.0004F2A1B2C1.dat.old"));
        Dir.Write("phones/.cadrelo-0123456789abcdef.tmp", "never named");

        const TCliResult r =
            rekey ? RunCliWith({"rekey", "--old-key-file", "key", "--key-file", "other.key",
                                "--output-dir", "phones"})
                  : RunCliWith({"generate", "--key-file", "other.key", "--output-dir", "phones",
                                "--maclist", "-", "--replace", "--replace-other-keys", "--quiet"},
                               false, A + B);
        EXPECT_EQ(r.Status, 0) << r.Err;
        for (const std::string line :
             {"cadrelo-cli: put back phones/0004F2A1B2C1.dat, left aside by an interrupted run\n",
              "cadrelo-cli: removed phones/.cadrelo-0123456789abcdef.tmp, left by an interrupted "
              "run\n"})
            EXPECT_NE(r.Err.find(line), std::string::npos) << r.Err;
        if (rekey) {
            EXPECT_TRUE(r.Err.ends_with("2 rekeyed, 0 already on the new key, 0 left alone\n"));
        }
        const auto phones = Files("phones"), expected = Files("expect");
        EXPECT_EQ(phones, expected);
    }
}

// export's words: the list on standard output, sorted by file name, and its summary. That the
// list makes the same files again, byte for byte, is held by the generator's ExportThenGenerate.
TEST_F(Deployment, ExportThenGenerateGivesTheSameFiles) {
    const std::string list = "0004F2A1B2C9,Zoe Ray ,209, 209r,pw with blanks inside\n"
                             "0004f2a1b2c8,Line Two,208,208,,Queue,2950,2950,a,b,c\n"
                             "# a comment\n" +
                             A + "0004F2A1B2C2,Bob,202,202,p1,Sales \"A\",2951,2951,=x=\n";
    ASSERT_EQ(RunCliWith({"generate", "--maclist", "-", "--output-dir", "phones", "--quiet",
                          "--key-file", "key"},
                         false, list)
                  .Status,
              0);
    const TCliResult exported =
        RunCliWith({"export", "--output-dir", "phones", "--key-file", "key"});
    EXPECT_EQ(exported.Out, A + "0004F2A1B2C2,Bob,202,202,p1,Sales \"A\",2951,2951,=x=\n"
                                "0004F2A1B2C9,Zoe Ray ,209,209r,pw with blanks inside\n"
                                "0004f2a1b2c8,Line Two,208,208,,Queue,2950,2950,a,b,c\n");
    EXPECT_EQ(exported.Err, "4 lines, 0 files left out\n");
    EXPECT_EQ(exported.Status, 0);
}

// export's words for a file it leaves out, and its summary and status; status 2 for a folder it
// cannot read or a key with --plain. Why it leaves out each kind of file is held by the generator's
// Export table.
TEST_F(Deployment, ExportLeavesOutWhatCannotRoundTripAndSaysWhy) {
    Dir.Write("Standardcfg.dat", "[phone]\nph1Realm1Active=1\nend\n");
    const std::string head = "[phone]\r\nph1Realm1Active=1\r\n";
    const auto account = [](const std::string& display, const std::string& pass) {
        return "ph1Realm1DisplayName=" + display +
               "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=" +
               pass + "\r\n";
    };
    Dir.Write("phones/0004F2000001.dat", head + account("Ann", "pw") + "end\r\n");
    Dir.Write("phones/0004F2000002.dat", head + account("A,nn", "pw") + "end\r\n");
    fs::create_directory(Dir.Path("phones/0004F2000010.dat"));
    Dir.Write("phones/0004F2000003.dat", head + account("Cy", "p\x1Aw") + "end\r\n");
    TCliResult r = RunCliWith({"export", "--output-dir", "phones", "--plain"});
    // The comma needs a header row, where it is in quotes; a Ctrl-Z no list holds.
    EXPECT_EQ(r.Out, "MAC,Display name 1,User name 1,Register name 1,Password 1\n"
                     "0004F2000001,Ann,u,r,pw\n"
                     "0004F2000002,\"A,nn\",u,r,pw\n");
    EXPECT_EQ(r.Err, "cadrelo-cli: phones/0004F2000003.dat: its \"Password 1\" holds a control "
                     "character, which a list with a header row cannot hold; left out\n"
                     "cadrelo-cli: phones/0004F2000010.dat: not a regular file; left out\n"
                     "2 lines, 2 files left out\n");
    EXPECT_EQ(r.Status, 1);
    fs::remove(Dir.Path("phones/0004F2000002.dat"));
    r = RunCliWith({"export", "--output-dir", "phones", "--plain"});
    EXPECT_EQ(r.Out, "0004F2000001,Ann,u,r,pw\n");
    EXPECT_EQ(r.Err, "cadrelo-cli: phones/0004F2000003.dat: a value holds a line break or a "
                     "Ctrl-Z; left out\n"
                     "cadrelo-cli: phones/0004F2000010.dat: not a regular file; left out\n"
                     "1 line, 2 files left out\n");
    EXPECT_EQ(r.Status, 1);

    // Encrypted: a file under another key does not decrypt.
    fs::remove_all(Dir.Path("phones"));
    ASSERT_EQ(GenerateInto("phones", "key", A).Status, 0);
    ASSERT_EQ(GenerateInto("phones", "other.key", B).Status, 0);
    r = RunCliWith({"export", "--output-dir", "phones", "--key-file", "key"});
    EXPECT_EQ(r.Out, A);
    EXPECT_EQ(r.Err, "cadrelo-cli: phones/0004F2A1B2C2.dat: does not decrypt under the key; left "
                     "out\n1 line, 1 file left out\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(RunCliWith({"export", "--output-dir", "nowhere", "--key-file", "key"}).Status, 2);
    EXPECT_EQ(RunCliWith({"export", "--plain", "--key-file", "key"}).Status, 2);
}

// OUT takes the list whole, in the format --format names, else the one its name ends in, else
// csv; "-" is standard output, which gets a workbook's bytes as they are. A comma in the last
// value, which the list's text holds, a workbook gives back under a header row.
TEST_F(Deployment, ExportWritesTheFormatChosenToOut) {
    const std::string comma = "0004F2A1B2C2,Bob,202,202,p1,Queue,2950,2950,a,b\n";
    ASSERT_EQ(GenerateInto("phones", "key", A + comma).Status, 0);
    const std::string ods = "mimetypeapplication/vnd.oasis.opendocument.spreadsheet";
    const struct {
        std::vector<std::string> Args;
        std::string Out; // empty: standard output
        std::string Format;
    } cases[] = {
        {{}, "", "csv"},
        {{"-", "--format", "xlsx"}, "", "xlsx"},
        {{"list.xlsx"}, "list.xlsx", "xlsx"},
        {{"LIST.ODS"}, "LIST.ODS", "ods"},
        {{"list.txt"}, "list.txt", "csv"},
        {{"--format", "csv", "list.xlsx"}, "list.xlsx", "csv"},
        {{"--format", "ods", "list.txt"}, "list.txt", "ods"},
    };
    std::map<std::string, std::string> workbooks;
    for (const auto& c : cases) {
        std::vector<std::string> args{"export", "--key-file", "key", "--output-dir", "phones"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const TCliResult r = RunCliWith(args);
        const std::string bytes = c.Out.empty() ? r.Out : Dir.Read(c.Out);
        if (!c.Out.empty()) {
            EXPECT_EQ(r.Out, "");
            // It holds every password in the clear.
            EXPECT_EQ(fs::status(Dir.Path(c.Out)).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
            fs::remove(Dir.Path(c.Out));
        }
        if (c.Format == "csv") {
            EXPECT_EQ(bytes, A + comma);
            EXPECT_EQ(r.Err, "2 lines, 0 files left out\n");
            EXPECT_EQ(r.Status, 0);
            continue;
        }
        EXPECT_TRUE(bytes.starts_with("PK\x03\x04"));
        EXPECT_EQ(bytes.substr(30, ods.size()) == ods, c.Format == "ods");
        EXPECT_EQ(bytes.find("xl/worksheets/sheet1.xml") != std::string::npos, c.Format == "xlsx");
        EXPECT_EQ(r.Err, "2 lines, 0 files left out\n");
        EXPECT_EQ(r.Status, 0);
        // The same workbook, to a file or to standard output.
        const auto [first, added] = workbooks.emplace(c.Format, bytes);
        EXPECT_TRUE(added || first->second == bytes);
    }
    EXPECT_EQ(workbooks.size(), 2u);

    TCliResult r = RunCliWith(
        {"export", "--key-file", "key", "--output-dir", "phones", "--format", "pdf", "list.pdf"});
    EXPECT_EQ(r.Err, "cadrelo-cli: --format: unknown format pdf: the formats are csv, xlsx and "
                     "ods\nRun with --help for more information.\n");
    EXPECT_EQ(r.Status, 2);
    r = RunCliWith({"export", "--key-file", "key", "--output-dir", "phones", "nowhere/list.xlsx"});
    EXPECT_TRUE(r.Err.starts_with("cadrelo-cli: Cannot create file nowhere/list.xlsx: ")) << r.Err;
    EXPECT_EQ(r.Status, 2);
    EXPECT_FALSE(Dir.Exists("list.pdf"));
    EXPECT_FALSE(Dir.Exists("nowhere"));
    // A write that fails stops it, with the system's reason and no count.
    r = RunCliWith({"export", "--key-file", "key", "--output-dir", "phones", "/dev/full"});
    EXPECT_EQ(r.Err, "cadrelo-cli: Cannot write file /dev/full: No space left on device\n");
    EXPECT_EQ(r.Status, 2);
}

// A workbook export gives the list back: generate on it writes every file again, byte for byte,
// whatever a spreadsheet would take for a number, a formula or a code of its own.
TEST_F(Deployment, GenerateOnAnExportedWorkbookWritesTheSameFiles) {
    const std::string list = "0004F2A1B2C1,Anna  Berg,0101,0101,1E5\n"
                             "805E00000009,Bob ,2.50,-7,=x=,TRUE,1/2,+49 30 1234,_x0041_\n"
                             "000E00000001,Zo\xC3\xAB <&>\",a\tb,00042,pw \"3\"\n"
                             "001122334455,_x005F_,2104,2104,it's _xD83D__xDE00_\n";
    // Plain, so that a difference shows.
    ASSERT_EQ(
        RunCliWith({"generate", "--plain", "--maclist", "-", "--output-dir", "phones", "--quiet"},
                   false, list)
            .Status,
        0);
    // One workbook here; both, encrypted and plain, in the generator's ExportThenGenerate.
    for (const std::string format : {"xlsx"}) {
        SCOPED_TRACE(format);
        const TCliResult exported =
            RunCliWith({"export", "--plain", "--output-dir", "phones", "list." + format});
        EXPECT_EQ(exported.Err, "4 lines, 0 files left out\n");
        ASSERT_EQ(exported.Status, 0);
        fs::create_directory(Dir.Path(format));
        const TCliResult again = RunCliWith({"generate", "--plain", "--maclist", "list." + format,
                                             "--output-dir", format, "--quiet"});
        EXPECT_EQ(again.Status, 0) << again.Out;
        EXPECT_EQ(Files(format), Files("phones"));
        EXPECT_EQ(Files(format).size(), 4u);
    }
}

// A folder made from a list with a header row whose values hold commas, quotes and blanks at
// their ends, which the nine fields cannot hold, exports under a header row again (CSV in quotes,
// workbooks of text cells), and generate on each list writes every file again, byte for byte.
TEST_F(Deployment, ExportOfValuesTheNineFieldsCannotHoldGivesEveryFileBack) {
    const std::string titles =
        "MAC,Display name 1,User name 1,Register name 1,Password 1,Display name 2,User name 2,"
        "Register name 2,Password 2\n";
    const std::string list = titles + "0004F2A1B2C1,\"Berg, Anna\",201,201,\"pa\"\"ss\",,,,\n"
                                      "0004F2A1B2C2,Bob,202,202,secret-b,\"Sales, \"\"A\"\"\","
                                      "2951,2951,\" x \"\n"
                                      "0004F2A1B2C3,Cid,203,203,\"p,3\",,,,\n";
    ASSERT_EQ(
        RunCliWith({"generate", "--plain", "--maclist", "-", "--output-dir", "phones", "--quiet"},
                   false, list)
            .Status,
        0);
    ASSERT_EQ(Files("phones").size(), 3u);
    for (const std::string format : {"csv", "xlsx", "ods"}) {
        SCOPED_TRACE(format);
        const TCliResult exported =
            RunCliWith({"export", "--plain", "--output-dir", "phones", "list." + format});
        EXPECT_EQ(exported.Err, "3 lines, 0 files left out\n");
        ASSERT_EQ(exported.Status, 0);
        if (format == "csv") {
            EXPECT_EQ(Dir.Read("list.csv"), list);
        }
        fs::create_directory(Dir.Path(format));
        const TCliResult again = RunCliWith({"generate", "--plain", "--maclist", "list." + format,
                                             "--output-dir", format, "--quiet"});
        EXPECT_EQ(again.Status, 0) << again.Out;
        EXPECT_EQ(Files(format), Files("phones"));
    }
}

// export reads the standard file --template names: one that holds account lines of its own (a
// shared line 2 right after the key line), of which it takes only what the run put in. Each kind
// of such standard file, plain and encrypted, is held by the generator's ExportThenGenerate.
TEST_F(Deployment, ExportTakesOnlyWhatTheRunPutBetweenTheStandardFilesPieces) {
    Dir.Write("standard.dat", "[phone]\nph1Realm1Active=1\nph2Realm1Active=1\n"
                              "ph2Realm1DisplayName=Shared\nph2Realm1UserName=s\n"
                              "ph2Realm1RegisterName=s\nph2Realm1RegisterPass=shared-pw\n"
                              "volume=5\n");
    const std::string list = A + "0004F2A1B2C2,Bob,202,202,p1,Sales,2951,2951,x\n";
    ASSERT_EQ(RunCliWith({"generate", "--maclist", "-", "--template", "standard.dat",
                          "--output-dir", "phones", "--quiet", "--key-file", "key"},
                         false, list)
                  .Status,
              0);
    const TCliResult exported = RunCliWith(
        {"export", "--template", "standard.dat", "--output-dir", "phones", "--key-file", "key"});
    EXPECT_EQ(exported.Out, list);
    EXPECT_EQ(exported.Err, "2 lines, 0 files left out\n");
    EXPECT_EQ(exported.Status, 0);
}

// A file that encrypt made, not the run, export cannot give back byte for byte: named with the
// reason and left out, never exported wrong; a standard file that cannot be read stops it. Each
// file the standard file does not give back is held by the generator's Export table.
TEST_F(Deployment, ExportLeavesOutWhatTheStandardFileDoesNotGiveBack) {
    const auto account = [](const std::string& display) {
        return "ph1Realm1DisplayName=" + display +
               "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=p\r\n";
    };
    const auto text = [&](const std::string& first, const std::string& second) {
        return "[a]\r\nph1Realm1Active=1\r\n" + account(first) + "[b]\r\nph1Realm1Active=1\r\n" +
               account(second) + "end\r\n";
    };
    // Encrypted by encrypt, not by the run: the same text without the run's padding.
    Dir.Write("plain.dat", text("Ann", "Ann") + "x\r\n");
    Dir.Write("Standardcfg.dat", "[a]\nph1Realm1Active=1\n[b]\nph1Realm1Active=1\nend\nx\n");
    ASSERT_NE(Dir.Read("plain.dat").size() % 8, 0u);
    ASSERT_EQ(
        RunCliWith({"encrypt", "plain.dat", "phones/0004F2000001.dat", "--key-file", "key"}).Status,
        0);
    TCliResult r = RunCliWith({"export", "--output-dir", "phones", "--key-file", "key"});
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "cadrelo-cli: phones/0004F2000001.dat: the run would not write it again "
                     "byte for byte; left out\n0 lines, 1 file left out\n");
    EXPECT_EQ(r.Status, 1);

    r = RunCliWith(
        {"export", "--output-dir", "phones", "--key-file", "key", "--template", "none.dat"});
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "cadrelo-cli: Cannot open file none.dat: No such file or directory\n");
    EXPECT_EQ(r.Status, 2);
}

// export --template given again: each phone's file matched to the standard file that makes it
// again, the others named in the list's "Standard file" column, a setting in a column of its own,
// under a header row; exit 1 while a file is left out, 0 once every file is in the list. A
// standard file outside the first's folder, or given twice, is refused naming it (exit 2), and so
// is one that cannot be read. What each file gives back is held by the generator's HeadedExport.
TEST_F(Deployment, ExportMatchesEachFileToTheStandardFileThatMakesIt) {
    fs::create_directories(Dir.Path("dep"));
    Dir.Write("dep/Standardcfg.dat", Tpl);
    Dir.Write("dep/desk.dat", "[desk]\nph1Realm1Active=1\nvolume=2\n");
    Dir.Write("dep/loud.dat", "[phone]\nph1Realm1Active=1\nvolume=9\n");
    Dir.Write("desk.dat", "[desk]\nph1Realm1Active=1\nvolume=2\n");
    for (const auto& [standard, list] :
         {std::pair{"dep/Standardcfg.dat", A}, {"dep/desk.dat", B}, {"dep/loud.dat", D}})
        ASSERT_EQ(RunCliWith({"generate", "--maclist", "-", "--template", standard, "--output-dir",
                              "phones", "--quiet", "--key-file", "key"},
                             false, list)
                      .Status,
                  0);
    Dir.Write("phones/0004F2A1B2C5.dat", "not a phone's file");
    const std::vector<std::string> args{
        "export",     "--key-file",          "key",        "--output-dir", "phones",
        "--template", "dep/Standardcfg.dat", "--template", "dep/desk.dat"};
    const std::string headed =
        "MAC,Display name 1,User name 1,Register name 1,Password 1,Standard file,volume\n"
        "0004F2A1B2C1,Ann,201,201,pa55word,,\n"
        "0004F2A1B2C2,Bob,202,202,secret-b,desk.dat,\n"
        "0004F2A1B2C4,Dan,204,204,secret-d,,9\n";
    TCliResult r = RunCliWith(args);
    EXPECT_EQ(r.Out, headed);
    EXPECT_EQ(r.Err, "cadrelo-cli: phones/0004F2A1B2C5.dat: does not decrypt under the key; left "
                     "out\n3 lines, 1 file left out\n");
    EXPECT_EQ(r.Status, 1);
    fs::remove(Dir.Path("phones/0004F2A1B2C5.dat"));
    r = RunCliWith(args);
    EXPECT_EQ(r.Out, headed);
    EXPECT_EQ(r.Err, "3 lines, 0 files left out\n");
    EXPECT_EQ(r.Status, 0);

    const std::string usage = "\nRun with --help for more information.\n";
    const struct {
        std::string Second;
        std::string Err;
    } refused[] = {
        {"desk.dat",
         "cadrelo-cli: --template desk.dat is not in the folder of the first standard file, "
         "dep/Standardcfg.dat: the list names each other standard file by its name in that "
         "folder" +
             usage},
        {"dep/../dep/Standardcfg.dat",
         "cadrelo-cli: --template dep/../dep/Standardcfg.dat names the same standard file as "
         "--template dep/Standardcfg.dat: give each standard file once" +
             usage},
        {"dep/none.dat", "cadrelo-cli: Cannot open file dep/none.dat: No such file or directory\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Second);
        r = RunCliWith({"export", "--key-file", "key", "--output-dir", "phones", "--template",
                        "dep/Standardcfg.dat", "--template", c.Second, "list.csv"});
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Status, 2);
        EXPECT_FALSE(Dir.Exists("list.csv"));
    }
}

// generate --replace's words: only what changes is written; a file that already holds the run's
// bytes keeps them and its time stamp, and one under another key is left; the summary counts each.
// What it does with each thing at a phone's name is held by the generator's Replace table.
TEST_F(Deployment, ReplaceWritesOnlyWhatChangesAndLeavesTheRestUntouched) {
    ASSERT_EQ(Generate(A + B).Status, 0);
    ASSERT_EQ(GenerateInto("other", "other.key", D).Status, 0);
    fs::rename(Dir.Path("other/0004F2A1B2C4.dat"), Dir.Path("phones/0004F2A1B2C4.dat"));
    for (const char* mac : {"0004F2A1B2C1", "0004F2A1B2C2", "0004F2A1B2C4"})
        Age("phones/" + std::string(mac) + ".dat");
    const auto before = Snapshot();

    const std::string b2 = "0004F2A1B2C2,Bob,202,202,changed!\n";
    const TCliResult r = Generate(A + b2 + C + D, {"--replace", "--verbose"});
    EXPECT_EQ(r.Out, "# Done ! \n");
    EXPECT_EQ(r.Err, "unchanged phones/0004F2A1B2C1.dat\n"
                     "replaced phones/0004F2A1B2C2.dat\n"
                     "wrote phones/0004F2A1B2C3.dat\n"
                     "cadrelo-cli: phones/0004F2A1B2C4.dat: not under this key; rekey moves a "
                     "deployment to a new key; left as it is\n"
                     "2 written, 1 unchanged, 1 left alone, 0 existing, 0 rejected, 0 comments\n");
    EXPECT_EQ(r.Status, 1);
    auto after = Snapshot();
    EXPECT_EQ(after["phones/0004F2A1B2C1.dat"], before.at("phones/0004F2A1B2C1.dat"));
    EXPECT_EQ(after["phones/0004F2A1B2C4.dat"], before.at("phones/0004F2A1B2C4.dat"));
    EXPECT_NE(after["phones/0004F2A1B2C2.dat"], before.at("phones/0004F2A1B2C2.dat"));

    // Once more, without the file under another key: nothing changes, and the summary counts the
    // files left as they were.
    fs::remove(Dir.Path("phones/0004F2A1B2C4.dat"));
    const auto settled = Snapshot();
    Dir.Write("MACLIST.TXT", A + b2 + C);
    const TCliResult again =
        RunCliWith({"generate", "--key-file", "key", "--output-dir", "phones", "--replace"});
    EXPECT_EQ(again.Err, "0 written, 3 unchanged, 0 existing, 0 rejected, 0 comments\n");
    EXPECT_EQ(again.Status, 0);
    EXPECT_EQ(Snapshot(), settled);
    EXPECT_EQ(Plan(A + b2 + C).Status, 0);
}

// --prune's words: "removed" for each orphan, its count in the summary; refused without
// --replace; a rejected line makes it remove nothing and say why, with status 1. Which files are
// orphans, and each doubt that holds it back, are held by the generator's Prune table.
TEST_F(Deployment, PruneRemovesOnlyOrphanRegularFiles) {
    ASSERT_EQ(Generate(A + B + C).Status, 0);
    fs::create_directory(Dir.Path("phones/0004F2A1B2F2.dat"));
    Dir.Write("MACLIST.TXT", A + B);
    auto expected = Dir.Contents();

    // Without --replace, --prune is refused and nothing happens.
    TCliResult r =
        RunCliWith({"generate", "--key-file", "key", "--output-dir", "phones", "--prune"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(Dir.Contents(), expected);

    // A rejected line may be a phone whose MAC a spreadsheet damaged: nothing is removed.
    Dir.Write("MACLIST.TXT", A + B + "4F2A1B2C3,Damaged,1,1,p\n");
    r = RunCliWith(
        {"generate", "--key-file", "key", "--output-dir", "phones", "--replace", "--prune"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("--prune removed nothing"), std::string::npos) << r.Err;
    EXPECT_EQ(Dir.Contents().count("phones/0004F2A1B2C3.dat"), 1u);
    Dir.Write("MACLIST.TXT", A + B);
    expected = Dir.Contents();

    r = RunCliWith(
        {"generate", "--key-file", "key", "--output-dir", "phones", "--replace", "--prune"});
    EXPECT_EQ(r.Err, "removed phones/0004F2A1B2C3.dat\n"
                     "0 written, 2 unchanged, 0 existing, 0 rejected, 0 comments, 1 removed\n");
    EXPECT_EQ(r.Status, 0);
    expected.erase("phones/0004F2A1B2C3.dat");
    EXPECT_EQ(Dir.Contents(), expected);
}

// --replace replaces only this run's phones' files: under its key, or with --plain plain phones'
// files. Any other file is named, counted and left, as plan calls it unreadable, unless
// --replace-other-keys is given; the other phones' files are replaced all the same. Each kind of
// file, plain and encrypted, is held by the generator's Replace table; here the words, the
// options and the statuses.
TEST_F(Deployment, ReplaceLeavesWhatIsNotTheRunsFileAsPlanCallsItUnreadable) {
    const std::string a2 = "0004F2A1B2C1,Ann,201,201,old-pass\n";
    const std::string b2 = "0004F2A1B2C2,Bob,202,202,old-pass\n";
    const auto make = [&](const std::string& folder, std::vector<std::string> how,
                          const std::string& list) {
        fs::create_directories(Dir.Path(folder));
        std::vector<std::string> args{"generate",     "--maclist", "-",
                                      "--output-dir", folder,      "--quiet"};
        args.insert(args.end(), how.begin(), how.end());
        ASSERT_EQ(RunCliWith(args, false, list).Status, 0) << folder;
    };
    make("old/key", {"--key-file", "key"}, a2 + b2);
    make("old/other", {"--key-file", "other.key"}, a2);
    make("old/plain", {"--plain"}, a2 + b2);
    make("new/key", {"--key-file", "key"}, A + B);
    make("new/plain", {"--plain"}, A + B);

    const std::string notUnderKey = "not under this key; rekey moves a deployment to a new key";
    const std::string notPlain = "not a plain phone's file; decrypt makes an encrypted one plain";
    struct TCase {
        const char* Name;
        const char* Old; // the folder A's file comes from
        bool Plain;
        std::vector<std::string> More;
        std::string Left; // why A's file is left; empty: it is replaced
    };
    const TCase cases[] = {
        {"UnderTheKey", "key", false, {}, ""},
        {"UnderAnotherKey", "other", false, {}, notUnderKey},
        {"AnotherKeyReplacedOnRequest", "other", false, {"--replace-other-keys"}, ""},
        {"EncryptedInAPlainRun", "key", true, {}, notPlain},
        {"EncryptedReplacedOnRequest", "key", true, {"--replace-other-keys"}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string mode = c.Plain ? "plain" : "key";
        fs::remove_all(Dir.Path("phones"));
        fs::create_directory(Dir.Path("phones"));
        fs::copy_file(Dir.Path("old/" + std::string(c.Old) + "/0004F2A1B2C1.dat"),
                      Dir.Path("phones/0004F2A1B2C1.dat"));
        fs::copy_file(Dir.Path("old/" + mode + "/0004F2A1B2C2.dat"),
                      Dir.Path("phones/0004F2A1B2C2.dat"));
        const std::string oldA = Dir.Read("phones/0004F2A1B2C1.dat");
        Dir.Write("MACLIST.TXT", A + B);
        std::vector<std::string> how{"--key-file", "key"};
        if (c.Plain)
            how = {"--plain"};

        if (c.More.empty()) {
            std::vector<std::string> args{"plan", "--output-dir", "phones"};
            args.insert(args.end(), how.begin(), how.end());
            const TCliResult plan = RunCliWith(args);
            EXPECT_EQ(plan.Out.substr(0, plan.Out.find('\n')),
                      c.Left.empty() ? "changed 0004F2A1B2C1: ph1Realm1RegisterPass"
                                     : "unreadable 0004F2A1B2C1");
        }
        std::vector<std::string> args{"generate", "--output-dir", "phones", "--replace", "--prune"};
        args.insert(args.end(), how.begin(), how.end());
        args.insert(args.end(), c.More.begin(), c.More.end());
        const TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Out, "# Done ! \n");
        if (c.Left.empty()) {
            EXPECT_EQ(r.Err, "2 written, 0 existing, 0 rejected, 0 comments, 0 removed\n");
            EXPECT_EQ(r.Status, 0);
            EXPECT_EQ(Dir.Read("phones/0004F2A1B2C1.dat"),
                      Dir.Read("new/" + mode + "/0004F2A1B2C1.dat"));
        } else {
            EXPECT_EQ(r.Err, "cadrelo-cli: phones/0004F2A1B2C1.dat: " + c.Left +
                                 "; left as it is\n"
                                 "1 written, 1 left alone, 0 existing, 0 rejected, 0 comments, 0 "
                                 "removed\n");
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(Dir.Read("phones/0004F2A1B2C1.dat"), oldA);
        }
        EXPECT_EQ(Dir.Read("phones/0004F2A1B2C2.dat"),
                  Dir.Read("new/" + mode + "/0004F2A1B2C2.dat"));
    }
}

// A list that holds no phone is a doubt, not an order to remove every file: --prune removes
// nothing, says why on standard error, and the status is 1; so with a list of rejected lines
// alone. (A list of comments alone: the generator's Prune table.)
TEST_F(Deployment, PruneRemovesNothingWhenTheListHoldsNoPhone) {
    ASSERT_EQ(Generate(A + B + C).Status, 0);
    const auto before = Snapshot();
    const std::string noPhone =
        "--prune removed nothing: the list holds no phone's line, and every "
        "phone's file would look like an orphan\n";
    const std::string rejected = "--prune removed nothing: a rejected line may hold a phone's "
                                 "damaged MAC, whose file would look like an orphan (plan lists "
                                 "them)\n";
    const struct {
        const char* Name;
        std::string List;
        std::string Err;
    } cases[] = {
        {"Empty", "", noPhone + "0 written, 0 existing, 0 rejected, 0 comments, 0 removed\n"},
        {"RejectedLinesOnly", "4F2A1B2C3,Damaged,1,1,p\n",
         rejected + "0 written, 0 existing, 1 rejected, 0 comments, 0 removed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCliResult r = RunCliWith({"generate", "--maclist", "-", "--key-file", "key",
                                         "--output-dir", "phones", "--replace", "--prune"},
                                        false, c.List);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(Snapshot(), before);
    }
}

// A warning is a doubt about the list as much as a rejected line: a MAC that may not be the
// phone's, a value that may not be what the spreadsheet held (a list as Gnumeric writes it).
// --prune removes nothing then, says why with the first warning (and how many there were), and
// the status is 1; the run writes its files all the same. Each warning that holds it back (a list
// a Ctrl-Z cut short, text that is not UTF-8) is held by the generator's Prune table.
TEST_F(Deployment, PruneRemovesNothingAfterAWarning) {
    const std::string zoe = "805E00000009,Zoe,209,209,secret-z\n";
    const auto fixture = [](const char* name) {
        std::ifstream in(std::string(CADRELO_TEST_LISTS "/") + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string doubt = "--prune removed nothing: the list gave a warning, which leaves a "
                              "doubt about its phones (check shows it with its hint):\n";
    const std::string doubts = "--prune removed nothing: the list gave 2 warnings, which leave a "
                               "doubt about its phones (check shows each with its hint); the "
                               "first:\n";
    const struct {
        const char* Name;
        std::string List;
        std::string Err; // after the doubt's line
        bool Two = false;
    } cases[] = {
        // 805E00000009 saved as CSV by a spreadsheet: its file is no orphan.
        {"ExponentDamage", A + B + C + "805000000000,Zoe,209,209,secret-z\n",
         "Warning on line:4 >>> the MAC address 805000000000 ends in 9 zeros: a spreadsheet may "
         "have read an \"E\" in it as an exponent, and this may not be the phone's MAC\n"},
        {"GnumericQuoting", A + B + C + zoe + fixture("gnumeric-quoting.csv"),
         "Warning on line:5 >>> the value of column 2 is in quotes, as a spreadsheet writes a "
         "value that holds a blank or a quote, and the run takes the quotes as part of the "
         "value\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Dir.Path("phones"));
        fs::create_directory(Dir.Path("phones"));
        ASSERT_EQ(Generate(A + B + C + zoe).Status, 0);
        std::set<std::string> before;
        for (const auto& [name, bytes] : Dir.Contents())
            before.insert(name);

        const TCliResult r = Generate(c.List, {"--replace", "--prune"});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, (c.Two ? doubts : doubt) + c.Err) << r.Err;
        for (const std::string& name : before)
            EXPECT_TRUE(fs::exists(Dir.Path(name))) << name;
    }
}

// plan says where a Ctrl-Z cut the list short, with its hint, before the orphans it makes.
TEST_F(Deployment, PlanSaysWhereACtrlZCutTheList) {
    ASSERT_EQ(Generate(A + B + C).Status, 0);
    const TCliResult r = Plan(A + "\x1a" + B + C, {"--quiet"});
    EXPECT_EQ(r.Out, "same 0004F2A1B2C1\norphan phones/0004F2A1B2C2.dat\n"
                     "orphan phones/0004F2A1B2C3.dat\n"
                     "0 new, 0 changed, 1 same, 0 unreadable, 2 orphans\n");
    EXPECT_TRUE(r.Err.starts_with("Warning on line:2 >>> a Ctrl-Z byte ends the list here, as in "
                                  "the text files of old, and the text after it is not read\n"
                                  "Hint: a list joined from parts"))
        << r.Err;
    EXPECT_EQ(r.Status, 1);
}

// One phone, whatever the letter case of its MAC: a file whose MAC the list holds in any letter
// case is no orphan, for plan and for --prune alike; the true orphan beside it is. --replace gives
// it the list's spelling. (The list's MAC in small letters: the generator's Prune table.)
TEST_F(Deployment, AFileIsNoOrphanWhileTheListHoldsItsMacInAnyLetterCase) {
    ASSERT_EQ(GenerateInto("made", "key", A).Status, 0);
    const struct {
        const char* Name;
        std::string File; // A's file's name in the folder
        std::string List;
    } cases[] = {
        {"SmallLettersInTheFolder", "0004f2a1b2c1.dat", A},
        {"MixedLetters", "0004f2A1b2C1.dat", "0004F2a1B2c1,Ann,201,201,pa55word\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Dir.Path("phones"));
        fs::create_directory(Dir.Path("phones"));
        fs::copy_file(Dir.Path("made/0004F2A1B2C1.dat"), Dir.Path("phones/" + c.File));
        Dir.Write("phones/0004F2A1B2F0.dat", "an orphan");

        const TCliResult plan = Plan(c.List);
        std::string orphans;
        for (std::size_t at = plan.Out.find("orphan "); at != std::string::npos;
             at = plan.Out.find("orphan ", at + 1))
            orphans += plan.Out.substr(at, plan.Out.find('\n', at) + 1 - at);
        EXPECT_EQ(orphans, "orphan phones/0004F2A1B2F0.dat\n");

        const TCliResult r = Generate(c.List, {"--replace", "--prune"});
        const std::string listed = "phones/" + c.List.substr(0, 12) + ".dat";
        EXPECT_EQ(r.Err, "renamed phones/" + c.File + " to " + listed +
                             "\nremoved phones/0004F2A1B2F0.dat\n");
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(Files("phones"), (std::map<std::string, std::string>{
                                       {listed.substr(7), Dir.Read("made/0004F2A1B2C1.dat")}}));
    }
}

// No command writes over what it reads: an OUT (or a FILE of rekey) that is an input of the command
// or a phone's file of its folder, by any name, is refused and nothing is touched.
TEST_F(Deployment, NoCommandWritesOverWhatItReads) {
    ASSERT_EQ(GenerateInto("phones", "key", A + B).Status, 0);
    fs::create_symlink("phones/0004F2A1B2C1.dat", Dir.Path("phone-link.txt"));
    fs::create_hard_link(Dir.Path("phones/0004F2A1B2C2.dat"), Dir.Path("hard.txt"));
    fs::create_directories(Dir.Path("config/cadrelo"));
    Dir.WritePrivate("config/cadrelo/cadrelo.conf", "DefaultKey=Abcde123\n");
    const std::vector<std::string> exportArgs{"export", "--output-dir", "phones", "--key-file",
                                              "key"};
    const struct {
        std::vector<std::string> Args; // after export's own, when they start with none
        std::string Said;
    } cases[] = {
        {{"phones/0004F2A1B2C1.dat"},
         "OUT is named as a phone's file of phones: phones/0004F2A1B2C1.dat"},
        {{"./phones/../phones/0004f2a1b2c1.dat"},
         "OUT is named as a phone's file of phones: ./phones/../phones/0004f2a1b2c1.dat"},
        {{"phones/0004F2A1B2C9.dat"},
         "OUT is named as a phone's file of phones: phones/0004F2A1B2C9.dat"},
        {{"phone-link.txt"},
         "OUT is the phone's file phones/0004F2A1B2C1.dat of phones: phone-link.txt"},
        {{"hard.txt"}, "OUT is the phone's file phones/0004F2A1B2C2.dat of phones: hard.txt"},
        {{"Standardcfg.dat"}, "OUT is the same file as the standard file: Standardcfg.dat"},
        {{"phones/../Standardcfg.dat"},
         "OUT is the same file as the standard file: phones/../Standardcfg.dat"},
        {{"./key"}, "OUT is the same file as the key file: ./key"},
        {{"config/cadrelo/cadrelo.conf"},
         "OUT is the same file as the settings file: config/cadrelo/cadrelo.conf"},
        {{"encrypt", "--key-file", "key", "Standardcfg.dat", "key"},
         "OUT is the same file as the key file: key"},
        {{"decrypt", "phones/0004F2A1B2C1.dat", "config/../config/cadrelo/cadrelo.conf"},
         "OUT is the same file as the settings file: config/../config/cadrelo/cadrelo.conf"},
        {{"rekey", "--old-key-file", "key", "--key-file", "other.key", "phones/0004F2A1B2C1.dat",
          "./other.key"},
         "FILE is the same file as the new key file: ./other.key"},
    };
    const auto before = Dir.Contents();
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        if (args.size() == 1)
            args.insert(args.begin(), exportArgs.begin(), exportArgs.end());
        SCOPED_TRACE(args.back());
        const TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Err, "cadrelo-cli: " + c.Said + "\n");
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(Dir.Contents(), before);
    }

    // An OUT that others could read holds every password now: it becomes its owner's alone.
    Dir.Write("list.txt", "an older list");
    fs::permissions(Dir.Path("list.txt"), fs::perms(0644));
    std::vector<std::string> args = exportArgs;
    args.push_back("list.txt");
    EXPECT_EQ(RunCliWith(args).Status, 0);
    EXPECT_EQ(Dir.Read("list.txt"), A + B);
    EXPECT_EQ(fs::status(Dir.Path("list.txt")).permissions(), fs::perms(0600));
}

// A standard file or MAC list named as a phone's file of the folder is neither written over by
// --replace nor removed by --prune: generate --replace and plan refuse the run before it starts.
TEST_F(Deployment, AnInputNamedAsAPhonesFileStopsReplaceAndPlan) {
    fs::create_directories(Dir.Path("phones"));
    Dir.Write("phones/0004F2A1B2C1.dat", Tpl);
    Dir.Write("phones/0004F2A1B2C2.dat", A);
    Dir.Write("list.txt", A);
    const std::string refused =
        " is named as a phone's file of phones, which --replace would write over and --prune "
        "remove: give it another name\n";
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {{"generate", "--replace", "--prune", "--maclist", "list.txt", "--template",
          "phones/0004F2A1B2C1.dat", "--output-dir", "phones"},
         "cadrelo-cli: the standard file phones/0004F2A1B2C1.dat" + refused},
        {{"plan", "--maclist", "list.txt", "--template", "./phones/../phones/0004F2A1B2C1.dat",
          "--output-dir", "phones"},
         "cadrelo-cli: the standard file ./phones/../phones/0004F2A1B2C1.dat" + refused},
        {{"generate", "--replace", "--maclist", "phones/0004F2A1B2C2.dat", "--template",
          "Standardcfg.dat", "--output-dir", "phones"},
         "cadrelo-cli: the MAC list phones/0004F2A1B2C2.dat" + refused},
    };
    const auto before = Dir.Contents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0]);
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--key-file", "key", "--quiet"});
        const TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(Dir.Contents(), before);
    }
}

// export takes the standard file's folder unless given one, as generate does; export and rekey
// read only the names the deployment's prefix gives, and say so when the folder holds none (exit
// 1), leaving an OUT there was as it was; a FILE of rekey that is not there is said to be missing.
TEST_F(Deployment, ExportAndRekeyFindThePhonesFilesOfTheDeploymentOrSaySo) {
    fs::create_directories(Dir.Path("dep"));
    Dir.Write("dep/Standardcfg.dat", Tpl);
    Dir.Write("dep/MACLIST.TXT", A + B);
    ASSERT_EQ(RunCliWith({"generate", "--maclist", "dep/MACLIST.TXT", "--template",
                          "dep/Standardcfg.dat", "--key-file", "key", "--quiet"})
                  .Status,
              0);
    fs::copy_file(Dir.Path("dep/0004F2A1B2C1.dat"), Dir.Path("dep/my backup 0004F2A1B2C3.dat"));
    const TCliResult exported =
        RunCliWith({"export", "--template", "dep/Standardcfg.dat", "--key-file", "key"});
    EXPECT_EQ(exported.Out, A + B);
    EXPECT_EQ(exported.Err, "2 lines, 0 files left out\n");
    EXPECT_EQ(exported.Status, 0);

    const std::string none = "no name there is 12 hexadecimal digits and .dat (give --prefix "
                             "when the names have one)\n";
    Dir.Write("list.txt", "an older list");
    const struct {
        std::vector<std::string> Args;
        std::string Err;
        int Status;
    } cases[] = {
        {{"export", "--key-file", "key", "list.txt"},
         "cadrelo-cli: no phone's file in the current folder: " + none,
         1},
        {{"export", "--key-file", "key", "--output-dir", "dep", "--prefix", "ph-", "list.txt"},
         "cadrelo-cli: no phone's file in dep: no name there is \"ph-\", 12 hexadecimal digits "
         "and .dat\n",
         1},
        {{"export", "--key-file", "key", "--output-dir", "dep", "--prefix", "my backup "},
         "1 line, 0 files left out\n",
         0},
        {{"rekey", "--old-key-file", "key", "--key-file", "other.key"},
         "cadrelo-cli: no phone's file in the current folder: " + none,
         1},
        {{"rekey", "--old-key-file", "key", "--key-file", "other.key", "dep/nope.dat"},
         "cadrelo-cli: dep/nope.dat: does not exist; left as it is\n0 rekeyed, 0 already on the "
         "new key, 1 left alone\n",
         1},
        {{"rekey", "--old-key-file", "key", "--key-file", "other.key", "--output-dir", "dep",
          "--prefix", "my backup "},
         "1 rekeyed, 0 already on the new key, 0 left alone\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        const TCliResult r = RunCliWith(c.Args);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(Dir.Read("list.txt"), "an older list");
    }
    // The backup was rekeyed alone; the phones' files stay under the old key.
    EXPECT_EQ(RunCliWith({"export", "--template", "dep/Standardcfg.dat", "--key-file", "key"}).Out,
              A + B);
}

// Without --replace, a phone's file in another letter case is the phone's file: existing, and no
// second file is made; export names a second file of a phone and leaves it out.
TEST_F(Deployment, APhonesFileInAnotherLetterCaseIsItsFile) {
    ASSERT_EQ(GenerateInto("phones", "key", "0004f2a1b2c1,Ann,201,201,pa55word\n").Status, 0);
    const auto before = Files("phones");
    const TCliResult r = Generate(A);
    EXPECT_EQ(r.Out, "Line parse error on line:1 >>> New Configuration File exist, Maybe "
                     "duplicate MAC address in the input file !!!\n# Done ! \n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Files("phones"), before);

    ASSERT_EQ(GenerateInto("more", "key", A).Status, 0);
    fs::copy_file(Dir.Path("more/0004F2A1B2C1.dat"), Dir.Path("phones/0004F2A1B2C1.dat"));
    const TCliResult exported =
        RunCliWith({"export", "--output-dir", "phones", "--key-file", "key"});
    EXPECT_EQ(exported.Out, A);
    EXPECT_EQ(exported.Err, "cadrelo-cli: phones/0004f2a1b2c1.dat: a second file of its phone, "
                            "beside phones/0004F2A1B2C1.dat; left out\n1 line, 1 file left out\n");
    EXPECT_EQ(exported.Status, 1);
}

// --mac-case and the settings file's MacCase name each phone's file with its MAC in that case, for
// generate and plan; the option wins, and leaves the setting unread; a MacCase the settings file
// cannot mean stops the run, naming the file and the line, as does a --mac-case of no case.
// export reads names: its line gives the MAC as the file's name writes it, whatever the case.
TEST_F(Deployment, MacCaseNamesEachPhonesFileInTheOptionsOrTheSettingsCase) {
    const std::string mixed = "0004f2A1b2C1,Ann,201,201,pa55word\n";
    const std::string settings = Dir.Path("config/cadrelo/cadrelo.conf");
    const std::string badSetting = "cadrelo-cli: Settings file " + settings +
                                   ", line 2: MacCase is lower or upper, in small letters, not "
                                   "\"Upper\"\n";
    const struct {
        const char* Name;
        std::vector<std::string> Args; // after the command and --output-dir phones
        std::optional<std::string> Setting;
        int Status;
        std::string Out; // plan's and export's
        std::string Err;
        std::set<std::string> Files; // in phones/ after the command
    } cases[] = {
        {"Option",
         {"generate", "--plain", "--mac-case", "upper"},
         std::nullopt,
         0,
         "",
         "",
         {"0004F2A1B2C1.dat"}},
        {"Setting",
         {"generate", "--key-file", "key"},
         "# phones\nMacCase=lower\n",
         0,
         "",
         "",
         {"0004f2a1b2c1.dat"}},
        {"SettingInAPlainRun",
         {"generate", "--plain"},
         "MacCase=upper\n",
         0,
         "",
         "",
         {"0004F2A1B2C1.dat"}},
        {"OptionWins",
         {"generate", "--plain", "--mac-case", "lower"},
         "MacCase=upper\n",
         0,
         "",
         "",
         {"0004f2a1b2c1.dat"}},
        {"OptionLeavesABadSettingUnread",
         {"generate", "--plain", "--mac-case", "lower"},
         "DefaultKey=Abcde123\nMacCase=Upper\n",
         0,
         "",
         "",
         {"0004f2a1b2c1.dat"}},
        {"NeitherAsWritten",
         {"generate", "--plain"},
         "DefaultKey=Abcde123\n",
         0,
         "",
         "",
         {"0004f2A1b2C1.dat"}},
        {"BadSetting",
         {"generate", "--key-file", "key"},
         "DefaultKey=Abcde123\nMacCase=Upper\n",
         2,
         "",
         badSetting,
         {}},
        {"BadSettingStopsPlan",
         {"plan", "--plain"},
         "DefaultKey=Abcde123\nMacCase=Upper\n",
         2,
         "",
         badSetting,
         {}},
        {"NoSuchCase",
         {"generate", "--plain", "--mac-case", "title"},
         std::nullopt,
         2,
         "",
         "cadrelo-cli: --mac-case: unknown letter case title: give lower or upper\nRun with "
         "--help for more information.\n",
         {}},
        {"PlanSaysTheCase",
         {"plan", "--plain"},
         "MacCase=upper\n",
         1,
         "new 0004F2A1B2C1\n1 new, 0 changed, 0 same, 0 unreadable, 0 orphans\n",
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Dir.Path("config"));
        fs::remove_all(Dir.Path("phones"));
        fs::create_directory(Dir.Path("phones"));
        if (c.Setting)
            Dir.WritePrivate("config/cadrelo/cadrelo.conf", *c.Setting);
        Dir.Write("MACLIST.TXT", mixed);
        std::vector<std::string> args = c.Args;
        args.insert(args.begin() + 1, {"--output-dir", "phones", "--quiet"});
        const TCliResult r = RunCliWith(args);
        EXPECT_EQ(r.Status, c.Status);
        if (c.Args[0] == "plan") {
            EXPECT_EQ(r.Out, c.Out);
        }
        EXPECT_EQ(r.Err, c.Err);
        std::set<std::string> files;
        for (const auto& [name, bytes] : Files("phones"))
            files.insert(name);
        EXPECT_EQ(files, c.Files);
    }

    // export names nothing: the list's MAC is the file's, in any case asked.
    fs::remove_all(Dir.Path("config"));
    ASSERT_EQ(RunCliWith({"generate", "--plain", "--output-dir", "phones", "--quiet"}).Status, 0);
    Dir.WritePrivate("config/cadrelo/cadrelo.conf", "MacCase=lower\n");
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--mac-case", "upper"}}) {
        std::vector<std::string> args{"export", "--output-dir", "phones", "--plain"};
        args.insert(args.end(), more.begin(), more.end());
        const TCliResult exported = RunCliWith(args);
        EXPECT_EQ(exported.Out, mixed);
        EXPECT_EQ(exported.Status, 0);
    }
}

// Standard error with the progress bar taken out, when each bar drawn ("\r[###---] 40%") is taken
// off the line ("\r\033[K") before anything else is written and before the end; else what went
// wrong.
std::string WithoutBar(const std::string& err) {
    std::string rest;
    bool shown = false;
    for (std::size_t at = 0; at < err.size();) {
        if (err.compare(at, 2, "\r[") == 0) {
            const std::size_t end = err.find('%', at);
            if (end == std::string::npos || err.find('\n', at) < end)
                return "a bar without its percentage: " + err.substr(at);
            at = end + 1;
            shown = true;
        } else if (err.compare(at, 4, "\r\033[K") == 0) {
            at += 4;
            shown = false;
        } else if (shown) {
            return "written over a bar: " + err.substr(at);
        } else {
            rest += err[at++];
        }
    }
    return shown ? "a bar left at the end" : rest;
}

// Every long command draws the bar on a terminal only, takes it off the line before each message
// and at the end, and says the same as off a terminal.
TEST_F(Deployment, LongCommandsShowAProgressBarOnATerminalOnly) {
    ASSERT_EQ(Generate(A + B + C + D).Status, 0);
    // A phone's file under no key the commands know: a message in the middle of each run.
    Dir.Write("phones/0004F2A1B2C4.dat", std::string(64, 'x'));
    Dir.Write("warned.txt", A + B + "805000000000,Number,1,1,p\n" + C + D);
    const std::vector<std::string> rekeyForth{"rekey",     "--old-key-file", "key",    "--key-file",
                                              "other.key", "--output-dir",   "phones", "--verbose"};
    const std::vector<std::string> rekeyBack{"rekey", "--old-key-file", "other.key", "--key-file",
                                             "key",   "--output-dir",   "phones",    "--verbose"};
    const struct {
        const char* Name;
        std::vector<std::string> Off, On; // the same run off a terminal and on one
    } cases[] = {
        {"generate --replace",
         {"generate", "--key-file", "key", "--output-dir", "phones", "--replace", "--verbose"},
         {"generate", "--key-file", "key", "--output-dir", "phones", "--replace", "--verbose"}},
        {"plan",
         {"plan", "--key-file", "key", "--output-dir", "phones"},
         {"plan", "--key-file", "key", "--output-dir", "phones"}},
        // A warning on standard error in the middle of the plan's lines.
        {"plan with a warning",
         {"plan", "--key-file", "key", "--output-dir", "phones", "--maclist", "warned.txt"},
         {"plan", "--key-file", "key", "--output-dir", "phones", "--maclist", "warned.txt"}},
        {"export",
         {"export", "--key-file", "key", "--output-dir", "phones"},
         {"export", "--key-file", "key", "--output-dir", "phones"}},
        {"rekey", rekeyForth, rekeyBack},
    };
    // Standard output and standard error on one terminal, as a user sees them.
    const auto together = [](const std::vector<std::string>& args, bool terminal) {
        std::vector<const char*> argv{"cadrelo-cli"};
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        std::ostringstream both;
        std::istringstream in;
        TCliIO io{both, both, terminal};
        io.In = &in;
        RunCli(static_cast<int>(argv.size()), argv.data(), io);
        return both.str();
    };
    for (const auto& c : cases) {
        const std::string seen = together(c.Off, false);
        EXPECT_EQ(WithoutBar(together(c.On, true)), seen) << c.Name;
        const TCliResult off = RunCliWith(c.Off, false);
        const TCliResult on = RunCliWith(c.On, true);
        EXPECT_EQ(off.Err.find('\r'), std::string::npos) << c.Name << ": " << off.Err;
        EXPECT_EQ(off.Out.find('\r'), std::string::npos) << c.Name;
        EXPECT_NE(on.Err.find("] 100%"), std::string::npos) << c.Name << ": " << on.Err;
        EXPECT_NE(off.Err + off.Out, "") << c.Name;
        EXPECT_EQ(WithoutBar(on.Err), off.Err) << c.Name;
        EXPECT_EQ(on.Out, off.Out) << c.Name;
        EXPECT_EQ(on.Status, off.Status) << c.Name;
    }
    // --quiet leaves out the bar on a terminal too, and the summary; what was left is still said.
    const std::string rejected = "cadrelo-cli: phones/0004F2A1B2C4.dat: ";
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } quiet[] = {
        {{"plan", "--key-file", "key", "--output-dir", "phones", "--quiet"}, ""},
        {{"generate", "--key-file", "key", "--output-dir", "phones", "--replace", "--quiet"},
         rejected + "not under this key; rekey moves a deployment to a new key; left as it is\n"},
        {{"rekey", "--old-key-file", "key", "--key-file", "other.key", "--output-dir", "phones",
          "--quiet"},
         rejected + "decrypts under neither the old key nor the new one; left as it is\n"},
        {{"export", "--key-file", "other.key", "--output-dir", "phones", "--quiet"},
         rejected + "does not decrypt under the key; left out\n"},
    };
    for (const auto& c : quiet) {
        const TCliResult r = RunCliWith(c.Args, true);
        EXPECT_EQ(r.Err, c.Err) << c.Args[0];
        EXPECT_EQ(r.Status, 1) << c.Args[0];
    }
    EXPECT_EQ(RunCliWith({"rekey", "--old-key-file", "other.key", "--key-file", "key",
                          "--output-dir", "phones", "--quiet", "--verbose"})
                  .Status,
              2);
}

} // namespace

} // namespace cadrelo
