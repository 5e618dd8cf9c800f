#pragma once

// The lines a spreadsheet damages and the lists the spreadsheet tools wrote (tests/cli/lists,
// made by make-lists.sh there), written once for the two levels that say them: the generator's
// test holds what the list's reader, ParseMacLine and the hints tell of each, check's test the
// same in check's words, with the duplicates, the counts and the exit status. Header-only.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace cadrelo::testsupport {

using namespace std::string_literals;

// A line a spreadsheet damaged: the run log's line as it stands (or the warning), then one hint
// per damage, each naming what happened and what to do in the spreadsheet; then what check says
// beside them.
struct THintCase {
    const char* Name;
    std::string Line;
    std::string LogLine;            // the run log's own line, LF line end
    std::vector<std::string> Hints; // a word each hint must hold, one per hint
    std::string Summary = "0 records, 0 comments, 1 error\n"; // check's counts
    int Status = 1;                                           // check's exit status
    std::string After = {};     // what check shows after the hints: the line, when the log's
                                // words tell nothing of it
    std::string Duplicate = {}; // check's line for a MAC given again, before the log's line
};

inline std::ostream& operator<<(std::ostream& os, const THintCase& c) {
    return os << c.Name;
}

// Whether `told` is `head`, then a hint for each of the case's words, each naming the
// spreadsheet, then `tail`.
inline void ExpectHints(const std::string& told, const std::string& head, const THintCase& c,
                        const std::string& tail) {
    ASSERT_TRUE(told.starts_with(head)) << told;
    std::string rest = told.substr(head.size());
    for (const std::string& word : c.Hints) {
        const std::size_t end = rest.find('\n');
        ASSERT_NE(end, std::string::npos) << told;
        const std::string hint = rest.substr(0, end);
        EXPECT_TRUE(hint.starts_with("Hint: ")) << hint;
        EXPECT_NE(hint.find(word), std::string::npos) << hint;
        EXPECT_NE(hint.find("spreadsheet"), std::string::npos) << hint;
        rest = rest.substr(end + 1);
    }
    EXPECT_EQ(rest, tail);
}

inline const THintCase HintCases[] = {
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
     "Warning on line:2 >>> the MAC address 123456700000 stands on line:1 too: a spreadsheet may "
     "have read an \"E\" in a MAC as an exponent, and this may not be the phone's MAC\n",
     {"check this MAC against the phone's label"},
     "2 records, 0 comments, 1 error, 1 warning\n",
     1,
     "",
     "Duplicate MAC address 123456700000 on line:2, first on line:1\n"},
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

// A list as a spreadsheet tool wrote it: every value that may not be what the spreadsheet showed
// is a warning, every cell a phone's file cannot hold an error naming the cell, and each gets its
// hint. The lines the run's words and the hints tell, a hint written "Hint: ...WORD" for one that
// holds WORD; then check's counts and exit status.
struct TToolListCase {
    const char* File;
    std::vector<std::string> Lines;
    std::string Summary; // check's counts, after the lines
    int Status;          // check's exit status
};

inline const TToolListCase ToolListCases[] = {
    {"gnumeric-quoting.csv",
     {"Warning on line:1 >>> the value of column 2 is in quotes, as a spreadsheet writes a "
      "value that holds a blank or a quote, and the run takes the quotes as part of the value",
      "Hint: ...quoting-mode=never",
      "Warning on line:2 >>> the value of column 5 is in quotes, as a spreadsheet writes a "
      "value that holds a blank or a quote, and the run takes the quotes as part of the value",
      "Hint: ...each quote inside it doubled"},
     "3 records, 0 comments, 0 errors, 2 warnings",
     0},
    {"calc-windows-1252.csv",
     {"Warning on line:1 >>> the value of column 2 is not UTF-8 text, and the phone gets the "
      "bytes as they stand, which may not be the letters the spreadsheet showed",
      "Hint: ...Windows-1252"},
     "2 records, 0 comments, 0 errors, 1 warning",
     0},
    {"pandas-index.xlsx",
     {"Line parse error on line:1 >>> ,MAC,Display name,User name,Register name,Password",
      "Line parse error on line:2 >>> sheet Sheet1, cell A2 holds the number 0, not a MAC: "
      "format column A as Text and type the MAC again",
      "Hint: ...column A holds the row numbers 0, 1, 2, ... and column B the MACs, as pandas",
      "Line parse error on line:3 >>> sheet Sheet1, cell A3 holds the number 1, not a MAC: "
      "format column A as Text and type the MAC again",
      "Hint: ...index=False",
      "Line parse error on line:4 >>> sheet Sheet1, cell A4 holds the number 2, not a MAC: "
      "format column A as Text and type the MAC again",
      "Hint: ...delete column A"},
     "0 records, 0 comments, 4 errors",
     1},
    {"xlsxwriter-cells.xlsx",
     {"Warning on line:1 >>> the run drops the blanks, in sheet Phones, at the start of cell B1 "
      "and at the end of cell E1, the row's last value, and the phone gets the values without "
      "them",
      "Hint: ...take those blanks out of the cells",
      "Line parse error on line:2 >>> sheet Phones, cell E2 holds the control character "
      "U+001A, which a phone's file cannot hold: remove it from the cell",
      "Line parse error on line:3 >>> sheet Phones, cell D3 holds the control character "
      "U+0000, which a phone's file cannot hold: remove it from the cell"},
     "2 records, 0 comments, 2 errors, 1 warning",
     1},
};

// Whether the lines of `told` are `expected`'s, a hint written "Hint: ...WORD" matching one that
// holds WORD.
inline void ExpectToolListLines(const std::string& told, const std::vector<std::string>& expected) {
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = told.find('\n', from)) != std::string::npos;
         from = end + 1)
        lines.push_back(told.substr(from, end - from));
    ASSERT_EQ(lines.size(), expected.size()) << told;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (expected[i].starts_with("Hint: ..."))
            EXPECT_TRUE(lines[i].starts_with("Hint: ") &&
                        lines[i].find(expected[i].substr(9)) != std::string::npos)
                << lines[i];
        else
            EXPECT_EQ(lines[i], expected[i]);
}

} // namespace cadrelo::testsupport
