/*
 * Checks the steps by which a headed list becomes phone records, for lines of text and for a
 * workbook's cells. A line is first sorted into header, plain record or something to skip; a
 * header row then becomes columns, and those columns decide what each later row means. Splitting a
 * line into fields and judging a standard file's name are also checked by themselves. The tests
 * are mostly tables of cases, each run as a test of its own, and rows are parsed against a header
 * that is itself read from text. Refusals are compared word for word, so a changed message needs
 * its expected text changed here as well.
 */
#include "generator/HeadedList.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace cadrelo {

using namespace std::string_literals;

namespace {

using TCells = std::vector<std::string>;

// Lines met before a header, as read, and what they say.
struct TLookCase {
    const char* Name;
    std::string Line;
    THeaderLook Look;
};

// GoogleTest prints a failing case's parameter through this operator; a struct without one is
// printed as raw bytes. The other case types below have theirs for the same reason.
std::ostream& operator<<(std::ostream& os, const TLookCase& c) {
    return os << c.Name;
}

// The first field alone makes a header: an unclosed quote in the second title still gives Header,
// while one in the first gives Plain. The field must be MAC as a whole, so "MACS" and "MAC list of
// site A" are Plain, and so is "MAC;Display name 1", which has no comma and is therefore one
// field. To be skipped for emptiness, on the other hand, a line must have nothing in any of its
// fields.
const TLookCase LookCases[] = {
    {"Titles", "MAC,Display name 1,Password 1\n", THeaderLook::Header},
    {"CaseAndBlanks", "  mAc \t,x\n", THeaderLook::Header},
    {"Quoted", "\"MAC\",\"Display name 1\"\n", THeaderLook::Header},
    {"QuotedWithBlanks", " \" Mac \" ,x", THeaderLook::Header},
    {"MacAlone", "MAC", THeaderLook::Header},
    // Its fault is said when the header is read.
    {"FaultyLaterTitle", "MAC,\"Display name 1\n", THeaderLook::Header},
    {"Comment", "# Phones of site A,,,,\n", THeaderLook::Skip},
    {"QuotedComment", "\"# Phones, site A\",,,\n", THeaderLook::Skip},
    {"DollarComment", "  $ note\n", THeaderLook::Skip},
    {"EmptyLine", "\n", THeaderLook::Skip},
    {"BlankLine", " \t \n", THeaderLook::Skip},
    {"PaddedEmptyRow", ",,,,,,,,\n", THeaderLook::Skip},
    {"QuotedEmptyCells", "\"\", ,\"\"\n", THeaderLook::Skip},
    {"PlainRecord", "0004F2A1B2C1,Anna,2101,2101,pw\n", THeaderLook::Plain},
    {"LongerFirstTitle", "MACS,Display name 1\n", THeaderLook::Plain},
    {"MacInAText", "MAC list of site A\n", THeaderLook::Plain},
    {"UnclosedFirstField", "\"MAC,x\n", THeaderLook::Plain},
    {"SemicolonSeparated", "MAC;Display name 1\n", THeaderLook::Plain},
};

class HeadedListLookForHeader : public testing::TestWithParam<TLookCase> {};

TEST_P(HeadedListLookForHeader, SaysWhatTheLineIs) {
    EXPECT_EQ(LookForHeader(GetParam().Line), GetParam().Look);
}

// The lambda makes each case's Name part of its test's name, so within a table the names must
// differ and hold only letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Lines, HeadedListLookForHeader, testing::ValuesIn(LookCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// This is a plain TEST beside a TEST_P suite of the same name. The two don't clash, because the
// instantiated suite is registered with its prefix, as Lines/HeadedListLookForHeader.
TEST(HeadedListLookForHeader, ReadsAWorkbookRowsCells) {
    EXPECT_EQ(LookForHeader(TCells{" mac ", "Password 1"}), THeaderLook::Header);
    EXPECT_EQ(LookForHeader(TCells{" # notes", "x"}), THeaderLook::Skip);
    EXPECT_EQ(LookForHeader(TCells{"", "", ""}), THeaderLook::Skip);
    EXPECT_EQ(LookForHeader(TCells{}), THeaderLook::Skip);
    EXPECT_EQ(LookForHeader(TCells{"0004F2A1B2C1", "Anna"}), THeaderLook::Plain);
    // The row isn't empty, so it isn't skipped, and MAC doesn't stand in its first cell, so it is
    // no header either. ReadListHeader is less strict: it takes the MAC column at any place.
    EXPECT_EQ(LookForHeader(TCells{"", "MAC"}), THeaderLook::Plain);
}

// Header rows and the columns they give, or the detail of their refusal.
struct THeaderCase {
    const char* Name;
    std::string Line;
    std::vector<std::pair<THeadedField, std::string>> Columns = {}; // when read
    // An empty Detail is what marks a case as one that must be read, so a refused case can't leave
    // it out.
    std::string Detail = {};                                        // when refused
};

std::ostream& operator<<(std::ostream& os, const THeaderCase& c) {
    return os << c.Name;
}

using F = THeadedField;

// The text starts with a blank because the cases put it straight after the column's number or
// letter. It has to stand above the table that uses it: objects at namespace scope are initialised
// in the order of their definitions in a file, and a table built earlier would read a string not
// yet constructed. The same holds for the other shared texts and their tables.
const std::string NotAKey = " is neither a column of the list nor a setting's key: a key has "
                            "letters, digits, \"_\", \".\" and \"-\", and starts with a letter";
const std::string RunSets = " is a key the run sets itself for a phone with line 2, not a setting";

// Known titles are matched without regard to case, and a repeated title is quoted as its later
// column writes it: " password 1" in column 4 repeats column 2 and is reported as "password 1".
// Empty titles may repeat. The mixed row shows this: its line has seven commas outside quotes,
// hence eight columns, and the last three, one quoted and two bare, are all Unused.
const THeaderCase HeaderCases[] = {
    {"NineFields",
     "MAC,Display name 1,User name 1,Register name 1,Password 1,Display name 2,User name 2,"
     "Register name 2,Password 2\n",
     {{F::Mac, "MAC"},
      {F::DisplayName1, "Display name 1"},
      {F::UserName1, "User name 1"},
      {F::RegisterName1, "Register name 1"},
      {F::Password1, "Password 1"},
      {F::DisplayName2, "Display name 2"},
      {F::UserName2, "User name 2"},
      {F::RegisterName2, "Register name 2"},
      {F::Password2, "Password 2"}}},
    // Titles keep their letters as written, settings' keys too; empty titles are unused columns.
    {"AnyOrderCaseBlanksSettings",
     " \"PASSWORD 2\" ,mac,standard FILE, Language ,Time.Zone-1_x,\"\",,\n",
     {{F::Password2, "PASSWORD 2"},
      {F::Mac, "mac"},
      {F::StandardFile, "standard FILE"},
      {F::Setting, "Language"},
      {F::Setting, "Time.Zone-1_x"},
      {F::Unused, ""},
      {F::Unused, ""},
      {F::Unused, ""}}},
    {"BlankInKey", "MAC,Lang uage\n", {}, " >>> the title \"Lang uage\" of column 2" + NotAKey},
    {"KeyStartsWithDigit", "MAC,1stKey\n", {}, " >>> the title \"1stKey\" of column 2" + NotAKey},
    {"KeyWithSlash", "MAC,Net/Port\n", {}, " >>> the title \"Net/Port\" of column 2" + NotAKey},
    {"KeyNotAscii",
     "MAC,Langue\xC3\xA9\n",
     {},
     " >>> the title \"Langue\xC3\xA9\" of column 2" + NotAKey},
    {"AccountKey",
     "MAC,ph1Realm1UserName\n",
     {},
     " >>> the title \"ph1Realm1UserName\" of column 2 is a key of the account lines, which the "
     "column \"User name 1\" gives"},
    {"AccountKeyOfLine2InCapitals",
     "MAC,Password 1,PH2REALM1REGISTERPASS\n",
     {},
     " >>> the title \"PH2REALM1REGISTERPASS\" of column 3 is a key of the account lines, which "
     "the column \"Password 2\" gives"},
    {"Line1Active",
     "MAC,ph1Realm1Active\n",
     {},
     " >>> the title \"ph1Realm1Active\" of column 2 is the key of the standard file's lines "
     "that the account lines follow, not a setting"},
    {"Line2Active",
     "MAC,ph2Realm1Active\n",
     {},
     " >>> the title \"ph2Realm1Active\" of column 2" + RunSets},
    // A known title written another way would otherwise be a setting that the phones never read.
    {"KnownTitleSqueezed",
     "MAC,Password1\n",
     {},
     " >>> the title \"Password1\" of column 2 reads as the column \"Password 1\" written another "
     "way: write it \"Password 1\""},
    {"KnownTitleAsKey",
     "MAC,standard_file\n",
     {},
     " >>> the title \"standard_file\" of column 2 reads as the column \"Standard file\" written "
     "another way: write it \"Standard file\""},
    {"KnownTitleTwice",
     "MAC,Password 1,User name 1, password 1\n",
     {},
     " >>> the title \"password 1\" stands in columns 2 and 4: give each title once"},
    {"KeyTwiceInAnotherCase",
     "MAC,Language,LANGUAGE\n",
     {},
     " >>> the title \"LANGUAGE\" stands in columns 2 and 3: give each title once"},
    {"NoMac",
     "Display name 1,Password 1\n",
     {},
     " >>> the header row has no \"MAC\" column: give the MACs' column the title \"MAC\""},
    {"UnclosedQuote",
     "MAC,\"Language\n",
     {},
     " >>> column 2 opens a quote that the line does not close: a value cannot hold a line "
     "break, so keep the value on one line, or close its quote"},
    {"NotUtf8",
     "MAC,Langu\xE9\n",
     {},
     " >>> the line is not UTF-8 text: a list with a header row is read as UTF-8, so save it "
     "with the character set UTF-8"},
};

class HeadedListReadHeader : public testing::TestWithParam<THeaderCase> {};

TEST_P(HeadedListReadHeader, GivesTheColumnsOrTheFault) {
    const THeaderCase& c = GetParam();
    TListHeader header;
    std::string detail;
    const bool read = ReadListHeader(c.Line, header, detail);
    // Whether the row is read must agree with the case before anything else is compared. The
    // detail is streamed so that an unexpected refusal says its reason in the test's output.
    ASSERT_EQ(read, c.Detail.empty()) << detail;
    EXPECT_EQ(detail, c.Detail);
    // For a refused row only the detail is checked; what the header then holds is left open.
    if (!read)
        return;
    // This must be an ASSERT: the loop below indexes the header's columns by the expected count
    // and would run past their end if fewer were read.
    ASSERT_EQ(header.Columns.size(), c.Columns.size());
    for (std::size_t i = 0; i < c.Columns.size(); ++i) {
        EXPECT_EQ(header.Columns[i].Field, c.Columns[i].first) << "column " << i + 1;
        EXPECT_EQ(header.Columns[i].Title, c.Columns[i].second) << "column " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HeadedListReadHeader, testing::ValuesIn(HeaderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HeadedListReadHeader, NamesAWorkbooksColumnsByLetters) {
    TListHeader header;
    std::string detail;
    // Given cells instead of a line, the reader names columns as a spreadsheet does, so the third
    // is C and not 3.
    EXPECT_FALSE(ReadListHeader(TCells{"MAC", "Password 1", "x y"}, header, detail));
    EXPECT_EQ(detail, " >>> the title \"x y\" of column C" + NotAKey);
    // The same header and detail are passed again after a refusal. The exact comparison that
    // follows shows that the new detail replaces the old one and isn't added to it.
    EXPECT_FALSE(ReadListHeader(TCells{"MAC", "Password 1", "mac"}, header, detail));
    EXPECT_EQ(detail, " >>> the title \"mac\" stands in columns A and C: give each title once");
}

// Lines of a headed list split into fields, or the detail of their refusal.
struct TSplitCase {
    const char* Name;
    std::string Line;
    TCells Cells = {};
    std::string Detail = {};
};

std::ostream& operator<<(std::ostream& os, const TSplitCase& c) {
    return os << c.Name;
}

// It follows either a bare column number, as in the split cases, or a number with the title in
// brackets, as in the row cases.
const std::string Unclosed = " opens a quote that the line does not close: a value cannot hold a "
                             "line break, so keep the value on one line, or close its quote";

// Quotes are the part to trace with care. In """" the first quote opens, the next two give one
// quote, and the last closes, so the value is a single quote. In "a"" the last two quotes are
// again one quote of the value, which leaves nothing to close it, and the line is refused. An
// empty line gives one empty field, not none, and "a,," gives three.
const TSplitCase SplitCases[] = {
    {"Plain", "a,b,c\n", {"a", "b", "c"}},
    {"EmptyLine", "\n", {""}},
    {"TrailingEmptyFields", "a,,\n", {"a", "", ""}},
    {"UnquotedTrimmed", " a b\t, \tc \n", {"a b", "c"}},
    {"QuotedKeptExactly", "\" a, b \",\"\"", {" a, b ", ""}},
    {"DoubledQuotes", "\"say \"\"hi\"\"\",\"\"\"\"", {"say \"hi\"", "\""}},
    {"BlanksAroundQuotes", "  \"q\"\t ,z", {"q", "z"}},
    {"CommaAndQuoteAtEnd", "x,\"a,\"", {"x", "a,"}},
    {"UnclosedQuote", "a,\"b, c\n", {}, " >>> column 2" + Unclosed},
    {"UnclosedAfterDoubled", "\"a\"\"\n", {}, " >>> column 1" + Unclosed},
    {"TextAfterClosingQuote",
     "\"a\"b,c",
     {},
     " >>> column 1 has text after its closing quote: in a quoted value, write each quote twice "
     "(\"\")"},
    {"QuoteInUnquotedValue",
     "a,5\" screen",
     {},
     " >>> column 2 holds a quote in a value that does not start with one: put the value in "
     "quotes and write each quote in it twice (\"\")"},
};

class HeadedListSplitCsvLine : public testing::TestWithParam<TSplitCase> {};

TEST_P(HeadedListSplitCsvLine, GivesTheFieldsOrTheFault) {
    const TSplitCase& c = GetParam();
    TCells cells;
    std::string detail;
    // With nullptr as the second argument the faults name a column by its number alone. Parsed
    // against a header, the same unclosed quote is reported with the title too, as column 2
    // ("Display name 1").
    const bool split = SplitCsvLine(c.Line, nullptr, cells, detail);
    ASSERT_EQ(split, c.Detail.empty()) << detail;
    EXPECT_EQ(detail, c.Detail);
    // The fields are compared only after a successful split; a refused line makes no promise about
    // what the vector holds.
    if (split) {
        EXPECT_EQ(cells, c.Cells);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, HeadedListSplitCsvLine, testing::ValuesIn(SplitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// EXPECT is used since GoogleTest's ASSERT macros return without a value and so can't stand in a
// function that returns one. If the header is refused, the failure is recorded and the calling
// test goes on with whatever the header then holds.
TListHeader Header(const std::string& line) {
    TListHeader header;
    std::string detail;
    EXPECT_TRUE(ReadListHeader(line, header, detail)) << detail;
    return header;
}

const std::string AllColumns =
    "MAC,Display name 1,User name 1,Register name 1,Password 1,Display name 2,User name 2,"
    "Register name 2,Password 2,Standard file,Language,Time.Zone\n";

// The four values are all strings and are placed by position, so two of them swapped would still
// compile and only show as a failing comparison.
TLineCredentials Creds(std::string display, std::string user, std::string reg, std::string pass) {
    return {std::move(display), std::move(user), std::move(reg), std::move(pass)};
}

// Rows of a list with every column, as read, and what they give.
struct TRowCase {
    const char* Name;
    std::string Line;
    TParseOutcome::TKind Kind;
    std::string Detail = {};                    // when Error
    std::string Mac = {};                       // when Record
    TLineCredentials Line1 = {};                // when Record
    std::optional<TLineCredentials> Line2 = {}; // when Record with line 2
    // Plain pairs of strings can be compared and printed as they are; the test copies the record's
    // settings into the same form.
    std::vector<std::pair<std::string, std::string>> Settings = {};
    std::string StandardFile = {};
};

std::ostream& operator<<(std::ostream& os, const TRowCase& c) {
    return os << c.Name;
}

// Detail stays empty here, and the test compares it for every kind of outcome, so a skipped line
// must also come without a message.
TRowCase Comment(const char* name, std::string line) {
    return {name, std::move(line), TParseOutcome::Comment};
}

TRowCase Error(const char* name, std::string line, std::string detail) {
    return {name, std::move(line), TParseOutcome::Error, std::move(detail)};
}

TRowCase Record(const char* name, std::string line, std::string mac, TLineCredentials line1,
                std::optional<TLineCredentials> line2 = std::nullopt,
                std::vector<std::pair<std::string, std::string>> settings = {},
                std::string standardFile = {}) {
    // The values follow the order of TRowCase's members. The bare braces in fourth place are
    // Detail, which a good record must leave empty.
    return {name,
            std::move(line),
            TParseOutcome::Record,
            {},
            std::move(mac),
            std::move(line1),
            std::move(line2),
            std::move(settings),
            std::move(standardFile)};
}

// It begins with the quote that closes the refused value, so a case writes the opening quote and
// the value, then appends this.
const std::string NotMac = "\", which is not a MAC address: 12 hexadecimal digits, with \":\", "
                           "\"-\" or \".\" between them or nothing";
const std::string NotUtf8 = " >>> the line is not UTF-8 text: a list with a header row is read "
                            "as UTF-8, so save it with the character set UTF-8";
const std::string NoPath = ": name a file in the folder of the standard file, by its name alone";
// What to do about the value is appended by each case: "remove it" for a tab or another control
// character, "keep the value on one line" for a line break.
const std::string CannotHold = ", which a value of this list cannot hold: ";

// The long rows count from column 5, where "d" stands: 100000 commas after it put "x" in column
// 100005, and in the last one "x" is in column 13, so 50000 more put the open quote in column
// 50013. The case with a NUL needs the s suffix, without which the string would end at the NUL and
// never hold the control character. UTF-8 is checked before comments are recognised, so even a
// comment with a stray byte is refused, while an unpaired quote in a comment is accepted.
const TRowCase RowCases[] = {
    // A spreadsheet pads a five-field row to the width of the list.
    Record("PaddedFiveFields", "0004F2A1B2C1,Anna Berg,2101,2101,qT7#wz91,,,,,,,\n", "0004F2A1B2C1",
           Creds("Anna Berg", "2101", "2101", "qT7#wz91")),
    Record("ShortRow", "0004F2A1B2C1,Anna,2101,2101,pw", "0004F2A1B2C1",
           Creds("Anna", "2101", "2101", "pw")),
    Record("LineTwoSettingsAndStandardFile",
           "0004f2a1b2c4,Dmitri,2104,2104,,Sales,2900,2900,Hs8*,desk.cfg,de,Europe/Berlin\n",
           "0004f2a1b2c4", Creds("Dmitri", "2104", "2104", ""),
           Creds("Sales", "2900", "2900", "Hs8*"),
           {{"Language", "de"}, {"Time.Zone", "Europe/Berlin"}}, "desk.cfg"),
    // Line 2 is there when any of its cells holds something.
    Record("LineTwoByItsUserNameAlone", "0004F2A1B2C1,,,,,,2900,,pw2", "0004F2A1B2C1",
           Creds("", "", "", ""), Creds("", "2900", "", "pw2")),
    // Settings come in the order of their columns; an empty one is left out.
    Record("OneSettingEmpty", "0004F2A1B2C1,a,b,c,pw,,,,,,,UTC", "0004F2A1B2C1",
           Creds("a", "b", "c", "pw"), std::nullopt, {{"Time.Zone", "UTC"}}),
    Record("QuotedValuesKeptExactly",
           "\"0004F2A1B2C1\",\" Berg, Anna \",\"say \"\"hi\"\"\",\"\",\"p,w \"", "0004F2A1B2C1",
           Creds(" Berg, Anna ", "say \"hi\"", "", "p,w ")),
    Record("UnquotedValuesTrimmed", " 0004F2A1B2C1 , Anna Berg ,\t2101 ,2101, pw 1 ",
           "0004F2A1B2C1", Creds("Anna Berg", "2101", "2101", "pw 1")),
    Record("Utf8Values", "0004F2A1B2C1,Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC,b,c,\xF0\x9F\x94\x91",
           "0004F2A1B2C1",
           Creds("Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC", "b", "c", "\xF0\x9F\x94\x91")),
    Record("MacWithColons", "00:04:f2:A1:B2:C1,a,b,c,d", "0004f2A1B2C1", Creds("a", "b", "c", "d")),
    Record("MacWithDashes", "00-04-F2-A1-B2-C1,a,b,c,d", "0004F2A1B2C1", Creds("a", "b", "c", "d")),
    Record("MacWithDots", "0004.f2a1.b2c1,a,b,c,d", "0004f2a1b2c1", Creds("a", "b", "c", "d")),

    Comment("Hash", "# Site A,,,,,\n"),
    Comment("DollarAfterBlanks", "  $ note, \"unpaired\n"),
    Comment("QuotedComment", "\"# Phones, floor 2\",,,\n"),
    Comment("EmptyLine", "\n"),
    Comment("PaddedEmptyRow", ",,,,,,,,,,,\n"),
    Comment("QuotedEmptyCells", "\"\",\"\", \n"),

    Error("NotUtf8", "0004F2A1B2C1,Caf\xE9,b,c,d\n", NotUtf8),
    Error("OverlongUtf8", "0004F2A1B2C1,\xC0\xAF,b,c,d\n", NotUtf8),
    Error("SurrogateUtf8", "0004F2A1B2C1,\xED\xA0\x80,b,c,d\n", NotUtf8),
    Error("CutUtf8", "0004F2A1B2C1,a,b,c,d\xE6\x97\n", NotUtf8),
    Error("CommentNotUtf8", "# Caf\xE9\n", NotUtf8),
    Error("UnclosedQuote", "0004F2A1B2C1,\"Anna\n",
          " >>> column 2 (\"Display name 1\")" + Unclosed),
    Error("TabInValue", "0004F2A1B2C1,An\tna,b,c,d",
          " >>> column 2 (\"Display name 1\") holds a tab" + CannotHold + "remove it"),
    Error("ControlInQuotedValue", "0004F2A1B2C1,a,\"b\x01\",c,d",
          " >>> column 3 (\"User name 1\") holds the control character U+0001" + CannotHold +
              "remove it"),
    Error("NulInValue", "0004F2A1B2C1,a,b,c\0,d"s,
          " >>> column 4 (\"Register name 1\") holds the control character U+0000" + CannotHold +
              "remove it"),
    Error("DelInValue", "0004F2A1B2C1,a,b,c,d\x7F",
          " >>> column 5 (\"Password 1\") holds the control character U+007F" + CannotHold +
              "remove it"),
    Error("C1ControlInSetting", "0004F2A1B2C1,a,b,c,d,,,,,,x\xC2\x85y",
          " >>> column 11 (\"Language\") holds the control character U+0085" + CannotHold +
              "remove it"),
    Error("ValueWithoutTitle", "0004F2A1B2C1,a,b,c,d,,,,,,,,x",
          " >>> column 13 holds \"x\", but the header row gives the column no title: give it "
          "one, or empty the column"),
    // Past the header's columns, the first value is said, by its own column after many empty
    // ones; a fault in splitting the row comes first, wherever it stands.
    Error("ValueAfterManyEmptyCells",
          "0004F2A1B2C1,a,b,c,d" + std::string(100000, ',') + "x,,y" + std::string(7, ','),
          " >>> column 100005 holds \"x\", but the header row gives the column no title: give it "
          "one, or empty the column"),
    Error("ControlAfterManyEmptyCells", "0004F2A1B2C1,a,b,c,d" + std::string(70000, ',') + "\x01",
          " >>> column 70005 holds the control character U+0001" + CannotHold + "remove it"),
    Error("UnclosedQuoteAfterValueWithoutTitle",
          "0004F2A1B2C1,a,b,c,d,,,,,,,,x" + std::string(50000, ',') + "\"y",
          " >>> column 50013" + Unclosed),
    Error("EmptyMac", ",Anna,2101,2101,pw",
          " >>> column 1 (\"MAC\") is empty: every phone's row needs its MAC address"),
    Error("MacTooShort", "0004F2A1B2C,a,b,c,d",
          " >>> column 1 (\"MAC\") holds \"0004F2A1B2C" + NotMac),
    Error("MacTooLong", "0004F2A1B2C1D,a,b,c,d",
          " >>> column 1 (\"MAC\") holds \"0004F2A1B2C1D" + NotMac),
    Error("MacNotHex", "0004F2A1B2G1,a,b,c,d",
          " >>> column 1 (\"MAC\") holds \"0004F2A1B2G1" + NotMac),
    Error("MacBlanksInside", "00 04 F2 A1 B2 C1,a,b,c,d",
          " >>> column 1 (\"MAC\") holds \"00 04 F2 A1 B2 C1" + NotMac),
    Error("MacSeparatorAtEnd", "00:04:F2:A1:B2:C1:,a,b,c,d",
          " >>> column 1 (\"MAC\") holds \"00:04:F2:A1:B2:C1:" + NotMac),
    Error("MacSeparatorAtStart", ".0004F2A1B2C1,a,b,c,d",
          " >>> column 1 (\"MAC\") holds \".0004F2A1B2C1" + NotMac),
    Error("MacSeparatorsDoubled", "00::04F2A1B2C1,a,b,c,d",
          " >>> column 1 (\"MAC\") holds \"00::04F2A1B2C1" + NotMac),
    Error("NoPasswordWithoutLine2", "0004F2A1B2C1,Anna,2101,2101,,,,,,,de",
          " >>> column 5 (\"Password 1\") is empty: line 1 needs a password when line 2's "
          "columns are empty"),
    Error("NoPasswordOfLine2", "0004F2A1B2C1,Anna,2101,2101,pw,,2900,,",
          " >>> column 9 (\"Password 2\") is empty: line 2 needs a password when any of its four "
          "columns holds a value"),
    Error("StandardFileInAFolder", "0004F2A1B2C1,a,b,c,d,,,,,site/desk.cfg",
          " >>> column 10 (\"Standard file\") names \"site/desk.cfg\", which holds a folder "
          "separator" +
              NoPath),
    Error("StandardFileAbove", "0004F2A1B2C1,a,b,c,d,,,,,..",
          " >>> column 10 (\"Standard file\") names \"..\", which holds \"..\"" + NoPath),
};

class HeadedListParseLine : public testing::TestWithParam<TRowCase> {};

TEST_P(HeadedListParseLine, GivesTheOutcome) {
    const TRowCase& c = GetParam();
    const TParseOutcome outcome = ParseHeadedLine(Header(AllColumns), c.Line);
    // The kind is asserted first, and the detail printed, since a record wrongly refused would
    // otherwise fail on every field below without saying why.
    ASSERT_EQ(outcome.Kind, c.Kind) << outcome.Detail;
    EXPECT_EQ(outcome.Detail, c.Detail);
    if (c.Kind != TParseOutcome::Record)
        return;
    const TMacRecord& r = outcome.Rec;
    EXPECT_EQ(r.Mac, c.Mac);
    EXPECT_EQ(r.Line1.DisplayName, c.Line1.DisplayName);
    EXPECT_EQ(r.Line1.UserName, c.Line1.UserName);
    EXPECT_EQ(r.Line1.RegisterName, c.Line1.RegisterName);
    EXPECT_EQ(r.Line1.RegisterPass, c.Line1.RegisterPass);
    ASSERT_EQ(r.HasLine2, c.Line2.has_value());
    if (c.Line2) {
        EXPECT_EQ(r.Line2.DisplayName, c.Line2->DisplayName);
        EXPECT_EQ(r.Line2.UserName, c.Line2->UserName);
        EXPECT_EQ(r.Line2.RegisterName, c.Line2->RegisterName);
        EXPECT_EQ(r.Line2.RegisterPass, c.Line2->RegisterPass);
    }
    std::vector<std::pair<std::string, std::string>> settings;
    for (const TPhoneSetting& s : r.Settings)
        settings.emplace_back(s.Key, s.Value);
    // Comparing whole vectors checks the order as well as the values: settings must come in the
    // order of their columns.
    EXPECT_EQ(settings, c.Settings);
    EXPECT_EQ(r.StandardFile, c.StandardFile);
}

INSTANTIATE_TEST_SUITE_P(Rows, HeadedListParseLine, testing::ValuesIn(RowCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The columns are where the titles put them, and a missing password column is named.
TEST(HeadedListParseLine, FollowsTheTitlesOrder) {
    const TListHeader header = Header("Password 1,Language,MAC,User name 2\n");
    const TParseOutcome outcome = ParseHeadedLine(header, "pw,fr,0004F2A1B2C1\n");
    ASSERT_EQ(outcome.Kind, TParseOutcome::Record) << outcome.Detail;
    EXPECT_EQ(outcome.Rec.Mac, "0004F2A1B2C1");
    EXPECT_EQ(outcome.Rec.Line1.RegisterPass, "pw");
    ASSERT_EQ(outcome.Rec.Settings.size(), 1u);
    EXPECT_EQ(outcome.Rec.Settings[0].Key, "Language");
    EXPECT_EQ(outcome.Rec.Settings[0].Value, "fr");
    EXPECT_EQ(ParseHeadedLine(header, ",,0004F2A1B2C1,2900").Detail,
              " >>> line 2 needs a password when any of its four columns holds a value, and the "
              "list has no \"Password 2\" column");
    EXPECT_EQ(ParseHeadedLine(Header("MAC,Display name 1"), "0004F2A1B2C1,Anna").Detail,
              " >>> line 1 needs a password when line 2's columns are empty, and the list has no "
              "\"Password 1\" column");
}

// A workbook's cells are taken exactly, as quoted values, and its columns named by letters.
TEST(HeadedListMakeRecord, TakesAWorkbooksCellsExactly) {
    TListHeader header;
    std::string detail;
    ASSERT_TRUE(
        ReadListHeader(TCells{"MAC", "Display name 1", "Password 1", "Language"}, header, detail))
        << detail;
    // The last cell, under "Language", is empty, so the record gets no setting from it, just as
    // with an empty field of a text list.
    const TParseOutcome taken = MakeHeadedRecord(header, {"0004F2A1B2C1", " Anna, B ", "p\"w", ""});
    ASSERT_EQ(taken.Kind, TParseOutcome::Record) << taken.Detail;
    EXPECT_EQ(taken.Rec.Line1.DisplayName, " Anna, B ");
    EXPECT_EQ(taken.Rec.Line1.RegisterPass, "p\"w");
    EXPECT_TRUE(taken.Rec.Settings.empty());
    EXPECT_EQ(MakeHeadedRecord(header, {"0004F2A1B2C1", "Anna\nBerg", "pw"}).Detail,
              " >>> column B (\"Display name 1\") holds a line break" + CannotHold +
                  "keep the value on one line");
    // The refusal names the cell's column, whereas bad UTF-8 in a text list is reported for the
    // line as a whole.
    EXPECT_EQ(MakeHeadedRecord(header, {"0004F2A1B2C1", "a", "pw", "x\xFF"}).Detail,
              " >>> column D (\"Language\") is not UTF-8 text: save the list with the character "
              "set UTF-8");
    // The leading blank belongs to the value here, so the MAC is refused; in a text list the same
    // blank around an unquoted MAC is trimmed and the row is taken.
    EXPECT_EQ(MakeHeadedRecord(header, {" 0004F2A1B2C1", "a", "pw"}).Detail,
              " >>> column A (\"MAC\") holds \" 0004F2A1B2C1" + NotMac);
    // Blanks before the "#" don't hide a comment, and the comment is recognised before the values
    // are judged: the line break in the second cell would be refused in a phone's row.
    EXPECT_EQ(MakeHeadedRecord(header, {" #0004F2A1B2C1", "a\nb"}).Kind, TParseOutcome::Comment);
    EXPECT_EQ(MakeHeadedRecord(header, {"", "", "", ""}).Kind, TParseOutcome::Comment);
}

struct TNameCase {
    std::string Name;
    std::string Fault; // after "names ..., "
};

std::ostream& operator<<(std::ostream& os, const TNameCase& c) {
    return os << c.Name;
}

class HeadedListStandardFileName : public testing::TestWithParam<TNameCase> {};

TEST_P(HeadedListStandardFileName, TakesPlainNamesAlone) {
    // An empty result means the name can be used. The empty name gives no fault either, which fits
    // a row whose "Standard file" cell is left empty.
    EXPECT_EQ(StandardFileNameFault(GetParam().Name), GetParam().Fault);
}

// No name function is given, because these names hold characters such as "/" and "." that a test's
// name can't. GoogleTest numbers the cases instead, from 0 to 10, so a case put in the middle
// renumbers those after it. Two dots are refused anywhere in a name, as in "desk..cfg", and ".."
// itself gets that reason and not the one for naming a folder, which "." gets.
INSTANTIATE_TEST_SUITE_P(
    Names, HeadedListStandardFileName,
    testing::Values(TNameCase{"", ""}, TNameCase{"desk phone.cfg", ""},
                    TNameCase{".hidden.cfg", ""}, TNameCase{"Standardcfg.dat", ""},
                    TNameCase{"a/b.cfg", "which holds a folder separator" + NoPath},
                    TNameCase{"/etc/b.cfg", "which holds a folder separator" + NoPath},
                    TNameCase{"a\\b.cfg", "which holds a folder separator" + NoPath},
                    TNameCase{"..", "which holds \"..\"" + NoPath},
                    TNameCase{"desk..cfg", "which holds \"..\"" + NoPath},
                    TNameCase{"C:desk.cfg",
                              "which holds a \":\", as a drive or a stream of a file does" +
                                  NoPath},
                    TNameCase{".", "which names a folder" + NoPath}));

} // namespace

} // namespace cadrelo
