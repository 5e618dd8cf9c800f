#include "generator/Replace.h"

#include "generator/Deployment.h"
#include "generator/GenerationRun.h"
#include "generator/Plan.h"
#include "generator/Staging.h"
#include "platform/Paths.h"

#include "tests/TestSupport.h"
#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace cadrelo {

using testsupport::TMemoReport;
using testsupport::TTempDir;

// What stands at a phone's name, with and without Replace, with and without the phone's file
// under another spelling of its MAC.
TEST(Replace, JudgeNameOfWhatStandsAtAPhonesName) {
    using V = TNameVerdict;
    struct TCase {
        TFileKind Kind;
        bool Readable;
        V Plain, Replace; // without and with Replace
    };
    const TCase cases[] = {
        {TFileKind::Missing, false, V::Free, V::Free},
        {TFileKind::Regular, true, V::Taken, V::Compare},
        // Unreadable: creating the file there fails, and says why.
        {TFileKind::Regular, false, V::Free, V::Compare},
        {TFileKind::Folder, true, V::Taken, V::Taken},
        {TFileKind::Link, false, V::Taken, V::Taken},
        {TFileKind::Special, false, V::Taken, V::Taken},
        {TFileKind::Unknown, false, V::CannotLook, V::CannotLook},
    };
    for (const TCase& c : cases) {
        TFileStatus status;
        status.Kind = c.Kind;
        status.Readable = c.Readable;
        SCOPED_TRACE(static_cast<int>(c.Kind));
        EXPECT_EQ(JudgeName(status, false, false), c.Plain);
        EXPECT_EQ(JudgeName(status, true, false), c.Replace);
        // The phone's file under another spelling: taken without Replace, compared with it.
        EXPECT_EQ(JudgeName(status, false, true), V::Taken);
        EXPECT_EQ(JudgeName(status, true, true), V::Compare);
        // What ReadPhoneFile found is judged as under Replace, a readable file or not.
        EXPECT_EQ(JudgeName(c.Kind), c.Replace);
        EXPECT_EQ(JudgeName(c.Kind, true), V::Compare);
    }
}

namespace {

const std::string TextA = "[line1]\r\nph1Realm1Active=1\r\nph1Realm1RegisterPass=a\r\n";
const std::string TextB = "[line1]\r\nph1Realm1Active=1\r\nph1Realm1RegisterPass=b\r\n";

// A phone's file of `text` under `key`, as the run writes it.
std::string Encrypted(const std::string& text, const TRunKey& key) {
    return StageAndEncrypt(text, key);
}

} // namespace

// A regular file compared: the same bytes stay, the run's file is replaced and its text kept to
// say what changed, and a file that could not be read or is not the run's is left, saying why.
TEST(Replace, JudgeFileOfAPhonesFile) {
    const TRunKey key("Abcde123"), other("Other456");
    using V = TFileVerdict;
    struct TCase {
        const char* Name;
        bool Encrypted;
        std::string ReadWhy, Found, Expected;
        bool OtherKeys;
        V Verdict;
        std::string Why;
        std::string Text; // what `found` begins with once judged
    };
    const std::string a = Encrypted(TextA, key), b = Encrypted(TextB, key);
    const TCase cases[] = {
        {"Unread", true, "Permission denied", a, a, false, V::Leave, "Permission denied", a},
        {"Same", true, "", a, a, false, V::Same, "", a},
        {"Changed", true, "", b, a, false, V::Replace, "", TextB},
        {"OtherKey", true, "", Encrypted(TextB, other), a, false, V::Leave, NotUnderKey, ""},
        {"OtherKeyAsked", true, "", Encrypted(TextB, other), a, true, V::Replace, "", ""},
        {"PlainInEncrypted", true, "", TextB, a, false, V::Leave, NotUnderKey, ""},
        {"NoPhonesFile", true, "", "no phone's file\r\n", a, false, V::Leave, NotUnderKey, ""},
        {"PlainSame", false, "", TextA, TextA, false, V::Same, "", TextA},
        {"PlainChanged", false, "", TextB, TextA, false, V::Replace, "", TextB},
        {"EncryptedInPlain", false, "", a, TextA, false, V::Leave, NotPlain, ""},
        {"EncryptedInPlainAsked", false, "", a, TextA, true, V::Replace, "", a},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string found = c.Found, why = "stale";
        EXPECT_EQ(
            JudgeFile(c.ReadWhy, found, c.Expected, c.Encrypted ? &key : nullptr, c.OtherKeys, why),
            c.Verdict);
        EXPECT_EQ(why, c.Why);
        EXPECT_TRUE(found.starts_with(c.Text));
    }
}

namespace {

const std::string Mac = "0004F2A1B2C1";
const std::string Template = "[line1]\nph1Realm1Active=1\nph1Realm1Port=5060\n";

class ReplaceRun : public testing::Test {
protected:
    void SetUp() override {
        Dir.Write("Standardcfg.dat", Template);
        std::filesystem::create_directory(Dir.Path("phones"));
        std::filesystem::create_directory(Dir.Path("made"));
    }

    TDeployment At(const std::string& folder, const std::string& key) const {
        return TDeployment({Dir.Path("MACLIST.TXT"), nullptr, Dir.Path("Standardcfg.dat")},
                           TPhoneFolder(Dir.Path(folder), "", true, key));
    }

    // The file generate writes for the phone with `pass` under `key`.
    std::string Made(const std::string& pass, const std::string& key) const {
        std::filesystem::remove_all(Dir.Path("made"));
        std::filesystem::create_directory(Dir.Path("made"));
        Dir.Write("MACLIST.TXT", Mac + ",Anna,201,reg," + pass + "\n");
        TMemoReport log;
        EXPECT_EQ(GenerateConfigurations(At("made", key), {}, log).Written, 1u) << log.Text;
        return Dir.Read("made/" + Mac + ".dat");
    }

    TTempDir Dir;
};

} // namespace

// One row for each thing that may stand at a phone's name: what plan says of it is what
// generate --replace does with it.
TEST_F(ReplaceRun, PlanSaysWhatGenerateDoes) {
    const std::string key = "Abcde123";
    const std::string same = Made("pass", key), changed = Made("old", key),
                      otherKey = Made("pass", "Other456");
    const std::string lower = "0004f2a1b2c1.dat";
    struct TCase {
        const char* Name;
        std::function<void()> Make; // what stands in phones/
        std::string Said;           // plan's line
        std::uint64_t TRunResult::*Count;
        std::string File; // the phone's file after generate --replace
    };
    const auto write = [&](const std::string& name, const std::string& bytes) {
        return [&, name, bytes] { Dir.Write("phones/" + name, bytes); };
    };
    const TCase cases[] = {
        {"Nothing", [] {}, "new " + Mac, &TRunResult::Written, same},
        {"Same", write(Mac + ".dat", same), "same " + Mac, &TRunResult::Unchanged, same},
        {"Changed", write(Mac + ".dat", changed), "changed " + Mac + ": ph1Realm1RegisterPass",
         &TRunResult::Replaced, same},
        {"OtherKey", write(Mac + ".dat", otherKey), "unreadable " + Mac, &TRunResult::Left,
         otherKey},
        {"Folder", [&] { std::filesystem::create_directory(Dir.Path("phones/" + Mac + ".dat")); },
         "unreadable " + Mac, &TRunResult::Existing, ""},
        {"OtherSpelling", write(lower, same),
         "changed " + Mac + ": renamed from " + JoinPath(Dir.Path("phones"), lower),
         &TRunResult::Unchanged, same},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Path("phones"));
        std::filesystem::create_directory(Dir.Path("phones"));
        c.Make();
        Dir.Write("MACLIST.TXT", Mac + ",Anna,201,reg,pass\n");
        testsupport::TEventLog said;
        const TPlanResult plan = PlanDeployment(At("phones", key), said);
        EXPECT_EQ(said.Text(), c.Said + "\n");
        EXPECT_EQ(plan.New + plan.Same + plan.Changed + plan.Unreadable, 1u);

        TRunOptions options;
        options.Replace = true;
        TMemoReport log;
        const TRunResult run = GenerateConfigurations(At("phones", key), options, log);
        EXPECT_EQ(run.*c.Count, 1u) << log.Text;
        EXPECT_EQ(run.Written + run.Unchanged + run.Left + run.Existing, 1u) << log.Text;
        if (!c.File.empty()) {
            EXPECT_EQ(Dir.Read("phones/" + Mac + ".dat"), c.File);
        }
    }
}

// What a killed run left in the folder is settled before --replace looks at the phones' files,
// and each file settled is told: a phone's file out of its place is back at its name, then
// replaced with the others under the run's key; a temporary file is gone.
TEST(ReplaceSettle, SettlesWhatAKilledRunLeftFirst) {
    testsupport::TDeploymentFolder f;
    f.Made({testsupport::Line("0004F2000001", "pw"), testsupport::Line("0004F2000002", "pw")},
           testsupport::KeyA);
    std::filesystem::rename(f.Dir.Path("phones/0004F2000001.dat"),
                            f.Dir.Path("phones/.cadrelo-00000000000000a1.0004F2000001.dat.old"));
    f.Put(".cadrelo-0123456789abcdef.tmp", "never named");
    f.List({testsupport::Line("0004F2000001", "pw"), testsupport::Line("0004F2000002", "pw")});
    TRunOptions options;
    options.Replace = true;
    options.ReplaceOtherKeys = true;
    testsupport::TEventLog log(f.Folder());
    const TRunResult r = f.Generate(testsupport::KeyB, options, log);
    EXPECT_EQ(log.Text(), "settled: put back .cadrelo-00000000000000a1.0004F2000001.dat.old as "
                          "0004F2000001.dat\nsettled: removed .cadrelo-0123456789abcdef.tmp\n"
                          "replaced 0004F2000001.dat\nreplaced 0004F2000002.dat\n");
    EXPECT_EQ(r.Replaced, 2u);
    std::map<std::string, std::string> expected = {
        {"phones", "<folder>"},
        {"phones/0004F2000001.dat",
         testsupport::PhoneFile("0004F2000001", "pw", testsupport::KeyB)},
        {"phones/0004F2000002.dat",
         testsupport::PhoneFile("0004F2000002", "pw", testsupport::KeyB)},
    };
    auto after = f.Dir.Contents();
    for (const char* input : {"Standardcfg.dat", "made.txt", "MACLIST.TXT"})
        after.erase(input);
    EXPECT_EQ(after, expected);
}

} // namespace cadrelo
