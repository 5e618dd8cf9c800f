/*
 * Runs ParseMacLine over a table of single input lines and compares each outcome with the one
 * written beside it: a comment, an error with its exact text, or a record with one or two sets of
 * credentials. Small helper functions build the rows, one helper per kind, so a row states just
 * what matters for its kind. GoogleTest turns every row into a test of its own. The one shared
 * test body checks Kind first, because Kind decides which other members of the outcome are
 * compared.
 */
#include "generator/MacList.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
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

class ParseMacLineTest : public testing::TestWithParam<TParseCase> {};

TEST_P(ParseMacLineTest, GivesTheOutcome) {
    const TParseCase& c = GetParam();
    const TParseOutcome outcome = ParseMacLine(c.Line);
    // Fatal, since the members compared below have a meaning only for the expected kind.
    ASSERT_EQ(outcome.Kind, c.Kind);
    if (c.Kind == TParseOutcome::Error) {
        // Compared byte for byte, blanks and line end included. "0004F2A1B2C1,Anna,2101\n" leaves
        // "2101\n" after its second comma, which gives " >>> 2101\n"; after "0004F2A1B2C1," just
        // the LF is left, the left trim removes it too, and " >>> " remains.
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
    // Fatal as well: if the two sides disagree about a second line, comparing its values says
    // nothing.
    ASSERT_EQ(r.HasLine2, c.Line2.has_value());
    if (!c.Line2)
        return;
    EXPECT_EQ(r.Line2.DisplayName, c.Line2->DisplayName);
    EXPECT_EQ(r.Line2.UserName, c.Line2->UserName);
    EXPECT_EQ(r.Line2.RegisterName, c.Line2->RegisterName);
    // The last value takes everything after the eighth comma, so further commas belong to it: "h,
    // i \n" gives "h, i".
    EXPECT_EQ(r.Line2.RegisterPass, c.Line2->RegisterPass);
}

// The lambda names each test after its row, as in Lines/ParseMacLineTest.GivesTheOutcome/Hash,
// instead of by its index, so a filter on a name still works after rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Lines, ParseMacLineTest, testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace cadrelo
