// What a rekey does with each file of a deployment's folder, by what the file is: rekeyed to the
// new key byte for byte as generate writes under it, already on it, or left as it is with why.

#include "generator/Rekey.h"

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cadrelo {

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// What a rekey hears, one short line per event, the folder left out of the names.
class TRekeyEvents : public TReport {
public:
    explicit TRekeyEvents(std::string folder) : FFolder(std::move(folder)) {}
    void Heard(const TEvent& event) override {
        if (event.Kind == TEvent::Rekeyed)
            Said += "rekeyed " + Short(event.File) + "\n";
        if (event.Kind == TEvent::Already)
            Said += "already " + Short(event.File) + "\n";
        if (event.Kind == TEvent::Left)
            Said += "left " + Short(event.File) + ": " + event.Text + "\n";
        if (event.Kind == TEvent::Settled)
            Said += "settled " + Short(event.LeftOver.File) + " as " + Short(event.LeftOver.Name) +
                    "\n";
    }
    std::string Said;

private:
    std::string Short(const std::string& text) const { return WithoutFolder(text, FFolder); }
    std::string FFolder;
};

const std::string Mac = "0004F2000001";
const std::string Name = Mac + ".dat";
const std::string Neither = "decrypts under neither the old key nor the new one";

// The files of the folder, from the old key KeyA to the new key KeyB.
struct TRekeyCase {
    const char* Name;
    std::string Bytes; // the file's; "<folder>" for a folder, "<link>" for a link to a file
    std::string Said;
    std::string After; // the file's bytes after; empty: as before
    std::uint64_t Rekeyed = 0, Already = 0, LeftAlone = 0;
};

void PrintTo(const TRekeyCase& c, std::ostream* out) {
    *out << c.Name;
}

const TRekeyCase RekeyCases[] = {
    {"OldKey", PhoneFile(Mac, "pw", KeyA), "rekeyed " + Name + "\n", PhoneFile(Mac, "pw", KeyB), 1,
     0, 0},
    // Texts of every length modulo 8, each padding the run writes.
    {"OldKeyLongerText", PhoneFile(Mac, "a longer password", KeyA), "rekeyed " + Name + "\n",
     PhoneFile(Mac, "a longer password", KeyB), 1, 0, 0},
    {"NewKey", PhoneFile(Mac, "pw", KeyB), "already " + Name + "\n", "", 0, 1, 0},
    {"ThirdKey", PhoneFile(Mac, "pw", KeyC), "left " + Name + ": " + Neither + "\n", "", 0, 0, 1},
    {"Plain", PhoneText(Mac, "pw"), "left " + Name + ": " + Neither + "\n", "", 0, 0, 1},
    {"CutShort", PhoneFile(Mac, "pw", KeyA).substr(0, 20), "left " + Name + ": " + Neither + "\n",
     "", 0, 0, 1},
    {"Empty", "", "left " + Name + ": " + Neither + "\n", "", 0, 0, 1},
    {"Folder", "<folder>", "left " + Name + ": not a regular file\n", "", 0, 0, 1},
#ifndef _WIN32
    {"Link", "<link>", "left " + Name + ": not a regular file\n", "", 0, 0, 1},
#endif
};

class Rekey : public testing::TestWithParam<TRekeyCase> {};

TEST_P(Rekey, TheFolderMovesToTheNewKey) {
    const TRekeyCase& c = GetParam();
    TDeploymentFolder f;
    if (c.Bytes == "<folder>")
        fs::create_directory(f.Dir.Path("phones/" + Name));
    else if (c.Bytes == "<link>") {
        f.Dir.Write("target.dat", PhoneFile(Mac, "pw", KeyA));
        fs::create_symlink("../target.dat", f.Dir.Path("phones/" + Name));
    } else
        f.Put(Name, c.Bytes);
    // Another phone beside it, rekeyed all the same; a file not named as a phone's is not looked
    // at.
    f.Put("0004F2000002.dat", PhoneFile("0004F2000002", "pw", KeyA));
    f.Put("notes.dat", PhoneFile("0004F2000002", "pw", KeyA));
    auto expected = f.Dir.Contents();
    expected["phones/0004F2000002.dat"] = PhoneFile("0004F2000002", "pw", KeyB);
    if (!c.After.empty())
        expected["phones/" + Name] = c.After;

    TRekeyEvents log(f.Folder());
    const TRekeyResult r = RekeyFolder(f.At(KeyB), TRunKey(KeyA), log);
    EXPECT_EQ(log.Said, c.Said + "rekeyed 0004F2000002.dat\n");
    EXPECT_EQ(r.Rekeyed, c.Rekeyed + 1);
    EXPECT_EQ(r.Already, c.Already);
    EXPECT_EQ(r.LeftAlone, c.LeftAlone);
    EXPECT_EQ(f.Dir.Contents(), expected);

    // Once more: each file rekeyed is on the new key already, the rest left again.
    TRekeyEvents again(f.Folder());
    RekeyFolder(f.At(KeyB), TRunKey(KeyA), again);
    std::string said = c.Said;
    if (c.Rekeyed > 0)
        said = "already " + Name + "\n";
    EXPECT_EQ(again.Said, said + "already 0004F2000002.dat\n");
    EXPECT_EQ(f.Dir.Contents(), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, Rekey, testing::ValuesIn(RekeyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Files named rather than a folder's: each once, however often or however it is spelt; one that
// is not there is said to be missing.
TEST(RekeyFiles, RekeysEachFileOnceAndNamesOneThatIsMissing) {
    TDeploymentFolder f;
    f.Made({Line("0004F2000001", "pw"), Line("0004F2000002", "pw")}, KeyA);
    const std::string a = f.Dir.Path("phones/0004F2000001.dat");
    const std::string b = f.Dir.Path("phones/0004F2000002.dat");
    const std::string missing = f.Dir.Path("phones/0004F2000003.dat");
    const std::string otherSpelling =
        (f.Dir.Root() / "phones" / ".." / "phones" / "0004F2000001.dat").string();
    const std::string doubled = f.Dir.Root().string() + "/./phones//" + "0004F2000002.dat";
    TRekeyEvents log(f.Folder());
    const TRekeyResult r =
        RekeyFiles({a, b, a, otherSpelling, doubled, missing}, TRunKey(KeyA), TRunKey(KeyB), log);
    EXPECT_EQ(log.Said, "rekeyed 0004F2000001.dat\nrekeyed 0004F2000002.dat\n"
                        "left 0004F2000003.dat: does not exist\n");
    EXPECT_EQ(r.Rekeyed, 2u);
    EXPECT_EQ(r.Already, 0u);
    EXPECT_EQ(r.LeftAlone, 1u);
    EXPECT_EQ(f.Phone("0004F2000001.dat"), PhoneFile("0004F2000001", "pw", KeyB));
    EXPECT_EQ(f.Phone("0004F2000002.dat"), PhoneFile("0004F2000002", "pw", KeyB));
}

// A phone's file that a killed rekey left aside is put back at its name before the folder's files
// are looked at, told, and rekeyed with the others; a temporary file is removed.
TEST(RekeyFiles, SettlesWhatAKilledRekeyLeftFirst) {
    TDeploymentFolder f;
    f.Made({Line("0004F2000001", "pw"), Line("0004F2000002", "pw")}, KeyA);
    fs::rename(f.Dir.Path("phones/0004F2000001.dat"),
               f.Dir.Path("phones/.cadrelo-00000000000000a1.0004F2000001.dat.old"));
    f.Put(".cadrelo-0123456789abcdef.tmp", "never named");
    TRekeyEvents log(f.Folder());
    const TRekeyResult r = RekeyFolder(f.At(KeyB), TRunKey(KeyA), log);
    EXPECT_EQ(log.Said, "settled .cadrelo-00000000000000a1.0004F2000001.dat.old as "
                        "0004F2000001.dat\nsettled .cadrelo-0123456789abcdef.tmp as \n"
                        "rekeyed 0004F2000001.dat\nrekeyed 0004F2000002.dat\n");
    EXPECT_EQ(r.Rekeyed, 2u);
    std::map<std::string, std::string> expected = {
        {"phones", "<folder>"},
        {"phones/0004F2000001.dat", PhoneFile("0004F2000001", "pw", KeyB)},
        {"phones/0004F2000002.dat", PhoneFile("0004F2000002", "pw", KeyB)},
    };
    auto after = f.Dir.Contents();
    after.erase("Standardcfg.dat");
    after.erase("made.txt");
    EXPECT_EQ(after, expected);
}

#ifndef _WIN32
// A file rekeyed keeps its permission bits.
TEST(RekeyFiles, KeepsThePermissionBits) {
    TDeploymentFolder f;
    f.Made({Line("0004F2000001", "pw")}, KeyA);
    fs::permissions(f.Dir.Path("phones/0004F2000001.dat"), fs::perms(0640));
    TRekeyEvents log(f.Folder());
    EXPECT_EQ(RekeyFolder(f.At(KeyB), TRunKey(KeyA), log).Rekeyed, 1u);
    EXPECT_EQ(fs::status(f.Dir.Path("phones/0004F2000001.dat")).permissions(), fs::perms(0640));
}
#endif

} // namespace

} // namespace cadrelo
