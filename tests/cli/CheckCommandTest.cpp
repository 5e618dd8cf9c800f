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

// A line a spreadsheet damaged: the run log's line as it stands (or check's warning), then one
// hint per damage, each naming what happened and what to do in the spreadsheet.
struct THintCase {
    const char* Name;
    std::string Line;
    std::string LogLine;            // the run log's own line, LF line end
    std::vector<std::string> Hints; // a word each hint must hold, one per hint
    std::string Summary = "0 records, 0 comments, 1 error\n";
    int Status = 1;
    std::string After = {}; // what check shows after the hints
};

std::ostream& operator<<(std::ostream& os, const THintCase& c) {
    return os << c.Name;
}

const THintCase HintCases[] = {
    {"ExponentForm",
     "6.02E+15,a,b,c,d\n",
     "Line parse error on line:1 >>> 6.02E+15,a,b,c,d\n\n",
     {"exponent form (6.02E+15)"}},
    {"ExponentWithDecimalCommaAndSemicolons",
     "6,02E+15;a;b;c;d\n",
     "Line parse error on line:1 >>> 6,02E+15;a;b;c;d\n\n",
     {"semicolons", "exponent form (6,02E+15)"}},
    {"Colons",
     "00:04:f2:a1:b2:c1,a,b,c,d\n",
     "Line parse error on line:1 >>> 00:04:f2:a1:b2:c1,a,b,c,d\n\n",
     {"separators"}},
    {"Dashes",
     "00-04-F2-A1-B2-C1,a,b,c,d\n",
     "Line parse error on line:1 >>> 00-04-F2-A1-B2-C1,a,b,c,d\n\n",
     {"separators"}},
    {"Dots",
     "0004.f2a1.b2c1,a,b,c,d\n",
     "Line parse error on line:1 >>> 0004.f2a1.b2c1,a,b,c,d\n\n",
     {"separators"}},
    {"Semicolons",
     "0004F2A1B2C1;a;b;c;d\n",
     "Line parse error on line:1 >>> 0004F2A1B2C1;a;b;c;d\n\n",
     {"semicolons"}},
    {"TabsAndColons",
     "00:04:F2:A1:B2:C1\ta\tb\tc\td\n",
     "Line parse error on line:1 >>> 00:04:F2:A1:B2:C1\ta\tb\tc\td\n\n",
     {"tabs", "separators"}},
    {"ElevenDigits",
     "04F2A1B2C10,a,b,c,d\n",
     "Line parse error on line:1 >>> 04F2A1B2C10,a,b,c,d\n\n",
     {"11 digits"}},
    {"LeadingZerosOfADecimalMac",
     "412345678,a,b,c,d\n",
     "Line parse error on line:1 >>> 412345678,a,b,c,d\n\n",
     {"9 digits"}},
    {"Utf16WithoutMark",
     "0\0\x30\0\x30\0"
     "4\0,\0a\0"s,
     "Line parse error on line:1 >>> 0\0\x30\0\x30\0"
     "4\0,\0a\0\n"s,
     {"UTF-16"}},
    // A value in quotes because it holds a comma: split into more fields, the line is refused,
    // or taken with other values (a warning then).
    {"QuotedValueWithAComma",
     "0004F2A1B2C1,\"Berg, Anna\",201,201,pw\n",
     "Line parse error on line:1 >>> pw\n",
     {"quotes because it holds a comma"}},
    {"QuotedValuesTakenWithOtherValues",
     "0004F2A1B2C1,Ann,201,201,pw,\"Sales, North\",\"a,b,c\",2951,x\n",
     "Warning on line:1 >>> the run takes the line, but splits its values in other places\n",
     {"columns 6 and 7"},
     "1 record, 0 comments, 0 errors, 1 warning\n",
     0},
    // A quoted value's fields make one column; a quote alone opens a value, and closes one; a
    // quote that is never closed makes no column of the fields after it.
    {"QuotedValuesApart",
     "0004F2A1B2C1,\"Berg, Anna\",201,\"a,b\",pw\n",
     "Line parse error on line:1 >>> pw\n",
     {"values of columns 2 and 4"}},
    {"QuoteInsideAQuotedValue",
     "\"x,\"y,z\",a,\"b\n",
     "Line parse error on line:1 >>> \"x,\"y,z\",a,\"b\n\n",
     {"value of column 1 in quotes"}},
    {"QuotesAlone",
     "0004F2A1B2C1,Ann,\"201,\"201\",pw,\",\",,x\n",
     "Warning on line:1 >>> the run takes the line, but splits its values in other places\n",
     {"values of columns 3 and 5"},
     "1 record, 0 comments, 0 errors, 1 warning\n",
     0},
    {"QuoteNeverClosed",
     "0004F2A1B2C1,\"Berg,201,201,pw\n",
     "",
     {},
     "1 record, 0 comments, 0 errors\n",
     0},
    // Rows padded to the nine fields of other rows: the log's message is bare, so the line shows.
    {"PaddedToNineFields",
     "0004F2A1B2C2,Ben Ode,2102,2102,x9Lp!2aa,Ben Ode,2202,2202,k3Vv$8qq\n"
     "0004F2A1B2C1,Anna Berg,2101,2101,qT7#wz91,,,,\r\n",
     "Line parse error on line:2 >>> \n",
     {"ends in empty fields"},
     "1 record, 0 comments, 1 error\n",
     1,
     "The line reads >>> 0004F2A1B2C1,Anna Berg,2101,2101,qT7#wz91,,,,\n"},
    // An "E" in a MAC read as an exponent: 805E00000009 and 123456E00006 as numbers, 12 digits
    // still, which the run takes; a MAC of digits only given twice; MACs collapsed to 0.
    {"ExponentKeptTwelveDigits",
     "805000000000,Anna Berg,2101,2101,qT7#wz91\n",
     "Warning on line:1 >>> the MAC address 805000000000 ends in 9 zeros: a spreadsheet may have "
     "read an \"E\" in it as an exponent, and this may not be the phone's MAC\n",
     {"check this MAC against the phone's label"},
     "1 record, 0 comments, 0 errors, 1 warning\n",
     0},
    {"ExponentEndingInSixZeros",
     "123456000000,Anna Berg,2101,2101,qT7#wz91\n",
     "Warning on line:1 >>> the MAC address 123456000000 ends in 6 zeros: a spreadsheet may have "
     "read an \"E\" in it as an exponent, and this may not be the phone's MAC\n",
     {"exponent"},
     "1 record, 0 comments, 0 errors, 1 warning\n",
     0},
    {"NumberLikeMacTwice",
     "123456700000,Anna Berg,2101,2101,qT7#wz91\n123456700000,Ben Ode,2102,2102,x9Lp!2aa\n",
     "Duplicate MAC address 123456700000 on line:2, first on line:1\n"
     "Warning on line:2 >>> the MAC address 123456700000 stands on line:1 too: a spreadsheet may "
     "have read an \"E\" in a MAC as an exponent, and this may not be the phone's MAC\n",
     {"check this MAC against the phone's label"},
     "2 records, 0 comments, 1 error, 1 warning\n"},
    {"CollapsedToZero",
     "0,Anna Berg,2101,2101,qT7#wz91\n",
     "Line parse error on line:1 >>> 0,Anna Berg,2101,2101,qT7#wz91\n\n",
     {"1 digit: the spreadsheet took it for a number and dropped its leading zeros, or read an "
      "\"E\" in the MAC as an exponent"}},
    {"QuotedCommentWithASemicolon",
     "\"$ Updated by the IT desk; 12 phones moved\"\n",
     "Line parse error on line:1 >>> \"$ Updated by the IT desk; 12 phones moved\"\n\n",
     {"comment line in quotes"}},
    // Faults of other kinds get no hint; nor does a good line.
    {"NotDamage",
     "0004F2A1B2CG,a,b,c,d\n",
     "Line parse error on line:1 >>> MAC address contain non digital character !!!\n",
     {}},
    {"EmptyPassword",
     "0004F2A1B2C1,a,b,c,\n",
     "Line parse error on line:1 >>> \n",
     {},
     "0 records, 0 comments, 1 error\n",
     1,
     "The line reads >>> 0004F2A1B2C1,a,b,c,\n"},
    {"NumberLikeMacWithFewZeros",
     "000413100000,Anna Berg,2101,2101,qT7#wz91\n",
     "",
     {},
     "1 record, 0 comments, 0 errors\n",
     0},
    // A value a CSV writer put in quotes for a blank (Gnumeric) or a quote (every writer) holds
    // no comma: the run takes it with its quotes, so it is a warning.
    {"QuotedValueWithABlank",
     "0004F2A1B2C1,\"Vertrieb Nord\",201,201,pw\n",
     "Warning on line:1 >>> the value of column 2 is in quotes, as a spreadsheet writes a value "
     "that holds a blank or a quote, and the run takes the quotes as part of the value\n",
     {"no quoting"},
     "1 record, 0 comments, 0 errors, 1 warning\n",
     0},
    {"QuotedValuesWithQuotes",
     "0004F2A1B2C1,\"\",201,201,pw,\"a\"\"b\",\"\tc\",2,\"x\"\"y\"\"z\"\r\n",
     "Warning on line:1 >>> the values of columns 2, 6, 7 and 9 are in quotes, as a spreadsheet "
     "writes values that hold a blank or a quote, and the run takes the quotes as part of each "
     "value\n",
     {"quoting Never"},
     "1 record, 0 comments, 0 errors, 1 warning\n",
     0},
    // Text in another character set than UTF-8 (Windows-1252, as Calc writes a CSV by default).
    {"NotUtf8",
     "0004F2A1B2C1,Gesch\xe4"
     "ftsf\xfchrung,201,201,M\xfc,x\xed\xa0\x80,a,b,\xc0\xaf\n",
     "Warning on line:1 >>> the values of columns 2, 5, 6 and 9 are not UTF-8 text, and the "
     "phone gets the bytes as they stand, which may not be the letters the spreadsheet showed\n",
     {"CSV UTF-8"},
     "1 record, 0 comments, 0 errors, 1 warning\n",
     0},
    {"Utf8",
     "0004F2A1B2C1,Gesch\xc3\xa4"
     "ftsf\xc3\xbchrung \xe2\x82\xac \xf0\x9f\x93\x9e,201,201,pw\n",
     "",
     {},
     "1 record, 0 comments, 0 errors\n",
     0},
    // A Ctrl-Z ends the list, but lines after it are named, with the line it stands on.
    {"TextAfterCtrlZ",
     "0004F2A1B2C1,a,b,c,d\n0004F2A1B2C2,a,b,c,d\x1a\r\n0004F2A1B2C3,a,b,c,d\r\n",
     "Warning on line:2 >>> a Ctrl-Z byte ends the list here, as in the text files of old, and "
     "the text after it is not read\n",
     {"joined from parts"},
     "2 records, 0 comments, 0 errors, 1 warning\n",
     0},
    {"CtrlZAtTheEnd",
     "0004F2A1B2C1,a,b,c,d\r\n\x1a",
     "",
     {},
     "1 record, 0 comments, 0 errors\n",
     0},
    // A MAC with an "E" among its 12 digits lost none: no exponent hint for it.
    {"ValidMacWithAnEPaddedToNineFields",
     "805E00000009,Anna Berg,2101,2101,qT7#wz91,,,,\n",
     "Line parse error on line:1 >>> \n",
     {"ends in empty fields"},
     "0 records, 0 comments, 1 error\n",
     1,
     "The line reads >>> 805E00000009,Anna Berg,2101,2101,qT7#wz91,,,,\n"},
    // A blank line is no UTF-16 text; a line short of fields says so.
    {"BlankLine", "\r\n", "Line parse error on line:1 >>> \n\n", {"the line is blank"}},
    {"OneField",
     "Anna\n",
     "Line parse error on line:1 >>> Anna\n\n",
     {"the line has 1 field, and a phone's line has 5"}},
    {"MacAndTooFewFields",
     "0004F2A1B2C1,Anna,2101\n",
     "Line parse error on line:1 >>> 2101\n\n",
     {"the line has 3 fields, and a phone's line has 5"}},
    {"BetweenFiveAndNineFields",
     "0004F2A1B2C1,Anna,2101,2101,pw,Queue,2950\n",
     "Line parse error on line:1 >>> 2950\n",
     {"the line has 7 fields"}},
};

class CheckHints : public testing::TestWithParam<THintCase> {};

TEST_P(CheckHints, FollowTheRunLogsLine) {
    const THintCase& c = GetParam();
    TTempDir dir;
    dir.Write("MACLIST.TXT", c.Line);
    TCurrentDir inside(dir.Root());
    const TCliResult r = RunCliWith({"check"});
    EXPECT_EQ(r.Status, c.Status);
    ASSERT_TRUE(r.Out.starts_with(c.LogLine)) << r.Out;
    std::string rest = r.Out.substr(c.LogLine.size());
    for (const std::string& word : c.Hints) {
        const std::size_t end = rest.find('\n');
        ASSERT_NE(end, std::string::npos) << r.Out;
        const std::string hint = rest.substr(0, end);
        EXPECT_TRUE(hint.starts_with("Hint: ")) << hint;
        EXPECT_NE(hint.find(word), std::string::npos) << hint;
        EXPECT_NE(hint.find("spreadsheet"), std::string::npos) << hint;
        rest = rest.substr(end + 1);
    }
    EXPECT_EQ(rest, c.After + c.Summary);
}

INSTANTIATE_TEST_SUITE_P(Damage, CheckHints, testing::ValuesIn(HintCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CheckHints, Utf16ListIsRefusedWithAHint) {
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

// Lists as the spreadsheet tools write them (tests/cli/lists, made by make-lists.sh there): every
// value that may not be what the spreadsheet showed is a warning, every cell a phone's file cannot
// hold an error naming the cell, and each gets its hint. The lines check says, its hints reduced to
// a word they hold.
TEST(CheckHints, ListsTheSpreadsheetToolsWrote) {
    const struct {
        const char* File;
        int Status;
        std::vector<std::string> Lines; // "Hint: ...WORD" stands for a hint that holds WORD
    } cases[] = {
        {"gnumeric-quoting.csv",
         0,
         {"Warning on line:1 >>> the value of column 2 is in quotes, as a spreadsheet writes a "
          "value that holds a blank or a quote, and the run takes the quotes as part of the value",
          "Hint: ...quoting-mode=never",
          "Warning on line:2 >>> the value of column 5 is in quotes, as a spreadsheet writes a "
          "value that holds a blank or a quote, and the run takes the quotes as part of the value",
          "Hint: ...each quote inside it doubled", "3 records, 0 comments, 0 errors, 2 warnings"}},
        {"calc-windows-1252.csv",
         0,
         {"Warning on line:1 >>> the value of column 2 is not UTF-8 text, and the phone gets the "
          "bytes as they stand, which may not be the letters the spreadsheet showed",
          "Hint: ...Windows-1252", "2 records, 0 comments, 0 errors, 1 warning"}},
        {"pandas-index.xlsx",
         1,
         {"Line parse error on line:1 >>> ,MAC,Display name,User name,Register name,Password",
          "Line parse error on line:2 >>> sheet Sheet1, cell A2 holds the number 0, not a MAC: format column A "
          "as Text and type the MAC again",
          "Hint: ...column A holds the row numbers 0, 1, 2, ... and column B the MACs, as pandas",
          "Line parse error on line:3 >>> sheet Sheet1, cell A3 holds the number 1, not a MAC: format column A "
          "as Text and type the MAC again",
          "Hint: ...index=False",
          "Line parse error on line:4 >>> sheet Sheet1, cell A4 holds the number 2, not a MAC: format column A "
          "as Text and type the MAC again",
          "Hint: ...delete column A", "0 records, 0 comments, 4 errors"}},
        {"xlsxwriter-cells.xlsx",
         1,
         {"Warning on line:1 >>> the run drops the blanks, in sheet Phones, at the start of cell B1 "
          "and at the end of cell E1, the row's last value, and the phone gets the values without "
          "them",
          "Hint: ...take those blanks out of the cells",
          "Line parse error on line:2 >>> sheet Phones, cell E2 holds the control character U+001A, which a "
          "phone's file cannot hold: remove it from the cell",
          "Line parse error on line:3 >>> sheet Phones, cell D3 holds the control character U+0000, which a "
          "phone's file cannot hold: remove it from the cell",
          "2 records, 0 comments, 2 errors, 1 warning"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TCliResult r =
            RunCliWith({"check", "--maclist", std::string(CADRELO_TEST_LISTS "/") + c.File});
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Err, "");
        std::vector<std::string> lines;
        for (std::size_t from = 0, end; (end = r.Out.find('\n', from)) != std::string::npos;
             from = end + 1)
            lines.push_back(r.Out.substr(from, end - from));
        ASSERT_EQ(lines.size(), c.Lines.size()) << r.Out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (c.Lines[i].starts_with("Hint: ..."))
                EXPECT_TRUE(lines[i].starts_with("Hint: ") &&
                            lines[i].find(c.Lines[i].substr(9)) != std::string::npos)
                    << lines[i];
            else
                EXPECT_EQ(lines[i], c.Lines[i]);
    }
}

// The run and its log are not changed by the hints.
TEST(CheckHints, GenerateLogsNoHint) {
    TTempDir dir;
    dir.Write("MACLIST.TXT", "6.02E+15,a,b,c,d\n");
    dir.Write("Standardcfg.dat", "ph1Realm1Active=1\n");
    TCurrentDir inside(dir.Root());
    const TCliResult r = RunCliWith({"generate", "--plain", "--quiet"});
    EXPECT_EQ(r.Out, "Line parse error on line:1 >>> 6.02E+15,a,b,c,d\n\n# Done ! \n");
}

} // namespace

} // namespace cadrelo
