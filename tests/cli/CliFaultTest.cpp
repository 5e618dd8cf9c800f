// cadrelo-cli against faults and bad input: a disk that fills up, files that cannot be read, key
// files that give no key, lists that are not text. Each gives its message and exit status, leaves
// every file it did not create as it was, and never shows the key.

#include "generator/KeyText.h"
#include "generator/Staging.h"
#include "tests/cli/CliRun.h"

#include "generator/ListHints.h"
#include "tests/ChildProcess.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace cadrelo {

namespace fs = std::filesystem;
using testsupport::RunInChild;
using testsupport::TChildLimits;
using testsupport::Utf16Be;
using testsupport::Utf16Le;
using namespace std::string_literals;

namespace {

using TFiles = std::map<std::string, std::string>;

const std::string Key = "Qz7!sEcr";
const std::string Done = "# Done ! \n";
const std::string Utf16 = "MAC list file is UTF-16 text, please save it as ANSI or UTF-8 !!!";

const std::string Tpl = "[line1]\nph1Realm1Active=1\n";
const std::string List = "0004F2A1B2C1,Anna,u,r,pw1\n";
std::string Phone(const std::string& display) {
    return "[line1]\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=" + display +
           "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=pw1\r\n";
}

// A standard file a little over 3000 bytes and a list whose second phone has a long password:
// with a file size limit of 3600 bytes the first phone's file fits and the second does not.
std::string BigTemplate() {
    std::string tpl = "ph1Realm1Active=1\n";
    while (tpl.size() < 3000)
        tpl += "featDirectoryUrl=https://provision.example.net/directory.xml\n";
    return tpl;
}
const std::string BigList = "0004F2000001,Anna,2101,2101,pw1\n0004F2000002,Bruno,2102,2102," +
                            std::string(1000, 'p') + "\n0004F2000003,Chiara,2103,2103,pw3\n";
std::string FirstOfBig() {
    std::string text = "ph1Realm1Active=1\r\nph1Realm1DisplayName=Anna\r\nph1Realm1UserName=2101"
                       "\r\nph1Realm1RegisterName=2101\r\nph1Realm1RegisterPass=pw1\r\n";
    const std::string tpl = BigTemplate();
    for (char c : tpl.substr(tpl.find('\n') + 1))
        text += c == '\n' ? "\r\n" : std::string(1, c);
    return text;
}
const rlim_t FileSizeLimit = 3600;

// A megabyte of bytes in no order, none of them a line end, a Ctrl-Z or a comma: one line that
// is neither a comment nor a record.
std::string BinaryLine() {
    std::string bytes(1 << 20, 'B');
    std::uint32_t x = 12345;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        x = x * 1103515245 + 12345;
        char c = static_cast<char>(x >> 24);
        if (c != '\n' && c != '\r' && c != '\x1a' && c != ',')
            bytes[i] = c;
    }
    return bytes;
}

const std::string Png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0"s;

struct TCliFaultCase {
    const char* Name;
    TFiles Inputs;
    std::vector<std::string> Args;
    int Status;
    std::string Out;
    std::string Err;
    TFiles Added = {}; // files the command writes
    TChildLimits Limits = {};
    std::vector<std::string> Unreadable = {}; // made unreadable for the run
};

std::ostream& operator<<(std::ostream& os, const TCliFaultCase& c) {
    return os << c.Name;
}

const TCliFaultCase CliFaultCases[] = {
    // A full disk, as a file size limit: the run stops at the file that does not fit, with no
    // partial file under its name and nothing plain anywhere.
    {"DiskFillsUpPlain",
     {{"MACLIST.TXT", BigList}, {"Standardcfg.dat", BigTemplate()}},
     {"generate", "--quiet", "--plain"},
     2,
     "",
     "cadrelo-cli: Cannot write file 0004F2000002.dat: File too large\n",
     {{"0004F2000001.dat", FirstOfBig()}},
     {.FileSizeLimit = FileSizeLimit}},
    {"DiskFillsUpEncrypted",
     {{"MACLIST.TXT", BigList}, {"Standardcfg.dat", BigTemplate()}},
     {"generate", "--quiet"},
     2,
     "",
     "cadrelo-cli: Cannot write file 0004F2000002.dat: File too large\n",
     {{"0004F2000001.dat", StageAndEncrypt(FirstOfBig(), TRunKey(Key))}},
     {.FileSizeLimit = FileSizeLimit}},

    // A list that fails while it is read abandons the run; a standard file that cannot be read
    // whole is one that cannot be used.
    {"ReadErrorInMacList",
     {{"Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--plain", "--maclist", "/proc/self/mem"},
     2,
     "",
     "cadrelo-cli: Cannot read file /proc/self/mem: Input/output error\n"},
    {"ReadErrorInMacListCheck",
     {},
     {"check", "--maclist", "/proc/self/mem"},
     2,
     "",
     "cadrelo-cli: Cannot read file /proc/self/mem: Input/output error\n"},
    {"ReadErrorInTemplate",
     {{"MACLIST.TXT", List}},
     {"generate", "--quiet", "--template", "/proc/self/mem"},
     2,
     "Standard configuration file does not exist, please check it !!!\n" + Done,
     "cadrelo-cli: Cannot read file /proc/self/mem: Input/output error\n"},

    // Key files that give no key: the run does not start.
    {"KeyFileUnreadable",
     {{"MACLIST.TXT", List}, {"Standardcfg.dat", Tpl}, {"key.txt", "FileKey1\n"}},
     {"generate", "--quiet", "--key-file", "key.txt"},
     2,
     "",
     "cadrelo-cli: Cannot read key file key.txt: Permission denied\n",
     {},
     {.Unprivileged = true},
     {"key.txt"}},
    {"KeyFileIsAFolder",
     {{"MACLIST.TXT", List}, {"Standardcfg.dat", Tpl}, {"keys/key.txt", "FileKey1\n"}},
     {"generate", "--quiet", "--key-file", "keys"},
     2,
     "",
     "cadrelo-cli: Cannot read key file keys: Is a directory\n"},
    {"KeyFileMissing",
     {{"MACLIST.TXT", List}, {"Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--key-file", "none.txt"},
     2,
     "",
     "cadrelo-cli: Cannot read key file none.txt: No such file or directory\n"},
    {"KeyFileEmpty",
     {{"MACLIST.TXT", List}, {"Standardcfg.dat", Tpl}, {"key.txt", ""}},
     {"generate", "--quiet", "--key-file", "key.txt"},
     2,
     "",
     "cadrelo-cli: Key file key.txt holds no key on its first line\n"},

    // Lists that are not single-byte text.
    {"Utf16LittleEndianList",
     {{"MACLIST.TXT", Utf16Le(List)}, {"Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--plain"},
     2,
     Utf16 + "\n" + Done,
     "cadrelo-cli: " + Utf16 + "\n"},
    {"Utf16BigEndianListCheck",
     {{"MACLIST.TXT", Utf16Be(List)}},
     {"check"},
     2,
     "",
     "cadrelo-cli: " + Utf16 + "\n" + std::string(Utf16ListHint) + "\n"},
    // An image picked by mistake: its Ctrl-Z ends the list after the first line.
    {"PictureAsList",
     {{"MACLIST.TXT", Png}, {"Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--plain"},
     1,
     "Line parse error on line:1 >>> \x89PNG\n\n" + Done,
     ""},
    {"MegabyteLineOfBinary",
     {{"MACLIST.TXT", BinaryLine()}, {"Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--plain"},
     1,
     "Line parse error on line:1 >>> " + BinaryLine() + "\n" + Done,
     ""},
    {"MegabyteName",
     {{"MACLIST.TXT", "0004F2A1B2C1," + std::string(1 << 20, 'n') + ",u,r,pw1\n"},
      {"Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--plain"},
     0,
     Done,
     "",
     {{"0004F2A1B2C1.dat", Phone(std::string(1 << 20, 'n'))}}},
    {"CommasOnly",
     {{"MACLIST.TXT", ",,,,,,,,\n,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"}, {"Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--plain"},
     1,
     "Line parse error on line:1 >>> ,,,,,,,,\n\n"
     "Line parse error on line:2 >>> ,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n" +
         Done,
     ""},
    {"CtrlZStartsTheList",
     {{"MACLIST.TXT", "\x1a" + List}, {"Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--plain"},
     0,
     Done,
     ""},
    // A standard file the run cannot find the key in writes nothing and says so.
    {"CtrlZStartsTheTemplate",
     {{"MACLIST.TXT", List}, {"Standardcfg.dat", "\x1a" + Tpl}},
     {"generate", "--quiet", "--plain"},
     2,
     "Standard configuration file holds no ph1Realm1Active line, please check it !!!\n" + Done,
     "cadrelo-cli: Standard configuration file holds no ph1Realm1Active line, please check it "
     "!!!\n"},
    {"Utf16Template",
     {{"MACLIST.TXT", List}, {"Standardcfg.dat", Utf16Le(Tpl)}},
     {"generate", "--quiet"},
     2,
     "Standard configuration file is UTF-16 text, please save it as ANSI or UTF-8 !!!\n" + Done,
     "cadrelo-cli: Standard configuration file is UTF-16 text, please save it as ANSI or UTF-8 "
     "!!!\n"},
    // A prefix names files; it never moves them to another folder.
    {"PrefixLeavesTheFolder",
     {{"MACLIST.TXT", List}, {"sub/Standardcfg.dat", Tpl}},
     {"generate", "--quiet", "--plain", "--template", "sub/Standardcfg.dat", "--prefix", "../"},
     2,
     "",
     "cadrelo-cli: --prefix: must not hold a folder separator or a drive (:)\nRun with --help for "
     "more information.\n"},
};

std::string Pack(const TCliResult& r) {
    return std::to_string(r.Status) + "\n" + std::to_string(r.Out.size()) + "\n" + r.Out + r.Err;
}

TCliResult Unpack(const std::string& packed) {
    const std::size_t a = packed.find('\n');
    const std::size_t b = packed.find('\n', a + 1);
    const std::size_t outSize = std::stoul(packed.substr(a + 1, b - a - 1));
    return {std::stoi(packed.substr(0, a)), packed.substr(b + 1, outSize),
            packed.substr(b + 1 + outSize)};
}

class CliFault : public testing::TestWithParam<TCliFaultCase>, protected TCliFolder {
protected:
    CliFault() : TCliFolder(Key) {}
};

TEST_P(CliFault, MessageStatusAndFolder) {
    const TCliFaultCase& c = GetParam();
    for (const auto& [name, bytes] : c.Inputs)
        Dir.Write(name, bytes);
    TFiles expected = Dir.Contents();
    for (const auto& [name, bytes] : c.Added)
        expected[name] = bytes;

    TCliResult r;
    if (!c.Limits.Unprivileged && c.Limits.FileSizeLimit == RLIM_INFINITY) {
        r = RunCliWith(c.Args);
    } else {
        fs::permissions(Dir.Root(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        for (const auto& name : c.Unreadable)
            fs::permissions(Dir.Path(name), fs::perms::none);
        r = Unpack(RunInChild(c.Limits, [&] { return Pack(RunCliWith(c.Args)); }));
        for (const auto& name : c.Unreadable)
            fs::permissions(Dir.Path(name), fs::perms::owner_read | fs::perms::owner_write);
    }

    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
    const TFiles files = Dir.Contents();
    EXPECT_EQ(files, expected);
    // The key reaches neither a message nor a file.
    EXPECT_EQ(r.Out.find(Key), std::string::npos);
    EXPECT_EQ(r.Err.find(Key), std::string::npos);
    for (const auto& [name, bytes] : files)
        EXPECT_EQ((name + bytes).find(Key), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFault, testing::ValuesIn(CliFaultCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo
