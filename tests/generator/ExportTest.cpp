// What export gives back of a deployment's folder: for each file, its list line or why it is left
// out; and a list that makes the same files again, byte for byte, as text and as a workbook.

#include "generator/Export.h"
#include "generator/StandardFile.h"

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// What an export writes: the list's own text (none), or a workbook of a kind.
using TListFormat = std::optional<TWorkbookKind>;

// The list export writes of the folder of `f` under `key`, from its standard file.
std::string Exported(const TDeploymentFolder& f, const std::string& key, TListFormat format,
                     TLeftOutLog& log, TExportResult* result = nullptr) {
    TTemplate tpl;
    EXPECT_EQ(LoadTemplate(f.Dir.Path("Standardcfg.dat"), tpl).Outcome, TTemplateOutcome::Loaded);
    std::ostringstream out;
    const TExportResult r = ExportList(f.At(key), tpl, out, log, format);
    if (result)
        *result = r;
    return out.str();
}

const std::string Mac = "0004F2000001";
const std::string Name = Mac + ".dat";
const std::string Standard = "[phone]\nph1Realm1Active=1\nend\n";
const std::string Twice = "[a]\nph1Realm1Active=1\n[b]\nph1Realm1Active=1\nend\n";

// A phone's text from Standard: its account block with these values.
std::string Account(const std::string& display, const std::string& pass) {
    return "ph1Realm1DisplayName=" + display +
           "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=" + pass +
           "\r\n";
}
std::string Text(const std::string& display, const std::string& pass) {
    return "[phone]\r\nph1Realm1Active=1\r\n" + Account(display, pass) + "end\r\n";
}
// From Twice: the two account blocks.
std::string TwiceText(const std::string& first, const std::string& second) {
    return "[a]\r\nph1Realm1Active=1\r\n" + Account(first, "p") + "[b]\r\nph1Realm1Active=1\r\n" +
           Account(second, "p") + "end\r\n";
}

// From Standard, with a line 2 whose password is `pass`.
std::string LineTwo(const std::string& pass) {
    return "[phone]\r\nph1Realm1Active=1\r\n" + Account("Ann", "pw") +
           "ph2Realm1Active=1\r\nph2Realm1DisplayName=Queue\r\nph2Realm1UserName=2950\r\n"
           "ph2Realm1RegisterName=2950\r\nph2Realm1RegisterPass=" +
           pass + "\r\nend\r\n";
}

struct TExportCase {
    const char* Name;
    std::string Standard;
    std::string Key; // the deployment's; none: plain
    TListFormat Format;
    std::string Bytes; // the phone's file; "<folder>" for a folder
    std::string Line;  // the line exported, LF after it; none: left out
    std::string Why = {};
};

void PrintTo(const TExportCase& c, std::ostream* out) {
    *out << c.Name;
}

const TListFormat Csv = std::nullopt;
const TListFormat Xlsx = TWorkbookKind::Xlsx;
const TListFormat Ods = TWorkbookKind::Ods;

const TExportCase ExportCases[] = {
    {"Plain", Standard, "", Csv, Text("Ann", "pw"), Mac + ",Ann,u,r,pw\n"},
    {"Encrypted", Standard, KeyA, Csv, FileOfText(Text("Ann", "pw"), KeyA), Mac + ",Ann,u,r,pw\n"},
    {"LineTwo", Standard, KeyA, Csv, FileOfText(LineTwo("q"), KeyA),
     Mac + ",Ann,u,r,pw,Queue,2950,2950,q\n"},
    {"AnotherKey", Standard, KeyA, Csv, FileOfText(Text("Ann", "pw"), KeyB), "",
     "does not decrypt under the key"},
    {"PlainInAnEncryptedDeployment", Standard, KeyA, Csv, Text("Ann", "pw"), "",
     "does not decrypt under the key"},
    {"NotTheRunsPadding", Twice + "x\n", KeyA, Csv,
     EncryptFormat(TwiceText("A", "A") + "x\r\n", KeyA), "",
     "the run would not write it again byte for byte"},
    {"CommaInAValue", Standard, "", Csv, Text("A,nn", "pw"), "", "a value holds a comma"},
    {"CommaInTheLastValue", Standard, "", Csv, Text("Ann", "p,w"), "", "a value holds a comma"},
    {"LeadingBlank", Standard, "", Csv, Text(" Ann", "pw"), "", "a value starts with a blank"},
    {"EmptyLastValue", Standard, "", Csv, Text("Ann", ""), "", "the last value is empty"},
    {"TrailingBlank", Standard, "", Csv, Text("Ann", "pw "), "",
     "the last value ends with a blank"},
    {"CtrlZ", Standard, "", Csv, Text("Ann", "p\x1Aw"), "",
     "a value holds a line break or a Ctrl-Z"},
    {"NoAccountBlock", Standard, "", Csv, "[phone]\r\nph1Realm1Active=1\r\nvolume=5\r\nend\r\n", "",
     "no account block after its ph1Realm1Active line"},
    {"NoKeyLine", Standard, "", Csv, "[phone]\r\n" + Account("Ann", "pw") + "end\r\n", "",
     "does not match the standard file"},
    {"BlocksAlike", Twice, "", Csv, TwiceText("Ann", "Ann"), Mac + ",Ann,u,r,p\n"},
    {"BlocksNotAlike", Twice, "", Csv, TwiceText("Ann", "Bob"), "",
     "its account blocks are not all the same"},
    {"MoreThanTheStandardFile", Twice, "", Csv, TwiceText("Ann", "Ann") + "more\r\n", "",
     "does not match the standard file"},
    {"OneBlockOfTwo", Twice, "", Csv,
     "[a]\r\nph1Realm1Active=1\r\n" + Account("Ann", "p") + "end\r\n", "",
     "does not match the standard file"},
    {"Folder", Standard, "", Csv, "<folder>", "", "not a regular file"},
    // The last value of a line 2 holds the rest of the line, commas too; a cell holds none.
    {"CommaInTheLastValueOfLineTwo", Standard, "", Csv, LineTwo("a,b"),
     Mac + ",Ann,u,r,pw,Queue,2950,2950,a,b\n"},
    {"CommaInAWorkbook", Standard, "", Xlsx, LineTwo("a,b"), "",
     "a value holds a comma, which a workbook's cell may not"},
    {"CommaInAnOdsWorkbook", Standard, "", Ods, LineTwo("a,b"), "",
     "a value holds a comma, which a workbook's cell may not"},
};

class Export : public testing::TestWithParam<TExportCase> {};

TEST_P(Export, GivesTheLineOrSaysWhyNot) {
    const TExportCase& c = GetParam();
    TDeploymentFolder f;
    f.Dir.Write("Standardcfg.dat", c.Standard);
    if (c.Bytes == "<folder>")
        fs::create_directory(f.Dir.Path("phones/" + Name));
    else
        f.Put(Name, c.Bytes);
    const auto before = f.Dir.Contents();
    TLeftOutLog log(f.Folder());
    TExportResult r;
    const std::string out = Exported(f, c.Key, c.Format, log, &r);
    if (c.Format == Csv) {
        EXPECT_EQ(out, c.Line);
    } else {
        // A workbook of no row but its titles: a phone's file was found.
        EXPECT_TRUE(out.starts_with("PK\x03\x04"));
    }
    EXPECT_EQ(log.Said, c.Why.empty() ? "" : Name + ": " + c.Why + "\n");
    EXPECT_EQ(r.Files, 1u);
    EXPECT_EQ(r.Exported, c.Line.empty() ? 0u : 1u);
    EXPECT_EQ(r.LeftOut, c.Line.empty() ? 1u : 0u);
    EXPECT_EQ(f.Dir.Contents(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, Export, testing::ValuesIn(ExportCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What generate wrote, export gives back as a list that makes the same files again, byte for byte,
// sorted by file name: as text and as either workbook, plain and encrypted, whatever a spreadsheet
// would take for a number, a formula or a code of its own, and from standard files that hold
// account lines of their own (a shared line 2 after the key line, the key line twice, the key line
// last without a line end).
TEST(ExportThenGenerate, WritesTheSameFiles) {
    const std::string lineTwo = "ph2Realm1Active=1\nph2Realm1DisplayName=Shared\n"
                                "ph2Realm1UserName=s\nph2Realm1RegisterName=s\n"
                                "ph2Realm1RegisterPass=shared-pw\n";
    const std::string standards[] = {
        StandardText,
        "[phone]\nph1Realm1Active=1\n" + lineTwo + "volume=5\n",
        "[a]\nph1Realm1Active=1\n" + lineTwo + "[b]\nph1Realm1Active=1\nend\n",
        lineTwo + "ph1Realm1Active=1",
    };
    std::vector<std::string> lines = {
        "0004F2A1B2C9,Zoe Ray ,209,209r,pw with blanks inside",
        "0004f2a1b2c8,Line Two,208,208,,Queue,2950,2950,a,b,c",
        "0004F2A1B2C2,Bob,202,202,p1,Sales \"A\",2951,2951,=x=",
        "805E00000009,Bob ,2.50,-7,=x=,TRUE,1/2,+49 30 1234,_x0041_",
        "000E00000001,Zo\xC3\xAB <&>\",a\tb,00042,pw \"3\"",
        "001122334455,_x005F_,2104,2104,it's _xD83D__xDE00_",
        "0004F2A1B2C1,Anna  Berg,0101,0101,1E5",
    };
    // Values of every length modulo 8, so that the encrypted texts end in each padding.
    for (int i = 0; i < 8; ++i)
        lines.push_back("0004F2A1B2D" + std::to_string(i) + ",N" + std::string(i, 'n') + ",u,r,p");
    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    std::string csv;
    for (const std::string& line : sorted)
        csv += line + "\n";
    // A workbook's cell holds no comma: the last value that holds some stays in the text.
    std::vector<std::string> cells = lines;
    cells.erase(cells.begin() + 1);

    const struct {
        TListFormat Format;
        const char* File;
    } formats[] = {{Csv, "again.txt"}, {Xlsx, "again.xlsx"}, {Ods, "again.ods"}};
    for (const std::string& standard : standards)
        for (const std::string& key : {KeyA, std::string()})
            for (const auto& format : formats) {
                // Each workbook once per key, from the first standard file.
                if (format.Format != Csv && standard != standards[0])
                    continue;
                SCOPED_TRACE(standard + " " + key + " " + format.File);
                const std::vector<std::string>& phones = format.Format == Csv ? lines : cells;
                TDeploymentFolder f;
                f.Dir.Write("Standardcfg.dat", standard);
                f.Made(phones, key);
                TLeftOutLog log(f.Folder());
                TExportResult r;
                const std::string exported = Exported(f, key, format.Format, log, &r);
                EXPECT_EQ(log.Said, "");
                EXPECT_EQ(r.Exported, phones.size());
                if (format.Format == Csv) {
                    EXPECT_EQ(exported, csv);
                }
                f.Dir.Write(format.File, exported);
                fs::create_directory(f.Dir.Path("again"));
                TEventLog again(f.Folder());
                const TDeployment deployment(
                    {f.Dir.Path(format.File), nullptr, f.Dir.Path("Standardcfg.dat")},
                    TPhoneFolder(f.Dir.Path("again"), "", !key.empty(), key));
                EXPECT_EQ(GenerateConfigurations(deployment, {}, again).Written, phones.size())
                    << again.Text();
                std::map<std::string, std::string> first, second;
                for (const auto& [name, bytes] : f.Dir.Contents()) {
                    if (name.starts_with("phones/"))
                        first[name.substr(7)] = bytes;
                    if (name.starts_with("again/"))
                        second[name.substr(6)] = bytes;
                }
                EXPECT_EQ(first.size(), phones.size());
                EXPECT_EQ(first, second);
            }
}

} // namespace

} // namespace cadrelo
