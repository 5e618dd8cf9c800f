// What a spreadsheet did to a MAC list, found at the generator's level: each line as the list
// reader gives it, ParseMacLine's outcome in the run log's words, the hints of SpreadsheetHints
// for a refused line, the warnings of TListWarnings for a taken one (and at the list's end), each
// with its hints; and the lists as the spreadsheet tools wrote them (tests/cli/lists).

#include "generator/ListHints.h"
#include "generator/MacList.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

using namespace std::string_literals;

namespace {

// What the list's lines tell: a refused line's run log message (LF after it) and its hints, a
// taken line's warnings and their hints, one a line, as check shows them but for its counts and
// its duplicates.
std::string Told(TMacListReader& list) {
    std::string told;
    TListWarnings warnings;
    const auto tell = [&](const std::vector<TListWarning>& found) {
        for (const TListWarning& warning : found) {
            told += warning.Text + "\n";
            for (const std::string& hint : warning.Hints)
                told += hint + "\n";
        }
    };
    std::string line;
    std::uint64_t n = 0;
    while (list.Next(line, n)) {
        const TParseOutcome outcome = list.Parse(line);
        if (outcome.Kind == TParseOutcome::Record)
            tell(warnings.Next(list, n, line, outcome.Rec.Mac));
        if (outcome.Kind == TParseOutcome::Comment) {
            EXPECT_EQ(SpreadsheetHints(line, outcome.Kind), std::vector<std::string>{}) << line;
        }
        if (outcome.Kind != TParseOutcome::Error)
            continue;
        told += LineParseError(n, outcome.Detail) + "\n";
        if (list.CellRefused()) {
            if (!list.RowHint().empty())
                told += list.RowHint() + "\n";
        } else {
            for (const std::string& hint : SpreadsheetHints(line, outcome.Kind))
                told += hint + "\n";
        }
    }
    tell(warnings.End(list));
    return told;
}

std::string Told(const std::string& text) {
    std::istringstream in(text);
    TMacListReader list;
    OpenMacList(list, in, "the list");
    return Told(list);
}

// A line a spreadsheet damaged: the run log's line as it stands (or the warning), then one hint
// per damage, each naming what happened and what to do in the spreadsheet.
struct THintCase {
    const char* Name;
    std::string Line;
    std::string LogLine;            // the run log's own line, LF line end
    std::vector<std::string> Hints; // a word each hint must hold, one per hint
};

void PrintTo(const THintCase& c, std::ostream* out) {
    *out << c.Name;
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
     {"columns 6 and 7"}},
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
     {"values of columns 3 and 5"}},
    {"QuoteNeverClosed", "0004F2A1B2C1,\"Berg,201,201,pw\n", "", {}},
    // Rows padded to the nine fields of other rows: the log's message is bare, so the line shows.
    {"PaddedToNineFields",
     "0004F2A1B2C2,Ben Ode,2102,2102,x9Lp!2aa,Ben Ode,2202,2202,k3Vv$8qq\n"
     "0004F2A1B2C1,Anna Berg,2101,2101,qT7#wz91,,,,\r\n",
     "Line parse error on line:2 >>> \n",
     {"ends in empty fields"}},
    // An "E" in a MAC read as an exponent: 805E00000009 and 123456E00006 as numbers, 12 digits
    // still, which the run takes; a MAC of digits only given twice; MACs collapsed to 0.
    {"ExponentKeptTwelveDigits",
     "805000000000,Anna Berg,2101,2101,qT7#wz91\n",
     "Warning on line:1 >>> the MAC address 805000000000 ends in 9 zeros: a spreadsheet may have "
     "read an \"E\" in it as an exponent, and this may not be the phone's MAC\n",
     {"check this MAC against the phone's label"}},
    {"ExponentEndingInSixZeros",
     "123456000000,Anna Berg,2101,2101,qT7#wz91\n",
     "Warning on line:1 >>> the MAC address 123456000000 ends in 6 zeros: a spreadsheet may have "
     "read an \"E\" in it as an exponent, and this may not be the phone's MAC\n",
     {"exponent"}},
    {"NumberLikeMacTwice",
     "123456700000,Anna Berg,2101,2101,qT7#wz91\n123456700000,Ben Ode,2102,2102,x9Lp!2aa\n",
     "Warning on line:2 >>> the MAC address 123456700000 stands on line:1 too: a spreadsheet may "
     "have read an \"E\" in a MAC as an exponent, and this may not be the phone's MAC\n",
     {"check this MAC against the phone's label"}},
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
    {"EmptyPassword", "0004F2A1B2C1,a,b,c,\n", "Line parse error on line:1 >>> \n", {}},
    {"NumberLikeMacWithFewZeros", "000413100000,Anna Berg,2101,2101,qT7#wz91\n", "", {}},
    // A value a CSV writer put in quotes for a blank (Gnumeric) or a quote (every writer) holds
    // no comma: the run takes it with its quotes, so it is a warning.
    {"QuotedValueWithABlank",
     "0004F2A1B2C1,\"Vertrieb Nord\",201,201,pw\n",
     "Warning on line:1 >>> the value of column 2 is in quotes, as a spreadsheet writes a value "
     "that holds a blank or a quote, and the run takes the quotes as part of the value\n",
     {"no quoting"}},
    {"QuotedValuesWithQuotes",
     "0004F2A1B2C1,\"\",201,201,pw,\"a\"\"b\",\"\tc\",2,\"x\"\"y\"\"z\"\r\n",
     "Warning on line:1 >>> the values of columns 2, 6, 7 and 9 are in quotes, as a spreadsheet "
     "writes values that hold a blank or a quote, and the run takes the quotes as part of each "
     "value\n",
     {"quoting Never"}},
    // Text in another character set than UTF-8 (Windows-1252, as Calc writes a CSV by default).
    {"NotUtf8",
     "0004F2A1B2C1,Gesch\xe4"
     "ftsf\xfchrung,201,201,M\xfc,x\xed\xa0\x80,a,b,\xc0\xaf\n",
     "Warning on line:1 >>> the values of columns 2, 5, 6 and 9 are not UTF-8 text, and the "
     "phone gets the bytes as they stand, which may not be the letters the spreadsheet showed\n",
     {"CSV UTF-8"}},
    {"Utf8",
     "0004F2A1B2C1,Gesch\xc3\xa4"
     "ftsf\xc3\xbchrung \xe2\x82\xac \xf0\x9f\x93\x9e,201,201,pw\n",
     "",
     {}},
    // A Ctrl-Z ends the list, but lines after it are named, with the line it stands on.
    {"TextAfterCtrlZ",
     "0004F2A1B2C1,a,b,c,d\n0004F2A1B2C2,a,b,c,d\x1a\r\n0004F2A1B2C3,a,b,c,d\r\n",
     "Warning on line:2 >>> a Ctrl-Z byte ends the list here, as in the text files of old, and "
     "the text after it is not read\n",
     {"joined from parts"}},
    {"CtrlZAtTheEnd", "0004F2A1B2C1,a,b,c,d\r\n\x1a", "", {}},
    // A MAC with an "E" among its 12 digits lost none: no exponent hint for it.
    {"ValidMacWithAnEPaddedToNineFields",
     "805E00000009,Anna Berg,2101,2101,qT7#wz91,,,,\n",
     "Line parse error on line:1 >>> \n",
     {"ends in empty fields"}},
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

class SpreadsheetHints : public testing::TestWithParam<THintCase> {};

TEST_P(SpreadsheetHints, FollowTheRunLogsLine) {
    const THintCase& c = GetParam();
    const std::string told = Told(c.Line);
    ASSERT_TRUE(told.starts_with(c.LogLine)) << told;
    std::string rest = told.substr(c.LogLine.size());
    for (const std::string& word : c.Hints) {
        const std::size_t end = rest.find('\n');
        ASSERT_NE(end, std::string::npos) << told;
        const std::string hint = rest.substr(0, end);
        EXPECT_TRUE(hint.starts_with("Hint: ")) << hint;
        EXPECT_NE(hint.find(word), std::string::npos) << hint;
        EXPECT_NE(hint.find("spreadsheet"), std::string::npos) << hint;
        rest = rest.substr(end + 1);
    }
    EXPECT_EQ(rest, "");
}

INSTANTIATE_TEST_SUITE_P(Damage, SpreadsheetHints, testing::ValuesIn(HintCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A list saved as UTF-16 is refused whole, as the run refuses it; its hint names the formats to
// save it in.
TEST(ListHints, Utf16ListIsRefused) {
    for (const std::string& text : {testsupport::Utf16Le("0004F2A1B2C1,a,b,c,d\r\n"),
                                    testsupport::Utf16Be("0004F2A1B2C1,a,b,c,d\r\n")}) {
        std::istringstream in(text);
        TMacListReader list;
        testsupport::ExpectRaise<EListIsUtf16>(
            [&] { OpenMacList(list, in, "the list"); },
            "MAC list file is UTF-16 text, please save it as ANSI or UTF-8 !!!");
    }
    EXPECT_NE(std::string(Utf16ListHint).find("CSV"), std::string::npos);
}

// Lists as the spreadsheet tools write them: every value that may not be what the spreadsheet
// showed is a warning, every cell a phone's file cannot hold an error naming the cell, and each
// gets its hint. "Hint: ...WORD" stands for a hint that holds WORD.
TEST(ListHints, ListsTheSpreadsheetToolsWrote) {
    const struct {
        const char* File;
        std::vector<std::string> Lines;
    } cases[] = {
        {"gnumeric-quoting.csv",
         {"Warning on line:1 >>> the value of column 2 is in quotes, as a spreadsheet writes a "
          "value that holds a blank or a quote, and the run takes the quotes as part of the value",
          "Hint: ...quoting-mode=never",
          "Warning on line:2 >>> the value of column 5 is in quotes, as a spreadsheet writes a "
          "value that holds a blank or a quote, and the run takes the quotes as part of the value",
          "Hint: ...each quote inside it doubled"}},
        {"calc-windows-1252.csv",
         {"Warning on line:1 >>> the value of column 2 is not UTF-8 text, and the phone gets the "
          "bytes as they stand, which may not be the letters the spreadsheet showed",
          "Hint: ...Windows-1252"}},
        {"pandas-index.xlsx",
         {"Line parse error on line:1 >>> ,MAC,Display name,User name,Register name,Password",
          "Line parse error on line:2 >>> sheet Sheet1, cell A2 holds the number 0, not a MAC: "
          "format column A "
          "as Text and type the MAC again",
          "Hint: ...column A holds the row numbers 0, 1, 2, ... and column B the MACs, as pandas",
          "Line parse error on line:3 >>> sheet Sheet1, cell A3 holds the number 1, not a MAC: "
          "format column A "
          "as Text and type the MAC again",
          "Hint: ...index=False",
          "Line parse error on line:4 >>> sheet Sheet1, cell A4 holds the number 2, not a MAC: "
          "format column A "
          "as Text and type the MAC again",
          "Hint: ...delete column A"}},
        {"xlsxwriter-cells.xlsx",
         {"Warning on line:1 >>> the run drops the blanks, in sheet Phones, at the start of cell "
          "B1 "
          "and at the end of cell E1, the row's last value, and the phone gets the values without "
          "them",
          "Hint: ...take those blanks out of the cells",
          "Line parse error on line:2 >>> sheet Phones, cell E2 holds the control character "
          "U+001A, which a "
          "phone's file cannot hold: remove it from the cell",
          "Line parse error on line:3 >>> sheet Phones, cell D3 holds the control character "
          "U+0000, which a "
          "phone's file cannot hold: remove it from the cell"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TMacListReader list;
        OpenMacList(list, std::string(CADRELO_TEST_LISTS "/") + c.File);
        const std::string told = Told(list);
        std::vector<std::string> lines;
        for (std::size_t from = 0, end; (end = told.find('\n', from)) != std::string::npos;
             from = end + 1)
            lines.push_back(told.substr(from, end - from));
        ASSERT_EQ(lines.size(), c.Lines.size()) << told;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (c.Lines[i].starts_with("Hint: ..."))
                EXPECT_TRUE(lines[i].starts_with("Hint: ") &&
                            lines[i].find(c.Lines[i].substr(9)) != std::string::npos)
                    << lines[i];
            else
                EXPECT_EQ(lines[i], c.Lines[i]);
    }
}

} // namespace

} // namespace cadrelo
