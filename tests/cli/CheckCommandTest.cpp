#include "tests/HintCases.h"
#include "tests/TestSupport.h"
#include "tests/WorkbookFiles.h"
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cadrelo {

using testsupport::TCurrentDir;
using testsupport::THintCase;
using testsupport::TTempDir;
using namespace std::string_literals;

namespace {

struct TCheckCase {
    const char* Name;
    std::optional<std::string> MacList; // MACLIST.TXT in the current directory; none when empty
    std::vector<std::string> Args;
    int Status;
    std::string Out;
    std::string Err = {};
};

std::ostream& operator<<(std::ostream& os, const TCheckCase& c) {
    return os << c.Name;
}

// check's hint for a line of `fields` fields, short of a phone's.
std::string FieldsHint(int fields) {
    return "Hint: the line has " + std::to_string(fields) + (fields == 1 ? " field" : " fields") +
           ", and a phone's line has 5 (MAC, display name, user name, register name, password) "
           "or 9 (the same with line 2's four after them): in the spreadsheet, fill in the "
           "missing cells, or join the line with the next if a value holding a line break split "
           "it.\n";
}

// The parse errors in the run log's words and the MACs given twice, LF line ends, then the counts.
const TCheckCase CheckCases[] = {
    {"Empty", "", {"check"}, 0, "0 records, 0 comments, 0 errors\n"},
    {"Singular",
     "# c\r\n0004F2A1B2C1,a,b,c,d\r\n0004F2A1B2C2,a,b,c,\r\n",
     {"check"},
     1,
     "Line parse error on line:3 >>> \nThe line reads >>> 0004F2A1B2C2,a,b,c,\n"
     "1 record, 1 comment, 1 error\n"},
    {"Plural",
     "# c\n$ d\n0004F2A1B2C1,a,b,c,d\nbad\n0004F2A1B2C1,a,b,c,d,e,f,g,h\n0004F2A1B2CG,a,b,c,d\n",
     {"check"},
     1,
     "Line parse error on line:4 >>> bad\n\n" + FieldsHint(1) +
         "Duplicate MAC address 0004F2A1B2C1 on line:5, first on line:3\n"
         "Line parse error on line:6 >>> MAC address contain non digital character !!!\n"
         "2 records, 2 comments, 3 errors\n"},
    // MACs that differ in letter case only are one phone, as for generate, on every host.
    {"DuplicatesInEitherLetterCase",
     "0004f2a1b2c1,a,b,c,d\n0004F2A1B2C2,a,b,c,d\n0004F2A1B2C1,a,b,c,d\n0004f2a1b2c1,a,b,c,d\n",
     {"check"},
     1,
     "Duplicate MAC address 0004F2A1B2C1 on line:3, first on line:1\n"
     "Duplicate MAC address 0004f2a1b2c1 on line:4, first on line:1\n"
     "4 records, 0 comments, 2 errors\n"},
    {"StandardInput",
     "0004F2A1B2C1,a,b,c,d\n",
     {"check", "--maclist", "-"},
     1,
     "Line parse error on line:1 >>> x\n\n" + FieldsHint(1) + "0 records, 0 comments, 1 error\n"},
    {"TemplateWithTheKey",
     "0004F2A1B2C1,a,b,c,d\n",
     {"check", "--template", "Standardcfg.dat"},
     0,
     "Standard configuration file Standardcfg.dat holds 1 ph1Realm1Active line\n"
     "1 record, 0 comments, 0 errors\n"},
    {"TemplateWithoutTheKey",
     "0004F2A1B2C1,a,b,c,d\n",
     {"check", "--template", "sub/list.txt"},
     1,
     "Standard configuration file holds no ph1Realm1Active line, please check it !!!\n"
     "1 record, 0 comments, 1 error\n"},
    {"MissingTemplate",
     "0004F2A1B2C1,a,b,c,d\n",
     {"check", "--template", "none.dat"},
     2,
     "",
     "cadrelo-cli: Standard configuration file does not exist, please check it !!!\n"
     "cadrelo-cli: Cannot open file none.dat: No such file or directory\n"},
    {"NamedList",
     std::nullopt,
     {"check", "--maclist", "sub/list.txt"},
     0,
     "1 record, 0 comments, 0 errors\n"},
    {"ByteOrderMarkCtrlZAndLongLine",
     "\xEF\xBB\xBF"
     "0004F2A1B2C1," +
         std::string(700, 'n') +
         ",b,c,d\nx\n\x1a"
         "bad\n",
     {"check"},
     1,
     "Line parse error on line:2 >>> x\n\n" + FieldsHint(1) +
         "Warning on line:3 >>> a Ctrl-Z byte ends the list here, as in the text files of old, "
         "and the text after it is not read\nHint: a list joined from parts (cat part1 part2), "
         "of which one ends in a Ctrl-Z byte (code 26), stops there; remove that byte (tr -d "
         "'\\032'), or save the list again from the spreadsheet, so that every line after it is "
         "read.\n1 record, 0 comments, 1 error, 1 warning\n"},
    {"NulIsData",
     "0004F2A1B2C1,a,b\0c\n"s,
     {"check"},
     1,
     "Line parse error on line:1 >>> b\0c\n\n"s + FieldsHint(3) +
         "0 records, 0 comments, 1 error\n"},
    // A workbook is known by its content, whatever its name: a MAC typed as a number is refused
    // in the cell's words.
    {"WorkbookNumberMac",
     testsupport::Xlsx("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>#</t></is></c></row>"
                       "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>0004F2A1B2C1</t></is>"
                       "</c><c r=\"B6\"><v>1</v></c><c r=\"C6\"><v>2</v></c><c r=\"D6\"><v>3"
                       "</v></c><c r=\"E6\"><v>4</v></c></row><row r=\"7\"><c r=\"A7\"><v>"
                       "8.05E+11</v></c></row>"),
     {"check"},
     1,
     "Line parse error on line:7 >>> sheet List, cell A7 holds the number 805000000000, not a "
     "MAC: format "
     "column A as Text and type the MAC again\n1 record, 1 comment, 1 error\n"},
    // A list with a header row: how its titles read, CSV rows (quotes and padding no damage),
    // only the MAC's hints, and a line that is not UTF-8 refused.
    {"HeadedList",
     "# Phones\nMAC,Display name 1,User name 1,Register name 1,Password 1,Language\n"
     "8.05E+11,a,b,c,d\n\"00:04:F2:A1:B2:C1\",\"a, b\",x,y,z,de\n0004f2a1b2c1,a,b,c,d,,,,\n"
     "0004F2A1B2C2,\xE9,b,c,d\n",
     {"check"},
     1,
     "Header row on line:2 >>> columns MAC, Display name 1, User name 1, Register name 1, "
     "Password 1, Language (a setting)\n"
     "Line parse error on line:3 >>> column 1 (\"MAC\") holds \"8.05E+11\", which is not a MAC "
     "address: 12 hexadecimal digits, with \":\", \"-\" or \".\" between them or nothing\n"
     "Hint: the MAC address was turned into a number in exponent form (8.05E+11) and its digits "
     "are lost; in the spreadsheet, format the MAC column as Text before typing or pasting the "
     "MACs, enter them again, and save the list again.\n"
     "Duplicate MAC address 0004f2a1b2c1 on line:5, first on line:4\n"
     "Line parse error on line:6 >>> the line is not UTF-8 text: a list with a header row is read "
     "as UTF-8, so save it with the character set UTF-8\n"
     "2 records, 2 comments, 3 errors\n"},
    // With the standard file, a line whose "Standard file" the run cannot use, in the run's words.
    {"HeadedListStandardFiles",
     "MAC,Password 1,Standard file\n0004F2A1B2C1,pw,none.dat\n0004F2A1B2C2,pw,Standardcfg.dat\n"
     "0004F2A1B2C3,pw,sub\n0004F2A1B2C4,pw,none.dat\n",
     {"check", "--template", "Standardcfg.dat"},
     1,
     "Standard configuration file Standardcfg.dat holds 1 ph1Realm1Active line\n"
     "Header row on line:1 >>> columns MAC, Password 1, Standard file\n"
     "Line parse error on line:2 >>> the standard file none.dat does not exist: the \"Standard "
     "file\" column names a file in the folder of the standard file\n"
     "Line parse error on line:4 >>> the standard file sub is not a regular file\n"
     "Line parse error on line:5 >>> the standard file none.dat does not exist: the \"Standard "
     "file\" column names a file in the folder of the standard file\n"
     "4 records, 1 comment, 3 errors\n"},
    {"HeadedListTitleRefused",
     "MAC,Password 1,Time zone\n0004F2A1B2C1,pw,x\n",
     {"check"},
     2,
     "",
     "cadrelo-cli: MAC list header row on line:1 cannot be used, so no file is written >>> the "
     "title \"Time zone\" of column 3 is neither a column of the list nor a setting's key: a key "
     "has letters, digits, \"_\", \".\" and \"-\", and starts with a letter\n"},
    {"NotAWorkbook",
     testsupport::ZipEntries({{"readme.txt", "hello"}}),
     {"check"},
     2,
     "",
     "cadrelo-cli: MAC list file cannot be opened, please check it !!!\n"
     "cadrelo-cli: Workbook MACLIST.TXT is a zip archive but not a workbook (.xlsx or .ods)\n"},
    {"MissingList",
     std::nullopt,
     {"check"},
     2,
     "",
     "cadrelo-cli: MAC list file cannot be opened, please check it !!!\n"
     "cadrelo-cli: Cannot open file MACLIST.TXT: No such file or directory\n"},
};

class CheckCommand : public testing::TestWithParam<TCheckCase> {};

TEST_P(CheckCommand, ReportsErrorsAndCounts) {
    const TCheckCase& c = GetParam();
    TTempDir dir;
    if (c.MacList)
        dir.Write("MACLIST.TXT", *c.MacList);
    dir.Write("sub/list.txt", "0004F2A1B2C1,a,b,c,d\n");
    dir.Write("Standardcfg.dat", "ph1Realm1Active=1\n");
    const auto before = dir.Contents();
    TCurrentDir inside(dir.Root());

    // Standard input holds a list of its own.
    const TCliResult r = RunCliWith(c.Args, false, "x\n");
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(dir.Contents(), before); // writes no file
}

INSTANTIATE_TEST_SUITE_P(Lists, CheckCommand, testing::ValuesIn(CheckCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class CheckCommandHints : public testing::TestWithParam<THintCase> {};

// Each damaged line of the shared table in check's words: after the run log's line (and the
// duplicate's) its hints, then the line when the log's words tell nothing of it, the counts and
// the exit status.
TEST_P(CheckCommandHints, FollowTheRunLogsLine) {
    const THintCase& c = GetParam();
    TTempDir dir;
    dir.Write("MACLIST.TXT", c.Line);
    TCurrentDir inside(dir.Root());
    const TCliResult r = RunCliWith({"check"});
    EXPECT_EQ(r.Status, c.Status);
    testsupport::ExpectHints(r.Out, c.Duplicate + c.LogLine, c, c.After + c.Summary);
}

INSTANTIATE_TEST_SUITE_P(Damage, CheckCommandHints, testing::ValuesIn(testsupport::HintCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CheckCommandHints, Utf16ListIsRefusedWithAHint) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", testsupport::Utf16Le("0004F2A1B2C1,a,b,c,d\r\n"));
    TCurrentDir inside(dir.Root());
    const TCliResult r = RunCliWith({"check"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(r.Err.starts_with("cadrelo-cli: MAC list file is UTF-16 text, please save it as "
                                  "ANSI or UTF-8 !!!\nHint: "))
        << r.Err;
    EXPECT_NE(r.Err.find("CSV"), std::string::npos);
}

// Lists as the spreadsheet tools write them (tests/cli/lists, made by make-lists.sh there): the
// shared table's lines in check's words, then its counts and exit status.
TEST(CheckCommandHints, ListsTheSpreadsheetToolsWrote) {
    for (const testsupport::TToolListCase& c : testsupport::ToolListCases) {
        SCOPED_TRACE(c.File);
        const TCliResult r =
            RunCliWith({"check", "--maclist", std::string(CADRELO_TEST_LISTS "/") + c.File});
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Err, "");
        std::vector<std::string> lines = c.Lines;
        lines.push_back(c.Summary);
        testsupport::ExpectToolListLines(r.Out, lines);
    }
}

// The run and its log are not changed by the hints.
TEST(CheckCommandHints, GenerateLogsNoHint) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", "6.02E+15,a,b,c,d\n");
    dir.Write("Standardcfg.dat", "ph1Realm1Active=1\n");
    TCurrentDir inside(dir.Root());
    const TCliResult r = RunCliWith({"generate", "--plain", "--quiet"});
    EXPECT_EQ(r.Out, "Line parse error on line:1 >>> 6.02E+15,a,b,c,d\n\n# Done ! \n");
}

} // namespace

} // namespace cadrelo
