// What export gives back of a folder whose phones were made from several standard files and with
// settings of their own: a list with a header row of exactly the columns it needs, which the
// headed list's reader reads back into the same files, byte for byte; and the list of the nine
// fields, as ExportList writes it, for a folder that needs no more.

#include "generator/HeadedExport.h"
#include "generator/HeadedList.h"
#include "generator/PhoneSettings.h"
#include "generator/StandardFile.h"
#include "workbook/Workbook.h"

#include "tests/generator/DeploymentFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace cadrelo {

using namespace testsupport;

namespace {

using TListFormat = std::optional<TWorkbookKind>;

// A standard file: its name in the deployment's folder, and its text.
using TStandards = std::vector<std::pair<std::string, std::string>>;

// The standard files of the tables: the run's own, and one for desks with two key lines.
const std::string Own = "[phone]\nph1Realm1Active=1\nlang=en\nend\n";
const std::string Desk = "[a]\nph1Realm1Active=1\n[b]\nph1Realm1Active=1\ntz=UTC\n";

// A phone's account block, line 1 of these values, and line 2 when `queue` is given.
std::string Block(const std::string& display, const std::string& user, const std::string& pass,
                  const std::string& queue = "") {
    std::string block = "ph1Realm1DisplayName=" + display + "\r\nph1Realm1UserName=" + user +
                        "\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=" + pass + "\r\n";
    if (!queue.empty())
        block += "ph2Realm1Active=1\r\nph2Realm1DisplayName=" + queue +
                 "\r\nph2Realm1UserName=2950\r\nph2Realm1RegisterName=2950\r\n"
                 "ph2Realm1RegisterPass=q\r\n";
    return block;
}

// The phone's text from Own, its block followed by `added`, its lang line as given.
std::string OwnText(const std::string& block, const std::string& lang = "en",
                    const std::string& added = "") {
    return "[phone]\r\nph1Realm1Active=1\r\n" + block + added + "lang=" + lang + "\r\nend\r\n";
}

// The phone's text from Desk.
std::string DeskText(const std::string& block, const std::string& tz = "UTC",
                     const std::string& added = "") {
    return "[a]\r\nph1Realm1Active=1\r\n" + block + added + "[b]\r\nph1Realm1Active=1\r\n" + block +
           added + "tz=" + tz + "\r\n";
}

// A deployment whose standard files are `standards` (the first the run's own), under `key`.
class THeadedFolder : public TDeploymentFolder {
public:
    explicit THeadedFolder(TStandards standards, std::string key = KeyA)
        : FStandards(std::move(standards)), FKey(std::move(key)) {
        for (const auto& [name, text] : FStandards)
            Dir.Write(name, text);
        FTemplates.resize(FStandards.size());
        for (std::size_t i = 0; i < FStandards.size(); ++i)
            EXPECT_EQ(LoadTemplate(Dir.Path(FStandards[i].first), FTemplates[i]).Outcome,
                      TTemplateOutcome::Loaded);
    }

    // Puts the phone's file of `mac` whose text is `text`, as the run writes it under the key.
    void Phone(const std::string& mac, const std::string& text) const {
        Put(mac + ".dat", FileOfText(text, FKey));
    }

    // Puts the phone's file of `mac` that the first standard file makes with the setting zz=1
    // added after its block: a list of the folder needs a header row.
    void Companion(const std::string& mac) const {
        TMacRecord rec;
        rec.Mac = mac;
        rec.Line1 = {"Zed", "109", "r", "p9"};
        rec.Settings = {{"zz", "1"}};
        TTemplate scratch;
        std::string text, why;
        ASSERT_TRUE(ExpandPhoneTextWithSettings(FTemplates.front(), rec, scratch, text, why));
        Phone(mac, text);
    }

    // The list export gives back, as text or a workbook.
    std::string Export(TLeftOutLog& log, TListFormat format = std::nullopt,
                       TExportResult* result = nullptr) const {
        std::vector<TExportStandard> standards;
        for (std::size_t i = 0; i < FStandards.size(); ++i)
            standards.push_back({FStandards[i].first, &FTemplates[i]});
        std::ostringstream out;
        const TExportResult r = ExportDeploymentList(At(FKey), standards, out, log, format);
        if (result)
            *result = r;
        return out.str();
    }

    // What ExportList writes of the folder with the run's own standard file.
    std::string ExportPlain(TLeftOutLog& log, TListFormat format = std::nullopt) const {
        std::ostringstream out;
        ExportList(At(FKey), FTemplates.front(), out, log, format);
        return out.str();
    }

    // Expects each row of a list with a header row, its header `header`, to make the phone's
    // file of its MAC again, byte for byte, as the run does: the row's standard file (the run's
    // own for none) as the row's settings make it, its accounts after each key line, encrypted
    // under the key. Returns the number of rows.
    std::size_t ExpectRowsMakeTheFiles(const TListHeader& header,
                                       const std::vector<TParseOutcome>& rows) const {
        for (const TParseOutcome& row : rows) {
            EXPECT_EQ(row.Kind, TParseOutcome::Record) << row.Detail;
            const TTemplate* tpl = &FTemplates.front();
            for (std::size_t i = 0; i < FStandards.size(); ++i)
                if (FStandards[i].first == row.Rec.StandardFile)
                    tpl = &FTemplates[i];
            TTemplate scratch;
            std::string text, why;
            EXPECT_TRUE(ExpandPhoneTextWithSettings(*tpl, row.Rec, scratch, text, why)) << why;
            EXPECT_EQ(FileOfText(text, FKey), Dir.Read("phones/" + row.Rec.Mac + ".dat"))
                << row.Rec.Mac;
        }
        EXPECT_FALSE(header.Columns.empty());
        return rows.size();
    }

    // The same for a headed list's text, read as its reader reads it.
    std::size_t ExpectListMakesTheFiles(const std::string& list) const {
        std::istringstream in(list);
        std::string line;
        TListHeader header;
        std::string detail;
        std::getline(in, line);
        EXPECT_EQ(LookForHeader(line + "\n"), THeaderLook::Header);
        EXPECT_TRUE(ReadListHeader(line + "\n", header, detail)) << detail;
        std::vector<TParseOutcome> rows;
        while (std::getline(in, line))
            rows.push_back(ParseHeadedLine(header, line + "\n"));
        return ExpectRowsMakeTheFiles(header, rows);
    }

    // The same for a workbook's rows, each cell's text taken exactly.
    std::size_t ExpectWorkbookMakesTheFiles(const std::string& workbook) const {
        std::vector<std::vector<std::string>> rows;
        ReadWorkbook(workbook, [&](const TWorkbookRow& row) {
            std::vector<std::string>& cells = rows.emplace_back();
            for (const TWorkbookCell& cell : row.Cells) {
                EXPECT_TRUE(cell.Type == TWorkbookCell::Text || cell.Type == TWorkbookCell::Empty);
                cells.push_back(cell.Value);
            }
        });
        TListHeader header;
        std::string detail;
        EXPECT_FALSE(rows.empty());
        if (rows.empty())
            return 0;
        EXPECT_EQ(LookForHeader(rows.front()), THeaderLook::Header);
        EXPECT_TRUE(ReadListHeader(rows.front(), header, detail)) << detail;
        std::vector<TParseOutcome> records;
        for (std::size_t i = 1; i < rows.size(); ++i)
            records.push_back(MakeHeadedRecord(header, rows[i]));
        return ExpectRowsMakeTheFiles(header, records);
    }

private:
    TStandards FStandards;
    std::string FKey;
    std::vector<TTemplate> FTemplates;
};

const std::string Mac = "0004F2000001";

// One phone's file against standard files: the list export gives back (its header row and the
// phone's row), or why the file is left out of a list with a header row (the folder then holds a
// second phone's file that needs one: a folder that needs none is said as ExportList says it).
struct THeadedCase {
    const char* Name;
    TStandards Standards;
    std::string Text; // the phone's text, before encryption
    std::string List; // none: left out
    std::string Why = {};
};

void PrintTo(const THeadedCase& c, std::ostream* out) {
    *out << c.Name;
}

const std::string Titles = "MAC,Display name 1,User name 1,Register name 1,Password 1";
const std::string Titles2 = Titles + ",Display name 2,User name 2,Register name 2,Password 2";

const THeadedCase HeadedCases[] = {
    // The run's own standard file without a setting: the nine fields, no header row.
    {"Plain",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "pw")),
     Mac + ",Ann,101,r,pw\n"},
    {"LineOfTheStandardFileSet",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "pw"), "fr"),
     Titles + ",lang\n" + Mac + ",Ann,101,r,pw,fr\n"},
    {"SettingAddedAfterTheBlock",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "pw"), "en", "vol=5\r\nring=a b\r\n"),
     Titles + ",vol,ring\n" + Mac + ",Ann,101,r,pw,5,a b\n"},
    // Each key line gets the block and the settings after it; a line of the key set everywhere.
    {"AnotherStandardFile",
     {{"Standardcfg.dat", Own}, {"desk.dat", Desk}},
     DeskText(Block("Cid", "103", "p3", "Queue"), "CET", "ring=3\r\n"),
     Titles2 + ",Standard file,ring,tz\n" + Mac +
         ",Cid,103,r,p3,Queue,2950,2950,q,desk.dat,3,CET\n"},
    {"EveryLineOfTheKeyTakesTheValue",
     {{"Standardcfg.dat", "[a]\ntz=UTC\nph1Realm1Active=1\ntz=UTC\n"}},
     "[a]\r\ntz=CET\r\nph1Realm1Active=1\r\n" + Block("Ann", "101", "pw") + "tz=CET\r\n",
     Titles + ",tz\n" + Mac + ",Ann,101,r,pw,CET\n"},
    // Values a list writes in quotes, and a setting's value holding "=".
    {"QuotedValues",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Berg, Anna", " 104", "p\"w"), "a=b,c"),
     Titles + ",lang\n" + Mac + ",\"Berg, Anna\",\" 104\",r,\"p\"\"w\",\"a=b,c\"\n"},
    // The standard file that needs the fewest settings; of two that need as few, the first.
    {"FewestSettings",
     {{"Standardcfg.dat", Own}, {"fr.dat", "[phone]\nph1Realm1Active=1\nlang=fr\nend\n"}},
     OwnText(Block("Ann", "101", "pw"), "fr"),
     Titles + ",Standard file\n" + Mac + ",Ann,101,r,pw,fr.dat\n"},
    {"FirstOfTheFewest",
     {{"Standardcfg.dat", Own},
      {"fr.dat", "[phone]\nph1Realm1Active=1\nlang=fr\nend\n"},
      {"fr2.dat", "[phone]\nph1Realm1Active=1\nlang=fr\nend\n"}},
     OwnText(Block("Ann", "101", "pw"), "fr", "vol=5\r\n"),
     Titles + ",Standard file,vol\n" + Mac + ",Ann,101,r,pw,fr.dat,5\n"},
    // A line 2 of the standard file's own is never the phone's, nor a setting.
    {"LineTwoOfTheStandardFile",
     {{"Standardcfg.dat",
       "ph1Realm1Active=1\nph2Realm1Active=1\nph2Realm1DisplayName=S\nlang=en\n"}},
     "ph1Realm1Active=1\r\n" + Block("Ann", "101", "pw") +
         "ph2Realm1Active=1\r\nph2Realm1DisplayName=S\r\nlang=de\r\n",
     Titles + ",lang\n" + Mac + ",Ann,101,r,pw,de\n"},
    {"AccountLineOfTheStandardFileChanged",
     {{"Standardcfg.dat",
       "ph1Realm1Active=1\nph2Realm1Active=1\nph2Realm1DisplayName=S\nlang=en\n"}},
     "ph1Realm1Active=1\r\n" + Block("Ann", "101", "pw") +
         "ph2Realm1Active=1\r\nph2Realm1DisplayName=T\r\nlang=de\r\n",
     "",
     "its line 7 differs from the standard file's line 3 otherwise than a setting of a list "
     "changes it"},
    {"TwoValuesOfOneKey",
     {{"Standardcfg.dat", "[a]\ntz=UTC\nph1Realm1Active=1\ntz=UTC\n"}},
     "[a]\r\ntz=CET\r\nph1Realm1Active=1\r\n" + Block("Ann", "101", "pw") + "tz=EET\r\n",
     "",
     "its lines that start with tz= hold different values, where a setting gives them one"},
    {"EmptiedValue",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "pw"), ""),
     "",
     "its line 7 differs from the standard file's line 3 otherwise than a setting of a list "
     "changes it"},
    {"AddedLineNoSetting",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "pw"), "en", "not a setting\r\n"),
     "",
     "its line 7 follows the account block and is no setting a list adds there"},
    {"AddedAccountKey",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "pw"), "en", "ph2Realm1UserName=x\r\n"),
     "",
     "its line 7 follows the account block and is no setting a list adds there"},
    {"TabInASetting",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "pw"), "a\tb"),
     "",
     "its \"lang\" holds a control character, which a list with a header row cannot hold"},
    // Values the list of the nine fields cannot hold: in quotes under a header row of its titles.
    {"CommaInAValue",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Berg, Anna", "101", "pw")),
     Titles + "\n" + Mac + ",\"Berg, Anna\",101,r,pw\n"},
    {"CommaInTheLastValueOfLineOne",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "p,w")),
     Titles + "\n" + Mac + ",Ann,101,r,\"p,w\"\n"},
    {"BlanksAtTheEnds",
     {{"Standardcfg.dat", Own}},
     OwnText(Block(" Ann", "101", "pw ")),
     Titles + "\n" + Mac + ",\" Ann\",101,r,\"pw \"\n"},
    {"CommaAndQuotesInLineTwo",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("Ann", "101", "pw", "Sales, \"A\"")),
     Titles2 + "\n" + Mac + ",Ann,101,r,pw,\"Sales, \"\"A\"\"\",2950,2950,q\n"},
    // Neither list holds it: left out, the nine fields' list written for the rest.
    {"CommaInAValueNotUtf8",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("J\xF6rg, C", "101", "pw")),
     "",
     "its \"Display name 1\" is not UTF-8 text, which a list with a header row cannot hold"},
    {"NotUtf8",
     {{"Standardcfg.dat", Own}},
     OwnText(Block("J\xF6rg", "101", "pw"), "fr"),
     "",
     "its \"Display name 1\" is not UTF-8 text, which a list with a header row cannot hold"},
    // No standard file makes it: each one's reason.
    {"NoneMakesIt",
     {{"Standardcfg.dat", Own}, {"desk.dat", Desk}},
     OwnText(Block("Ann", "101", "pw")) + "more\r\n",
     "",
     "no standard file given makes it again (Standardcfg.dat: its line 7 follows the account "
     "block and is no setting a list adds there; desk.dat: no account block after its "
     "ph1Realm1Active line)"},
};

class HeadedExport : public testing::TestWithParam<THeadedCase> {};

TEST_P(HeadedExport, GivesTheRowOrSaysWhyNot) {
    const THeadedCase& c = GetParam();
    THeadedFolder f(c.Standards);
    f.Phone(Mac, c.Text);
    if (c.List.empty())
        f.Companion("0004F2000009");
    TLeftOutLog log(f.Folder());
    TExportResult r;
    const std::string list = f.Export(log, std::nullopt, &r);
    EXPECT_EQ(log.Said, c.Why.empty() ? "" : Mac + ".dat: " + c.Why + "\n");
    EXPECT_EQ(r.Exported, 1u);
    EXPECT_EQ(r.LeftOut, c.List.empty() ? 1u : 0u);
    if (!c.List.empty()) {
        EXPECT_EQ(list, c.List);
    } else {
        EXPECT_EQ(list, Titles + ",zz\n0004F2000009,Zed,109,r,p9,1\n");
    }
    if (list.starts_with("MAC,")) {
        EXPECT_EQ(f.ExpectListMakesTheFiles(list), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HeadedExport, testing::ValuesIn(HeadedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A folder of two standard files and settings: one header row of the columns the phones need, in
// the order the files meet them, a row per phone in the order of the file names, the file no
// standard file makes left out; read back as the reader reads it, the list makes every file again,
// byte for byte, encrypted and plain.
TEST(HeadedExportFolder, GivesOneListThatMakesEveryFileAgain) {
    for (const std::string& key : {KeyA, std::string()}) {
        SCOPED_TRACE(key);
        THeadedFolder f({{"Standardcfg.dat", Own}, {"desk.dat", Desk}}, key);
        f.Phone("0004F2000001", OwnText(Block("Ann", "101", "pw")));
        f.Phone("0004F2000002", OwnText(Block("Bob", "102", "pw2"), "fr"));
        f.Phone("0004F2000003", DeskText(Block("Cid", "103", "p3", "Queue"), "CET", "ring=3\r\n"));
        f.Phone("0004F2000004", OwnText(Block("Dee, D", "104", "p4"), "en", "vol=5\r\n"));
        f.Phone("0004F2000005", OwnText(Block("Eve", "105", "p5")) + "more\r\n");
        f.Phone("0004f2000006", DeskText(Block("Fay", "106", "p6")));
        TLeftOutLog log(f.Folder());
        TExportResult r;
        const std::string list = f.Export(log, std::nullopt, &r);
        EXPECT_EQ(list, Titles2 + ",Standard file,lang,ring,tz,vol\n"
                                  "0004F2000001,Ann,101,r,pw,,,,,,,,,\n"
                                  "0004F2000002,Bob,102,r,pw2,,,,,,fr,,,\n"
                                  "0004F2000003,Cid,103,r,p3,Queue,2950,2950,q,desk.dat,,3,CET,\n"
                                  "0004F2000004,\"Dee, D\",104,r,p4,,,,,,,,,5\n"
                                  "0004f2000006,Fay,106,r,p6,,,,,desk.dat,,,,\n");
        EXPECT_EQ(log.Said, "0004F2000005.dat: no standard file given makes it again "
                            "(Standardcfg.dat: its line 7 follows the account block and is no "
                            "setting a list adds there; desk.dat: no account block after its "
                            "ph1Realm1Active line)\n");
        EXPECT_EQ(r.Files, 6u);
        EXPECT_EQ(r.Exported, 5u);
        EXPECT_EQ(r.LeftOut, 1u);
        EXPECT_EQ(f.ExpectListMakesTheFiles(list), 5u);
    }
}

// A workbook holds the same header row and rows as text cells, taken exactly (a comma too), which
// its reader gives back into the same files.
TEST(HeadedExportFolder, GivesAWorkbookThatMakesEveryFileAgain) {
    for (const TWorkbookKind kind : WorkbookKinds) {
        SCOPED_TRACE(WorkbookKindName(kind));
        THeadedFolder f({{"Standardcfg.dat", Own}, {"desk.dat", Desk}});
        f.Phone("0004F2000001", OwnText(Block("Ann", "0101", "=1+1"), "fr"));
        f.Phone("0004F2000002", DeskText(Block("Bob", "102", "pw2"), "CET", "ring=3\r\n"));
        f.Phone("0004F2000003", OwnText(Block("Cy, C", " 103", "pw3"), "fr"));
        f.Phone("0004F2000004", OwnText(Block("Dee", "104", std::string(40000, 'p')), "fr"));
        TLeftOutLog log(f.Folder());
        TExportResult r;
        const std::string workbook = f.Export(log, kind, &r);
        EXPECT_EQ(log.Said, "0004F2000004.dat: its \"Password 1\" cannot be a workbook's cell: it "
                            "is longer than the 32767 characters a spreadsheet's cell holds\n");
        EXPECT_EQ(r.Exported, 3u);
        EXPECT_EQ(f.ExpectWorkbookMakesTheFiles(workbook), 3u);
    }
}

// A folder that needs no column beyond the nine fields gets ExportList's list and words, byte
// for byte, whatever other standard files are given: files the run's own makes, a line 2, and
// files left out that no setting, other standard file or header row gives back.
TEST(HeadedExportFolder, GivesTheListOfTheNineFieldsWhenItNeedsNoMore) {
    for (const TListFormat format : {TListFormat(), TListFormat(TWorkbookKind::Xlsx)}) {
        THeadedFolder f({{"Standardcfg.dat", Own}, {"desk.dat", Desk}});
        f.Phone("0004F2000001", OwnText(Block("Ann", "101", "pw")));
        f.Phone("0004F2000002", OwnText(Block("Bob", "102", "pw2", "Queue")));
        TLeftOutLog plainLog(f.Folder()), log(f.Folder());
        EXPECT_EQ(f.Export(log, format), f.ExportPlain(plainLog, format));
        EXPECT_EQ(log.Said, "");
        f.Phone("0004F2000003", OwnText(Block("J\xF6rg, C", "103", "pw3")));
        f.Phone("0004F2000004", OwnText(Block("Dee", "104", "pw4")) + "more\r\n");
        TLeftOutLog plainLeft(f.Folder()), left(f.Folder());
        TExportResult r;
        const std::string list = f.Export(left, format, &r);
        EXPECT_EQ(list, f.ExportPlain(plainLeft, format));
        if (!format) {
            EXPECT_EQ(list, "0004F2000001,Ann,101,r,pw\n"
                            "0004F2000002,Bob,102,r,pw2,Queue,2950,2950,q\n");
        }
        EXPECT_EQ(left.Said, plainLeft.Said);
        EXPECT_NE(left.Said, "");
        EXPECT_EQ(r.Exported, 2u);
        EXPECT_EQ(r.LeftOut, 2u);
    }
}

// A folder whose values the list of the nine fields cannot hold (a comma before the last value, a
// blank at a value's end) gets a list with a header row of the nine fields' titles, as text (the
// values in quotes) or a workbook of text cells, so that every phone comes back.
TEST(HeadedExportFolder, GivesAHeaderRowForValuesTheNineFieldsCannotHold) {
    for (const TListFormat format :
         {TListFormat(), TListFormat(TWorkbookKind::Xlsx), TListFormat(TWorkbookKind::Ods)}) {
        SCOPED_TRACE(format ? WorkbookKindName(*format) : "csv");
        THeadedFolder f({{"Standardcfg.dat", Own}, {"desk.dat", Desk}});
        f.Phone("0004F2000001", OwnText(Block("Ann", "101", "pw")));
        f.Phone("0004F2000002", OwnText(Block("Bob", "102 ", "pw2", "Queue")));
        // Without line 2, a comma in line 1's password would start line 2 in the nine fields.
        f.Phone("0004F2000003", OwnText(Block("Cid", "103", "p,3")));
        TLeftOutLog log(f.Folder()), plainLog(f.Folder());
        TExportResult r;
        std::string list = f.Export(log, format, &r);
        EXPECT_EQ(log.Said, "");
        EXPECT_EQ(r.Exported, 3u);
        EXPECT_EQ(r.LeftOut, 0u);
        if (!format) {
            EXPECT_EQ(list, Titles2 + "\n"
                                      "0004F2000001,Ann,101,r,pw,,,,\n"
                                      "0004F2000002,Bob,\"102 \",r,pw2,Queue,2950,2950,q\n"
                                      "0004F2000003,Cid,103,r,\"p,3\",,,,\n");
            EXPECT_EQ(f.ExpectListMakesTheFiles(list), 3u);
        } else {
            EXPECT_EQ(f.ExpectWorkbookMakesTheFiles(list), 3u);
        }
    }
}

// A comma in the last value of line 2 is one the nine fields' text holds (that list stays as it
// was) and a cell of their workbook does not: the workbook gets a header row.
TEST(HeadedExportFolder, GivesAWorkbookAHeaderRowForACommaInTheLastValue) {
    THeadedFolder f({{"Standardcfg.dat", Own}});
    f.Phone("0004F2000001", OwnText(Block("Ann", "101", "pw")));
    f.Phone("0004F2000002", OwnText("ph1Realm1DisplayName=Bob\r\nph1Realm1UserName=102\r\n"
                                    "ph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=pw2\r\n"
                                    "ph2Realm1Active=1\r\nph2Realm1DisplayName=Queue\r\n"
                                    "ph2Realm1UserName=2950\r\nph2Realm1RegisterName=2950\r\n"
                                    "ph2Realm1RegisterPass=a,b\r\n"));
    TLeftOutLog plainLog(f.Folder()), log(f.Folder());
    EXPECT_EQ(f.Export(log), f.ExportPlain(plainLog));
    EXPECT_EQ(f.Export(log), "0004F2000001,Ann,101,r,pw\n"
                             "0004F2000002,Bob,102,r,pw2,Queue,2950,2950,a,b\n");
    for (const TWorkbookKind kind : WorkbookKinds) {
        SCOPED_TRACE(WorkbookKindName(kind));
        TExportResult r;
        const std::string workbook = f.Export(log, kind, &r);
        EXPECT_EQ(r.Exported, 2u);
        EXPECT_EQ(f.ExpectWorkbookMakesTheFiles(workbook), 2u);
    }
    EXPECT_EQ(log.Said, "");
}

// Of the two lists, the one that gives back more phones: a value that is not UTF-8 the nine fields
// hold and a list with a header row does not, a comma the other way round.
TEST(HeadedExportFolder, GivesTheListThatGivesBackMorePhones) {
    THeadedFolder f({{"Standardcfg.dat", Own}});
    f.Phone("0004F2000001", OwnText(Block("J\xF6rg", "101", "pw")));
    f.Phone("0004F2000002", OwnText(Block("Berg, Anna", "102", "pw")));
    TLeftOutLog plainLog(f.Folder()), log(f.Folder());
    EXPECT_EQ(f.Export(log), f.ExportPlain(plainLog));
    EXPECT_EQ(log.Said, "0004F2000002.dat: a value holds a comma\n");
    f.Phone("0004F2000003", OwnText(Block("Cy, C", "103", "pw")));
    TLeftOutLog more(f.Folder());
    TExportResult r;
    EXPECT_EQ(f.Export(more, std::nullopt, &r), Titles + "\n0004F2000002,\"Berg, Anna\",102,r,pw\n"
                                                         "0004F2000003,\"Cy, C\",103,r,pw\n");
    EXPECT_EQ(more.Said, "0004F2000001.dat: its \"Display name 1\" is not UTF-8 text, which a "
                         "list with a header row cannot hold\n");
    EXPECT_EQ(r.Exported, 2u);
    EXPECT_EQ(r.LeftOut, 1u);
}

// One header row for every phone: a setting whose key differs from a column's in letter case
// alone, and settings added in another order than an earlier phone's, are left out with why.
TEST(HeadedExportFolder, LeavesOutSettingsTheColumnsCannotGive) {
    THeadedFolder f({{"Standardcfg.dat", Own}});
    f.Phone("0004F2000001", OwnText(Block("Ann", "101", "pw"), "en", "a=1\r\nb=2\r\n"));
    f.Phone("0004F2000002", OwnText(Block("Bob", "102", "pw"), "en", "b=2\r\na=1\r\n"));
    f.Phone("0004F2000003", OwnText(Block("Cid", "103", "pw"), "en", "A=1\r\n"));
    f.Phone("0004F2000004", OwnText(Block("Dee", "104", "pw"), "en", "b=3\r\n"));
    TLeftOutLog log(f.Folder());
    const std::string list = f.Export(log);
    EXPECT_EQ(list, Titles + ",a,b\n0004F2000001,Ann,101,r,pw,1,2\n0004F2000004,Dee,104,r,pw,,3\n");
    EXPECT_EQ(log.Said,
              "0004F2000002.dat: it adds b before a after its account block, where an earlier "
              "phone's file has them the other way round: a list adds every phone's settings in "
              "the order of its columns\n"
              "0004F2000003.dat: its setting A and the setting a of another column differ in "
              "letter case alone, which a list's titles do not tell apart\n");
    EXPECT_EQ(f.ExpectListMakesTheFiles(list), 2u);
}

} // namespace

} // namespace cadrelo
