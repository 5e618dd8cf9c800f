#include "generator/MacList.h"
#include "tests/TestSupport.h"
#include "tests/WorkbookFiles.h"
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace cadrelo {

using namespace std::string_literals;

namespace {

// All four arguments are strings and are placed by position, so two swapped values still compile
// and show up only as a failing case. The order is the one the values have in an input line after
// the MAC.
TLineCredentials Creds(std::string display, std::string user, std::string reg, std::string pass) {
    return {std::move(display), std::move(user), std::move(reg), std::move(pass)};
}

struct TParseCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* Name;
    // A std::string, because some rows hold NUL bytes. Those rows need the s suffix on the
    // literal; without it the text would end at the first NUL.
    std::string Line;
    TParseOutcome::TKind Kind;
    std::string Detail = {};                    // when Error
    std::string Mac = {};                       // when Record
    TLineCredentials Line1 = {};                // when Record
    // Empty means that the parser must report no second line, which differs from a second line
    // whose values are empty strings.
    std::optional<TLineCredentials> Line2 = {}; // when Record with line 2
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of TParseCase. Without it the output would show the object's raw bytes.
std::ostream& operator<<(std::ostream& os, const TParseCase& c) {
    return os << c.Name;
}

TParseCase Comment(const char* name, std::string line) {
    return {name, std::move(line), TParseOutcome::Comment};
}

TParseCase Error(const char* name, std::string line, std::string detail) {
    return {name, std::move(line), TParseOutcome::Error, std::move(detail)};
}

TParseCase Record(const char* name, std::string line, std::string mac, TLineCredentials line1,
                  std::optional<TLineCredentials> line2 = std::nullopt) {
    // The empty braces hold the place of Detail, so that mac lands in Mac.
    return {name,           std::move(line),  TParseOutcome::Record, {},
            std::move(mac), std::move(line1), std::move(line2)};
}

// Expected once the MAC field has its 12 bytes but one of them is no hex digit. In
// "0004F2\0001B2C1" the escape \000 is a single byte, so the field is 6 + 1 + 5 = 12 bytes and
// gets this text; "0004F2A1\0B2C1" is 8 + 1 + 4 = 13 bytes and has its line echoed instead. The
// check comes before the one for missing fields, as "0004F2A1B2CZ," shows.
const std::string NonHex = " >>> MAC address contain non digital character !!!";

// Lines as the run reads them (CR bytes already gone, the LF still there) and what they give.
const TParseCase ParseCases[] = {
    // Comments: the first non-whitespace byte is "$" or "#".
    Comment("Hash", "# note\n"),
    Comment("BlanksThenDollar", "  \t$ note\n"),
    Comment("DollarAlone", "$"),
    Comment("HashBeforeAValidRecord", "#0004F2A1B2C1,a,b,c,d\n"),

    // The MAC field: the whole line as read, its LF included, when there is no comma or the
    // field is not 12 bytes.
    Error("EmptyLine", "\n", " >>> \n"),
    Error("BlankLine", "   \n", " >>>    \n"),
    Error("NoComma", "0004F2A1B2C1\n", " >>> 0004F2A1B2C1\n"),
    Error("MacWithColons", "00:04:F2:A1:B2:C1,a,b,c,d\n", " >>> 00:04:F2:A1:B2:C1,a,b,c,d\n"),
    Error("BlankBeforeMac", " 0004F2A1B2C1,a,b,c,d\n", " >>>  0004F2A1B2C1,a,b,c,d\n"),
    Error("MacTooShort", "0004F2A1B2C,a,b,c,d", " >>> 0004F2A1B2C,a,b,c,d"),
    Error("BlankAfterMac", "0004F2A1B2C1 ,a,b,c,d\n", " >>> 0004F2A1B2C1 ,a,b,c,d\n"),
    Error("NulInMacField", "0004F2A1\0B2C1,a,b,c,d\n"s, " >>> 0004F2A1\0B2C1,a,b,c,d\n"s),
    Error("NonHexG", "0004F2A1B2G1,a,b,c,d\n", NonHex),
    Error("NonHexBlank", "0004F2 1B2C1,a,b,c,d\n", NonHex),
    Error("NonHexNul", "0004F2\0001B2C1,a,b,c,d\n"s, NonHex),
    Error("NonHexBeforeMissingFields", "0004F2A1B2CZ,\n", NonHex),

    // Line 1's names: the rest at that point, only left-trimmed, so the LF is still attached.
    Error("OnlyMacAndComma", "0004F2A1B2C1,\n", " >>> "),
    Error("OnlyMacCommaBlanks", "0004F2A1B2C1,   \n", " >>> "),
    Error("TwoFields", "0004F2A1B2C1, Anna Berg \n", " >>> Anna Berg \n"),
    Error("ThreeFields", "0004F2A1B2C1,Anna,2101\n", " >>> 2101\n"),
    Error("FourFields", "0004F2A1B2C1,Anna,2101,  2101 \n", " >>> 2101 \n"),
    Error("FourFieldsNoLf", "0004F2A1B2C1,Anna,2101,2101", " >>> 2101"),
    // The last password of a line must not be empty.
    Error("EmptyPassword", "0004F2A1B2C1,Anna,2101,2101,\n", " >>> "),
    Error("BlankPassword", "0004F2A1B2C1,Anna,2101,2101,  \t \n", " >>> "),
    // Line 2's names: the rest at that point, the line end already trimmed away.
    Error("SixFields", "0004F2A1B2C1,a,b,c,d, Sales \n", " >>> Sales"),
    Error("SevenFields", "0004F2A1B2C1,a,b,c,d,Sales,2900 \n", " >>> 2900"),
    Error("EightFields", "0004F2A1B2C1,a,b,c,d,Sales,2900, 2901 \n", " >>> 2901"),
    Error("EmptyLine2Password", "0004F2A1B2C1,a,b,c,d,e,f,g,\n", " >>> "),
    Error("BlankLine2Password", "0004F2A1B2C1,a,b,c,d,e,f,g,  \n", " >>> "),
    Error("BomBeforeMac",
          "\xEF\xBB\xBF"
          "0004F2A1B2C1,a,b,c,d\n",
          " >>> \xEF\xBB\xBF"
          "0004F2A1B2C1,a,b,c,d\n"),

    Record("FiveFields", "0004F2A1B2C1,Anna Berg,2101,2101,qT7#wz91\n", "0004F2A1B2C1",
           Creds("Anna Berg", "2101", "2101", "qT7#wz91")),
    Record("FiveFieldsNoLf", "0004F2A1B2C1,a,b,c,d", "0004F2A1B2C1", Creds("a", "b", "c", "d")),
    Record("LowerCaseMac", "0004f2a1b2c6,a,b,c,d\n", "0004f2a1b2c6", Creds("a", "b", "c", "d")),
    // Values but the last keep the blanks before their comma; the last is trimmed at both ends.
    Record("BlanksAroundValues", "0004F2A1B2C1, Anna , 2101 ,\t2101\t, \tpw 1 \t\n", "0004F2A1B2C1",
           Creds("Anna ", "2101 ", "2101\t", "pw 1")),
    Record("EmptyNames", "0004F2A1B2C1,,,,pw\n", "0004F2A1B2C1", Creds("", "", "", "pw")),
    Record("SymbolsAreData", "0004F2A1B2C1,%s %d,\"q\",$x,#y\n", "0004F2A1B2C1",
           Creds("%s %d", "\"q\"", "$x", "#y")),
    Record("NulInValue", "0004F2A1B2C1,a\0b,c,d,e\0f\n"s, "0004F2A1B2C1",
           Creds("a\0b"s, "c", "d", "e\0f"s)),
    Record("LongValue", "0004F2A1B2C1," + std::string(600, 'n') + ",b,c,d\n", "0004F2A1B2C1",
           Creds(std::string(600, 'n'), "b", "c", "d")),
    Record("NineFields", "0004F2A1B2C4,Dmitri,2104,2104,Rb2&ty63,Sales Hotline,2900,2900,Hs8*\n",
           "0004F2A1B2C4", Creds("Dmitri", "2104", "2104", "Rb2&ty63"),
           Creds("Sales Hotline", "2900", "2900", "Hs8*")),
    Record("NineFieldsBlanks", "0004F2A1B2C4, a , b , c , p1 , e , f , g , p2 \n", "0004F2A1B2C4",
           Creds("a ", "b ", "c ", "p1 "), Creds("e ", "f ", "g ", "p2")),
    Record("NineFieldsEmptyLine1Password", "0004F2A1B2C4,a,b,c,,e,f,g,h\n", "0004F2A1B2C4",
           Creds("a", "b", "c", ""), Creds("e", "f", "g", "h")),
    Record("TenFields", "0004F2A1B2C4,a,b,c,d,e,f,g,h, i \n", "0004F2A1B2C4",
           Creds("a", "b", "c", "d"), Creds("e", "f", "g", "h, i")),
    Record("ElevenFields", "0004F2A1B2C4,a,b,c,d,e,f,g,h,,j\n", "0004F2A1B2C4",
           Creds("a", "b", "c", "d"), Creds("e", "f", "g", "h,,j")),
};

class MacListParseLine : public testing::TestWithParam<TParseCase> {};

TEST_P(MacListParseLine, GivesTheOutcome) {
    const TParseCase& c = GetParam();
    const TParseOutcome outcome = ParseMacLine(c.Line);
    ASSERT_EQ(outcome.Kind, c.Kind);
    if (c.Kind == TParseOutcome::Error) {
        EXPECT_EQ(outcome.Detail, c.Detail);
    }
    if (c.Kind != TParseOutcome::Record)
        return;
    const TMacRecord& r = outcome.Rec;
    EXPECT_EQ(r.Mac, c.Mac);
    EXPECT_EQ(r.Line1.DisplayName, c.Line1.DisplayName);
    EXPECT_EQ(r.Line1.UserName, c.Line1.UserName);
    EXPECT_EQ(r.Line1.RegisterName, c.Line1.RegisterName);
    EXPECT_EQ(r.Line1.RegisterPass, c.Line1.RegisterPass);
    ASSERT_EQ(r.HasLine2, c.Line2.has_value());
    if (!c.Line2)
        return;
    EXPECT_EQ(r.Line2.DisplayName, c.Line2->DisplayName);
    EXPECT_EQ(r.Line2.UserName, c.Line2->UserName);
    EXPECT_EQ(r.Line2.RegisterName, c.Line2->RegisterName);
    EXPECT_EQ(r.Line2.RegisterPass, c.Line2->RegisterPass);
}

INSTANTIATE_TEST_SUITE_P(Lines, MacListParseLine, testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ----- The reader: a list with a header row, known when it is opened.

// What the reader gives of a list, a line a line: "n:#" for a comment, "n:!" and the detail for a
// refused line, or a record's values joined by "|": the MAC, line 1's four, line 2's four when it
// has them, the standard file, then each setting as KEY=VALUE.
std::string Said(TMacListReader& list, TMacCase macCase) {
    list.SetMacCase(macCase);
    std::string said, line;
    std::uint64_t n = 0;
    while (list.Next(line, n)) {
        const TParseOutcome outcome = list.Parse(line);
        said += std::to_string(n) + ":";
        if (outcome.Kind == TParseOutcome::Comment) {
            said += "#\n";
            continue;
        }
        if (outcome.Kind == TParseOutcome::Error) {
            said += "!" + outcome.Detail + "\n";
            continue;
        }
        const TMacRecord& r = outcome.Rec;
        for (const TLineCredentials* creds : {&r.Line1, &r.Line2}) {
            if (creds == &r.Line2 && !r.HasLine2)
                break;
            said += (creds == &r.Line1 ? r.Mac : std::string()) + "|" + creds->DisplayName + "|" +
                    creds->UserName + "|" + creds->RegisterName + "|" + creds->RegisterPass;
        }
        said += "|" + r.StandardFile;
        for (const TPhoneSetting& setting : r.Settings)
            said += "|" + setting.Key + "=" + setting.Value;
        said += "\n";
    }
    return said;
}

// The same of a list's bytes read from a file, and, when `stream`, from a stream as it comes.
std::string SaidOf(const std::string& bytes, TMacCase macCase, bool stream = false) {
    TMacListReader list;
    if (stream) {
        std::istringstream in(bytes);
        OpenMacList(list, in, "standard input");
        return Said(list, macCase);
    }
    testsupport::TTempDir dir;
    dir.Write("list", bytes);
    OpenMacList(list, dir.Path("list"));
    return Said(list, macCase);
}

struct THeadedCase {
    const char* Name;
    std::string List;
    std::string Said;
    TMacCase Case = TMacCase::AsWritten;
};

std::ostream& operator<<(std::ostream& os, const THeadedCase& c) {
    return os << c.Name;
}

const std::string Title1 = "Display name 1,User name 1,Register name 1,Password 1";
const std::string Title2 = "Display name 2,User name 2,Register name 2,Password 2";

// Workbook cells: .xlsx inline text and numbers, .ods text and repeated empty cells.
std::string XCell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + text +
           "</t></is></c>";
}
std::string XRow(const std::string& r, const std::string& cells) {
    return "<row r=\"" + r + "\">" + cells + "</row>";
}
std::string OCell(const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
}
std::string OEmpty(int repeated) {
    return "<table:table-cell table:number-columns-repeated=\"" + std::to_string(repeated) + "\"/>";
}
std::string ORow(const std::string& cells) {
    return "<table:table-row>" + cells + "</table:table-row>";
}

const THeadedCase HeadedCases[] = {
    // Below a comment, an empty line and an empty row, in quotes and blanks; CR LF line ends, a
    // byte order mark, a column without a title; the MACs in the case asked for.
    {"HeaderBelowComments",
     "\xEF\xBB\xBF# Phones of site A\r\n\r\n,,,\r\n \"MAC\" ," + Title1 +
         ",Language,Standard file,\r\n"
         "00:04:f2:a1:b2:c1,\"Berg, Anna\",2101,2101,\"p\"\"w\",de,model-b.cfg\r\n"
         "0004f2a1b2c2, Ben ,2102,2102,pw2,,,\r\n"
         "\r\n\"# moved, see below\"\r\n0004F2A1B2C3,Cora,2103,2103,\r\n",
     "1:#\n2:#\n3:#\n4:#\n5:0004F2A1B2C1|Berg, Anna|2101|2101|p\"w|model-b.cfg|Language=de\n"
     "6:0004F2A1B2C2|Ben|2102|2102|pw2|\n7:#\n8:#\n"
     "9:! >>> column 5 (\"Password 1\") is empty: line 1 needs a password when line 2's columns "
     "are empty\n",
     TMacCase::Upper},
    {"LineTwoAndRefusedLines",
     "mac,Password 1," + Title2 +
         ",TimeZone\n"
         "0004F2A1B2C4,,Sales,2900,2900,Hs8*,Europe/Paris\n"
         "0004F2A1B2C5,pw,Sales,,,\n"
         "0004F2A1B2C6,caf\xE9\n"
         "0004F2A1B2C7,p\tw\n"
         "0004F2A1B2C8,\"open\n",
     "1:#\n2:0004F2A1B2C4|||||Sales|2900|2900|Hs8*||TimeZone=Europe/Paris\n"
     "3:! >>> column 6 (\"Password 2\") is empty: line 2 needs a password when any of its four "
     "columns holds a value\n"
     "4:! >>> the line is not UTF-8 text: a list with a header row is read as UTF-8, so save it "
     "with the character set UTF-8\n"
     "5:! >>> column 2 (\"Password 1\") holds a tab, which a value of this list cannot hold: "
     "remove it\n"
     "6:! >>> column 2 (\"Password 1\") opens a quote that the line does not close: a value "
     "cannot hold a line break, so keep the value on one line, or close its quote\n"},
    // A value in quotes over several lines, as a spreadsheet writes a cell with line breaks:
    // every line up to the one that closes it is refused, however it reads, and the next is read.
    {"QuotedValueOverLines",
     "MAC,Password 1,Note\n"
     "0004F2A1B2C1,pw,\"Floor 3\n"
     "0004F2A1B2C9,pw\n"
     "# moved \"\"east\"\", desk 4\",x\n"
     "0004F2A1B2C2,pw,\"one \"\"line\"\", \"\"\"\"\"\n"
     "0004F2A1B2C3,pw,\"open\n",
     "1:#\n"
     "2:! >>> column 3 (\"Note\") opens a quote that the line does not close: a value cannot "
     "hold a line break, so keep the value on one line, or close its quote\n"
     "3:! >>> the line belongs to the value in quotes that line 2 opens and does not close: a "
     "value cannot hold a line break, so keep that value on one line, or close its quote there\n"
     "4:! >>> the line belongs to the value in quotes that line 2 opens and does not close: a "
     "value cannot hold a line break, so keep that value on one line, or close its quote there\n"
     "5:0004F2A1B2C2||||pw||Note=one \"line\", \"\"\n"
     "6:! >>> column 3 (\"Note\") opens a quote that the line does not close: a value cannot "
     "hold a line break, so keep the value on one line, or close its quote\n"},
    // A CR alone is a line break in a value, which text mode would drop; before an LF it is a
    // line end.
    {"LoneCrInAValue",
     "MAC,Password 1,Note\r\n0004F2A1B2C1,p\rw\r\n0004F2A1B2C2,pw,\"a\rb\"\r\r\n"
     "0004F2A1B2C3,pw\r\r\n",
     "1:#\n2:! >>> column 2 (\"Password 1\") holds a line break, which a value of this list cannot "
     "hold: keep the value on one line\n"
     "3:! >>> column 3 (\"Note\") holds a line break, which a value of this list cannot hold: "
     "keep the value on one line\n4:0004F2A1B2C3||||pw|\n"},
    // Without a header, the lines before the first phone's read as they always were.
    {"PlainListAsBefore", "\n# c\n\"# q\",x\n,,,\n0004F2A1B2C1,a,b,c,d\nMAC," + Title1 + "\n",
     "1:! >>> \n\n2:#\n3:! >>> \"# q\",x\n\n4:! >>> ,,,\n\n5:0004F2A1B2C1|a|b|c|d|\n"
     "6:! >>> MAC," +
         Title1 + "\n\n"},
    // A workbook's titled columns beyond I, its cells' texts exactly, commas and blanks too, a
    // number in General format as its digits and in another format refused naming the cell.
    {"XlsxBeyondColumnI",
     testsupport::Xlsx(
         XRow("1", XCell("A1", "# Phones, site A")) +
         XRow("2", XCell("A2", "MAC") + XCell("B2", "Password 1") + XCell("K2", "Language") +
                       XCell("L2", "Key.Label")) +
         XRow("3", XCell("A3", "0004f2a1b2c1") + XCell("B3", " p,w ") + XCell("K3", "de, CH") +
                       "<c r=\"L3\"><v>42</v></c>") +
         XRow("4", XCell("A4", "0004F2A1B2C2") + XCell("B4", "pw") +
                       "<c r=\"L4\" s=\"5\"><v>7</v></c>") +
         XRow("5", XCell("A5", "0004F2A1B2C3") + XCell("B5", "pw") + XCell("M5", "x"))),
     "1:#\n2:#\n3:0004f2a1b2c1|||| p,w ||Language=de, CH|Key.Label=42\n"
     "4:! >>> sheet List, cell L4 holds the number 7 in a number format other than General, "
     "which may show it otherwise: format column L as Text and type the value again\n"
     "5:! >>> sheet List, cell M5 holds \"x\", but the header row gives the column no title: give "
     "it one, "
     "or empty the column\n"},
    // Empty cells repeated between the titles and to the sheet's last column.
    {"OdsRepeatedEmptyCells",
     testsupport::Ods(
         ORow(OCell("MAC") + OCell("Password 1") + OEmpty(10) + OCell("Language") + OEmpty(16370)) +
         ORow(OCell("0004F2A1B2C1") + OCell("pw") + OEmpty(10) + OCell("fr") + OEmpty(16370))),
     "1:#\n2:0004f2a1b2c1||||pw||Language=fr\n", TMacCase::Lower},
};

class MacListHeaded : public testing::TestWithParam<THeadedCase> {};

TEST_P(MacListHeaded, GivesTheRecordsAndRefusals) {
    const THeadedCase& c = GetParam();
    EXPECT_EQ(SaidOf(c.List, c.Case), c.Said);
    if (!IsWorkbook(c.List)) {
        EXPECT_EQ(SaidOf(c.List, c.Case, true), c.Said);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, MacListHeaded, testing::ValuesIn(HeadedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Workbooks openpyxl and odfpy wrote (tests/cli/lists/make-lists.sh) read alike.
TEST(MacListHeaded, ReadsTheWorkbooksToolsWrote) {
    const std::string said =
        "1:#\n3:#\n4:0004F2A1B2C1|Berg, Anna|2101|2101|p,w\"1||Language=de\n"
        "5:0004F2A1B2C2|Ben|2102|2102|pw2|Ben 2|2202|2202|pw22|model-b.cfg|TimeZone=Europe/Paris\n"
        "6:0004F2A1B2C3|Cora|2103|2103|pw3||Language=42\n"
        "7:! >>> sheet Phones, cell L7 holds a formula: type the value as text, or start it with "
        "an apostrophe\n"
        "8:! >>> sheet Phones, cell K8 holds a tab, which a value of this list cannot hold: remove "
        "it\n"
        "9:! >>> sheet Phones, cell M9 holds \"stray\", but the header row gives the column no "
        "title: give it "
        "one, or empty the column\n10:#\n"
        "11:! >>> sheet Phones, cell K11 holds the fraction 1.5, not text: format column K as Text "
        "and type the value again\n";
    for (const char* file : {"headed-openpyxl.xlsx", "headed-odfpy.ods"}) {
        TMacListReader list;
        OpenMacList(list, std::string(CADRELO_TEST_LISTS "/") + file);
        EXPECT_EQ(Said(list, TMacCase::Upper), said) << file;
    }
}

// A header row that cannot be used refuses the list when it is opened, naming the line and the
// title or the cell.
TEST(MacListHeaded, RefusesAHeaderItCannotUse) {
    const std::string head = "MAC list header row on line:";
    const std::pair<std::string, std::string> cases[] = {
        {"# c\nMAC,Password 1,password 1\n",
         "2 cannot be used, so no file is written >>> the title \"password 1\" stands in columns 2 "
         "and 3: give each title once"},
        {"MAC,Password 1,ph1Realm1UserName\n",
         "1 cannot be used, so no file is written >>> the title \"ph1Realm1UserName\" of column 3 "
         "is a key of the account lines, which the column \"User name 1\" gives"},
        {"MAC,Pass\xE9\n", "1 cannot be used, so no file is written >>> the line is not UTF-8 "
                           "text: a list with a header row is read as UTF-8, so save it with the "
                           "character set UTF-8"},
        {testsupport::Xlsx(
             XRow("1", XCell("A1", "MAC") + XCell("B1", "Password 1") +
                           "<c r=\"K1\" t=\"str\"><f>\"La\"&amp;\"ng\"</f><v>Lang</v></c>")),
         "1 cannot be used, so no file is written >>> sheet List, cell K1 holds a formula: type "
         "the value as text, or start it with an apostrophe"},
        {testsupport::Ods(ORow(OCell("#")) +
                          ORow(OCell(" Mac ") + OEmpty(11) + OCell("Time zone"))),
         "2 cannot be used, so no file is written >>> the title \"Time zone\" of column M is "
         "neither a column of the list nor a setting's key: a key has letters, digits, \"_\", "
         "\".\" and \"-\", and starts with a letter"},
    };
    for (const auto& [bytes, message] : cases) {
        testsupport::TTempDir dir;
        dir.Write("list", bytes);
        TMacListReader list;
        testsupport::ExpectRaise<EInputRefused>([&] { OpenMacList(list, dir.Path("list")); },
                                                head + message);
    }
}

} // namespace

} // namespace cadrelo
