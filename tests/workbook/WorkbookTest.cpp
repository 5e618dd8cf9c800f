/*
 * Builds small .xlsx and .ods workbooks as bytes, writes each to a temporary directory and checks
 * what the MAC list reader makes of it. The first helpers return pieces of sheet XML, which the
 * cases join into rows and hand to the zip builders in testsupport. One table of cases goes
 * through ReadList, which opens the file, reads it to its end and returns all lines and refusals
 * as a single text to compare. The second table holds damaged, oversized or unsuitable files,
 * which opening the list must already refuse with EInputRefused and a reason. Single tests cover
 * plain text lists, the conversion of stored numbers and a workbook given on a stream.
 */
#include "workbook/Workbook.h"
#include "generator/MacList.h"
#include "tests/TestSupport.h"
#include "tests/WorkbookFiles.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

using testsupport::Ods;
using testsupport::OdsEntries;
using testsupport::TTempDir;
using testsupport::TZipEntry;
using testsupport::Xlsx;
using testsupport::XlsxEntries;
using testsupport::ZipEntries;

namespace {

// Cells of an .xlsx sheet: inline text, a number (with a style), and any other cell as written.
std::string XText(const std::string& ref, const std::string& text) {
    // The text goes in unescaped, so a caller writes markup characters as entities:
    // "p&amp;w&#x263A;" is read back as p&w and the character U+263A. The xml:space attribute
    // marks blanks as part of the text, which the case with " Front  desk " depends on.
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + text +
           "</t></is></c>";
}
// `value` is written exactly as given, so a case decides how the sheet stored the number, as in
// "8.05E+11" or "-0012.000". By the lines expected below, styles 0 and 7 count as plain numbers, 1
// and 3 as dates, 2 as a time, and 4, 5, 6 and 9 as some format other than General.
std::string XNumber(const std::string& ref, const std::string& value,
                    const std::string& style = "") {
    // An empty style leaves the s attribute out altogether, which is a different input from style
    // "0"; the cases use both.
    return "<c r=\"" + ref + "\"" + (style.empty() ? "" : " s=\"" + style + "\"") + "><v>" + value +
           "</v></c>";
}
// `r` is the number the reader must report for the row: XRow("7", ...) comes back as "7:...". It
// is a string and is not checked, so a case can also name a row far out of range, such as
// 99999999.
std::string XRow(const std::string& r, const std::string& cells) {
    return "<row r=\"" + r + "\">" + cells + "</row>";
}

// Cells of an .ods table.
std::string OText(const std::string& inner, const std::string& attributes = "") {
    // `attributes` lands directly behind a closing quote and so has to start with a blank, as in "
    // table:number-columns-repeated=\"3\"". `inner` is raw markup, which lets a case put spans,
    // tabs or line breaks inside the paragraph.
    return "<table:table-cell office:value-type=\"string\"" + attributes + "><text:p>" + inner +
           "</text:p></table:table-cell>";
}
// Here the blank before the attributes is already written, so unlike for OText and ORow they are
// passed without a leading one. An empty string gives a cell with neither type nor value, which
// holds its place in the row: between two filled cells it comes out as ",,".
std::string OCell(const std::string& attributes) {
    return "<table:table-cell " + attributes + "/>";
}
// As for OText, `attributes` needs its leading blank. Rows carry no number in this format: the
// reader has to count them, repeats included.
std::string ORow(const std::string& cells, const std::string& attributes = "") {
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// What the MAC list reader gives of `bytes` as a file: one line a line given, "n:line", or
// "n:!detail" for a line refused, or "n:#" for a comment.
std::string ReadList(const std::string& bytes) {
    // Workbooks and text lists alike are written under the name "list", without an extension, so
    // the reader can tell them apart only by their content.
    TTempDir dir;
    dir.Write("list", bytes);
    TMacListReader list;
    OpenMacList(list, dir.Path("list"));
    std::string out, line;
    std::uint64_t n = 0;
    // `n` is set anew by each call and is the row's number in the sheet, not a count of the lines
    // given: where empty rows are left out the numbers jump, for instance from 1 to 5.
    while (list.Next(line, n)) {
        const TParseOutcome outcome = list.Parse(line);
        out += std::to_string(n) + ":";
        // A refused cell does not end the reading. Its words arrive as the detail of its own line
        // and the loop goes on, which is why one workbook can hold a whole series of refusals.
        if (outcome.Kind == TParseOutcome::Error)
            out += "!" + outcome.Detail;
        else if (outcome.Kind == TParseOutcome::Comment)
            out += "#";
        else
            out += line;
        // Added to whatever the line holds already. A workbook's line has no break of its own,
        // while a line of a text file keeps its break and is therefore followed by an empty line
        // here.
        out += "\n";
    }
    return out;
}

// An .xlsx file whose workbook lists `sheets` (<sheet> elements), where rId9 is a chart sheet,
// rId1 the sheet that holds "not this sheet" and rId7 the one that holds `sheetData`.
std::string XlsxWithSheets(const std::string& sheets, const std::string& sheetData) {
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<TZipEntry> parts = XlsxEntries(sheetData);
    // The workbook part is replaced whole, so `sheets` alone decides the order, names and states
    // of the sheets. The relationships part is only added to, because its existing ids must go on
    // working. The blank at the end of "<Relationship " matters: without it the search would stop
    // at the root element <Relationships> and the new element would land outside it.
    for (TZipEntry& part : parts) {
        if (part.Name == "xl/workbook.xml")
            part.Bytes =
                "<workbook xmlns:r=\"" + rels + "\"><sheets>" + sheets + "</sheets></workbook>";
        else if (part.Name == "xl/_rels/workbook.xml.rels")
            part.Bytes.insert(part.Bytes.find("<Relationship "),
                              "<Relationship Id=\"rId9\" Type=\"" + rels +
                                  "/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>");
    }
    return ZipEntries(parts);
}

// Number formats of an .ods file: ce1 shows ten digits at least, ce2 General, ce3 inherits ce1's,
// ce4 names a format the file does not define (General, as Gnumeric writes it); ta9 is a hidden
// table.
const std::string OdsNumberStyles =
    "<number:number-style style:name=\"N0\"><number:number number:min-integer-digits=\"1\"/>"
    "</number:number-style><number:number-style style:name=\"N1\"><number:number "
    "number:decimal-places=\"0\" number:min-decimal-places=\"0\" "
    "number:min-integer-digits=\"10\"/></number:number-style>"
    "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
    "style:parent-style-name=\"Default\" style:data-style-name=\"N1\"/>"
    "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:data-style-name=\"N0\"/>"
    "<style:style style:name=\"ce3\" style:family=\"table-cell\" style:parent-style-name=\"ce1\"/>"
    "<style:style style:name=\"ce4\" style:family=\"table-cell\" "
    "style:data-style-name=\"General\"/>"
    "<style:style style:name=\"ta9\" style:family=\"table\"><style:table-properties "
    "table:display=\"false\"/></style:style>";

// One workbook and everything the reader must give for it. Name becomes part of the test's name,
// so it may hold only letters, digits and underscores and must not occur twice in the table.
struct TCellCase {
    const char* Name;
    std::string Workbook;
    // The full text expected from ReadList, with row numbers and a newline after each line.
    std::string Lines;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct instead of the case's name.
std::ostream& operator<<(std::ostream& os, const TCellCase& c) {
    return os << c.Name;
}

// Objects at namespace scope are initialized in the order of their definition within a source
// file. This constant, the next one and OdsNumberStyles are used while the table of cases is
// built, so they have to stand above it; moved below, they would be read before they were
// constructed.
const std::string Mac = "0004F2A1B2C1";
// The end shared by the refusals that ask for a column to be formatted. It follows right after the
// column's letter and includes the newline ReadList adds, so the next expected line can be
// appended directly.
const std::string Again = " as Text and type the value again\n";

const TCellCase CellCases[] = {
    {"XlsxTextKinds",
     Xlsx(XRow("1", "<c r=\"A1\" t=\"s\"><v>0</v></c>" + XText("B1", " Front  desk ") +
                        "<c r=\"C1\" t=\"str\"><v>u</v></c>"
                        "<c r=\"D1\" t=\"s\"><v>1</v></c>" +
                        XText("E1", "p&amp;w&#x263A;")),
          "<si><t>0004F2A1B2C1</t></si><si><r><t>re</t></r><r><rPr/><t>g</t></r>"
          "<rPh><t>XX</t></rPh></si>"),
     "1:0004F2A1B2C1, Front  desk ,u,reg,p&w\xE2\x98\xBA\n"},
    // The exact words, and the digits whole however the sheet stored the number.
    {"XlsxNumberInA",
     Xlsx(XRow("7", XNumber("A7", "8.05E+11") + XText("B7", "x")) +
          XRow("8", XNumber("A8", "4.5"))),
     "7:! >>> sheet List, cell A7 holds the number 805000000000, not a MAC: format column A as "
     "Text and "
     "type the MAC again\n"
     "8:! >>> sheet List, cell A8 holds the number 4.5, not a MAC: format column A as Text and "
     "type the MAC "
     "again\n"},
    {"XlsxWholeNumbersElsewhere",
     Xlsx(XRow("4", XText("A4", Mac) + XText("B4", "d") + XNumber("C4", "1234") + XText("D4", "r") +
                        XNumber("E4", "9007199254740991", "0") + XNumber("F4", "7", "7") +
                        XText("G4", "u2") + XNumber("H4", "-0012.000") + XText("I4", "p2"))),
     "4:" + Mac + ",d,1234,r,9007199254740991,7,u2,-12,p2\n"},
    {"XlsxRefusedCells",
     Xlsx(XRow("2", XText("A2", Mac) + XText("B2", "d") + XNumber("C2", "45000", "1")) +
          XRow("3", XText("A3", Mac) + XNumber("B3", "0.5", "2")) +
          XRow("4", XText("A4", Mac) + XNumber("B4", "45000", "3")) +
          XRow("5", XText("A5", Mac) + XNumber("B5", "1.5")) +
          XRow("6", XText("A6", Mac) + "<c r=\"B6\" t=\"b\"><v>1</v></c>") +
          XRow("7", XText("A7", Mac) + "<c r=\"B7\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>") +
          XRow("8", XText("A8", Mac) + XText("B8", "a,b")) +
          XRow("9", XText("A9", Mac) + XText("B9", "a&#10;b"))),
     "2:! >>> sheet List, cell C2 holds a date, not text: format column C" + Again +
         "3:! >>> sheet List, cell B3 holds a time, not text: format column B" + Again +
         "4:! >>> sheet List, cell B4 holds a date, not text: format column B" + Again +
         "5:! >>> sheet List, cell B5 holds the fraction 1.5, not text: format column B" + Again +
         "6:! >>> sheet List, cell B6 holds the truth value TRUE, not text: format column B" +
         Again +
         "7:! >>> sheet List, cell B7 holds the formula error #DIV/0!: correct the formula, or "
         "type the "
         "value as text\n"
         "8:! >>> sheet List, cell B8 holds a comma, which a value of this list cannot hold: "
         "remove it\n"
         "9:! >>> sheet List, cell B9 holds a line break, which a value of this list cannot hold: "
         "keep the "
         "value on one line\n"},
    // Empty rows are left out, not counted as comments; a comment's other cells are not looked
    // at; columns beyond I are skipped; empty cells inside a row keep their place, those at its
    // end are dropped; cells and rows without references follow the one before.
    {"XlsxRowsAndColumns",
     Xlsx(XRow("1", XText("A1", " # list") + XNumber("B1", "1.5")) +
          XRow("2", "<c r=\"A2\" s=\"1\"/><c r=\"B2\" t=\"inlineStr\"><is><t></t></is></c>") +
          XRow("3", XNumber("J3", "45000", "1") + XText("K3", "x")) +
          XRow("5", XText("A5", Mac) + XText("B5", "d") + XText("D5", "r") + XText("E5", "p") +
                        XText("H5", "") + XNumber("J5", "1.5")) +
          "<row><c t=\"inlineStr\"><is><t>$</t></is></c></row>" +
          "<row><c t=\"inlineStr\"><is><t>0004F2A1B2C2</t></is></c><c/>"
          "<c t=\"inlineStr\"><is><t>u</t></is></c></row>"),
     "1:#\n5:" + Mac + ",d,,r,p\n6:#\n7:! >>> u\n"},
    {"OdsTextKinds",
     Ods(ORow(OText(Mac) +
              OText("<text:span text:style-name=\"T1\">Front</text:span><text:s/>desk<text:s "
                    "text:c=\"2\"/>x") +
              OText("a<text:tab/>b") + OCell("") + OText("p&lt;w") +
              "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>note"
              "</text:p></office:annotation><text:p>u2</text:p></table:table-cell>" +
              OText("g") + OText("h") +
              // Laid out with blanks, which are none of the text.
              "<table:table-cell office:value-type=\"string\">\n  <text:p>i</text:p>\n"
              "</table:table-cell>\n")),
     "1:" + Mac + ",Front desk  x,a\tb,,p<w,u2,g,h,i\n"},
    // Repeated empty rows and columns, as written at a sheet's end, cost nothing; a repeated row
    // with values gives each copy its own number.
    {"OdsRepeats",
     Ods(ORow(OText("# list")) +
         ORow(OCell("table:number-columns-repeated=\"16384\""),
              " table:number-rows-repeated=\"3\"") +
         ORow(OCell("table:number-columns-repeated=\"3\"") + OText("x"),
              " table:number-rows-repeated=\"2\"") +
         ORow(OText(Mac) + OText("d", " table:number-columns-repeated=\"3\"") + OText("p") +
              OCell("table:number-columns-repeated=\"16379\"") + OText("beyond I")) +
         ORow(OCell("table:number-columns-repeated=\"1024\""),
              " table:number-rows-repeated=\"1048553\"")),
     "1:#\n5:! >>> ,,,x\n6:! >>> ,,,x\n7:" + Mac + ",d,d,d,p\n"},
    {"OdsRefusedCells",
     Ods(ORow(OCell("office:value-type=\"float\" office:value=\"805000000000\"")) +
         ORow(OText(Mac) + OCell("office:value-type=\"float\" office:value=\"42\"") +
              OCell("office:value-type=\"percentage\" office:value=\"0.5\"")) +
         ORow(OText(Mac) + OCell("office:value-type=\"date\" office:date-value=\"2026-12-16\"")) +
         ORow(OText(Mac) + OCell("office:value-type=\"time\" office:time-value=\"PT10H\"")) +
         ORow(OText(Mac) + OCell("office:value-type=\"boolean\" office:boolean-value=\"false\"")) +
         ORow(OText(Mac) + "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\""
                           " office:value=\"0\" calcext:value-type=\"error\"><text:p>#DIV/0!"
                           "</text:p></table:table-cell>") +
         ORow(OText(Mac) + "<table:table-cell office:value-type=\"string\"><text:p>a</text:p>"
                           "<text:p>b</text:p></table:table-cell>") +
         ORow(OText(Mac) + OText("a<text:line-break/>b"))),
     "1:! >>> sheet List, cell A1 holds the number 805000000000, not a MAC: format column A as "
     "Text and type "
     "the MAC again\n"
     "2:! >>> sheet List, cell C2 holds the fraction 0.5, not text: format column C" +
         Again + "3:! >>> sheet List, cell B3 holds a date, not text: format column B" + Again +
         "4:! >>> sheet List, cell B4 holds a time, not text: format column B" + Again +
         "5:! >>> sheet List, cell B5 holds the truth value FALSE, not text: format column B" +
         Again +
         "6:! >>> sheet List, cell B6 holds the formula error #DIV/0!: correct the formula, or "
         "type the "
         "value as text\n"
         "7:! >>> sheet List, cell B7 holds a line break, which a value of this list cannot hold: "
         "keep the "
         "value on one line\n"
         "8:! >>> sheet List, cell B8 holds a line break, which a value of this list cannot hold: "
         "keep the "
         "value on one line\n"},
    // What the cell shows may not be what it stored: a formula (with a value cached, none, or
    // one shared with other cells), a number format, a number a spreadsheet cannot keep whole or
    // stored in exponent form. A formula fills a row no other cell fills.
    {"XlsxShownOtherwise",
     Xlsx(XRow("2", XText("A2", Mac) + "<c r=\"B2\"><f>Ab1</f><v>0</v></c>") +
          XRow("3", XText("A3", Mac) + XText("B3", "d") + "<c r=\"E3\"><f>x</f><v></v></c>") +
          XRow("4", "<c r=\"C4\" t=\"str\"><f t=\"shared\" si=\"0\"/></c>") +
          XRow("5", XText("A5", Mac) + XNumber("B5", "421100200", "5")) +
          XRow("6", XText("A6", Mac) + XNumber("B6", "7", "4")) +
          XRow("7", XText("A7", Mac) + XNumber("B7", "123", "6")) +
          XRow("8", XText("A8", Mac) + XNumber("B8", "5", "9")) +
          XRow("9", XText("A9", Mac) + XNumber("B9", "9007199254740992")) +
          XRow("10", XText("A10", Mac) + XNumber("B10", "5.6E+3")) +
          XRow("11", XText("A11", Mac) + XText("B11", "_x005F_x0041_") + XText("C11", "u") +
                         XText("D11", "r") + XText("E11", "_x0041_"))),
     "2:! >>> sheet List, cell B2 holds a formula: type the value as text, or start it with an "
     "apostrophe\n"
     "3:! >>> sheet List, cell E3 holds a formula: type the value as text, or start it with an "
     "apostrophe\n"
     "4:! >>> sheet List, cell C4 holds a formula: type the value as text, or start it with an "
     "apostrophe\n"
     "5:! >>> sheet List, cell B5 holds the number 421100200 in a number format other than "
     "General, which may show it otherwise: format column B" +
         Again +
         "6:! >>> sheet List, cell B6 holds the number 7 in a number format other than General, "
         "which may show it otherwise: format column B" +
         Again +
         "7:! >>> sheet List, cell B7 holds the number 123 in a number format other than General, "
         "which may show it otherwise: format column B" +
         Again +
         "8:! >>> sheet List, cell B8 holds the number 5 in a number format other than General, "
         "which may show it otherwise: format column B" +
         Again +
         "9:! >>> sheet List, cell B9 holds the number 9007199254740992, too large for a "
         "spreadsheet to keep all its digits: format column B" +
         Again +
         "10:! >>> sheet List, cell B10 holds the number 5.6E+3, stored in exponent form: format "
         "column B" +
         Again +
         "11:! >>> sheet List, cell E11 holds the code _x0041_, which one spreadsheet shows as a "
         "character and another as it stands: type the value again\n"},
    // The codes every spreadsheet reads alike.
    {"XlsxCodes",
     Xlsx(XRow("1", XText("A1", Mac) + XText("B1", "_x005F_x0041_") +
                        XText("C1", "_xD83D__xDE00_") + XText("D1", "a_x0009_b") +
                        XText("E1", "_x005f_"))),
     "1:" + Mac + ",_x0041_,\xF0\x9F\x98\x80,a\tb,_\n"},
    // The first sheet shown: a chart sheet and a hidden worksheet before it are passed by.
    {"XlsxFirstVisibleWorksheet",
     XlsxWithSheets("<sheet name=\"Chart\" r:id=\"rId9\"/><sheet name=\"Hidden\" "
                    "state=\"hidden\" r:id=\"rId1\"/><sheet name=\"Phones\" r:id=\"rId7\"/>",
                    XRow("3", XText("A3", Mac) + XNumber("B3", "1.5"))),
     "3:! >>> sheet Phones, cell B3 holds the fraction 1.5, not text: format column B" + Again},
    // Calc shows a text cell's office:string-value, and a ruby's base without its reading; a
    // number's format comes from its cell's style, the style it inherits from, or its row's; a
    // hidden table before the list is passed by.
    {"OdsShownOtherwise",
     Ods(ORow(OText(Mac) + OCell("office:value-type=\"float\" office:value=\"421100200\" "
                                 "table:style-name=\"ce1\"")) +
             ORow(OText(Mac) +
                  OCell("office:value-type=\"float\" office:value=\"5\" table:style-name=\"ce2\"") +
                  OText("stored", " office:string-value=\"shown\"") +
                  OText("a<text:ruby><text:ruby-base>bc</text:ruby-base><text:ruby-text>RUBY"
                        "</text:ruby-text></text:ruby>") +
                  OCell("office:value-type=\"float\" office:value=\"7\" "
                        "table:style-name=\"ce4\"")) +
             ORow(OText(Mac) + OCell("office:value-type=\"float\" office:value=\"6\" "
                                     "table:style-name=\"ce3\"")) +
             ORow(OText(Mac) + OCell("table:formula=\"of:=1+1\" office:value-type=\"float\" "
                                     "office:value=\"2\"")) +
             ORow(OText(Mac) + OCell("office:value-type=\"percentage\" office:value=\"1\"")) +
             ORow(OText(Mac) + OCell("office:value-type=\"float\" office:value=\"42\""),
                  " table:default-cell-style-name=\"ce1\""),
         OdsNumberStyles,
         "<table:table table:name=\"Hidden\" table:style-name=\"ta9\"><table:table-row>" +
             OText("not this sheet") + "</table:table-row></table:table>"),
     "1:! >>> sheet List, cell B1 holds the number 421100200 in a number format other than "
     "General, which may show it otherwise: format column B" +
         Again + "2:" + Mac +
         ",5,shown,abc,7\n"
         "3:! >>> sheet List, cell B3 holds the number 6 in a number format other than General, "
         "which may show it otherwise: format column B" +
         Again +
         "4:! >>> sheet List, cell B4 holds a formula: type the value as text, or start it with "
         "an apostrophe\n"
         "5:! >>> sheet List, cell B5 holds the number 1 in a number format other than General, "
         "which may show it otherwise: format column B" +
         Again +
         "6:! >>> sheet List, cell B6 holds the number 42 in a number format other than General, "
         "which may show it otherwise: format column B" +
         Again},
};

class WorkbookCells : public testing::TestWithParam<TCellCase> {};

TEST_P(WorkbookCells, GiveTheListsLines) {
    // One comparison of the whole text: a row given twice, left out or wrongly numbered fails just
    // as a wrong value does.
    EXPECT_EQ(ReadList(GetParam().Workbook), GetParam().Lines);
}

// The prefix makes these run as Table/WorkbookCells, with the case's name at the end. That keeps
// them in a suite apart from the plain test below, which has the name WorkbookCells but not this
// fixture.
INSTANTIATE_TEST_SUITE_P(Table, WorkbookCells, testing::ValuesIn(CellCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WorkbookCells, TextListsReadAsBefore) {
    EXPECT_EQ(ReadList("\xEF\xBB\xBF# c\r\n" + Mac + ",a,b,c,d\nPK\n"),
              "1:#\n2:" + Mac + ",a,b,c,d\n\n3:! >>> PK\n\n");
}

// An empty result means there is no whole number to write; zero gives "0", so the two cannot be
// confused.
TEST(WorkbookWholeNumberText, WritesWholeDigitsOnly) {
    // The value counts, not the way it is written. "8.05E+11" moves the point eleven places: two
    // use up the digits 05 and nine add zeros, giving 805000000000. "120E-1" is 12 and passes,
    // while "12E-1" is 1.2 and gives nothing. "4E+2000" is whole but would take 2001 digits, and
    // is turned down instead of written out. Text that is no number, such as "1.2.3", gives an
    // empty string too.
    const std::pair<const char*, const char*> cases[] = {
        {"8.05E+11", "805000000000"},
        {"805000000000", "805000000000"},
        {"1.5", ""},
        {"1.50E+1", "15"},
        {"-3", "-3"},
        {"0.0", "0"},
        {"12E-1", ""},
        {"120E-1", "12"},
        {"4E+2000", ""},
        {"1e3", "1000"},
        {"abc", ""},
        {"1.2.3", ""},
    };
    for (const auto& [stored, whole] : cases)
        EXPECT_EQ(WholeNumberText(stored), whole) << stored;
}

// ----- Hostile files: each refused with words that name the file and say what is wrong.

std::string WithEntry(std::vector<TZipEntry> parts, const std::string& name,
                      const std::string& bytes) {
    // Replaces the content of a part that is already there and never adds one: with a name no part
    // has, the archive stays a good workbook and the case would fail for want of a refusal. The
    // parts come by value, so the caller's list is unchanged.
    for (TZipEntry& part : parts)
        if (part.Name == name)
            part.Bytes = bytes;
    return ZipEntries(parts);
}

// Sets both marks on the named part, whatever they were before: a call that leaves out `wrongCrc`
// clears it, and a case that wants only the wrong check passes 0 for the flags.
std::vector<TZipEntry> Marked(std::vector<TZipEntry> parts, const std::string& name,
                              std::uint16_t flags, bool wrongCrc = false) {
    for (TZipEntry& part : parts)
        if (part.Name == name) {
            // Bit 0 of a zip entry's flags says that it is encrypted. The content itself is left
            // readable, so the refusal expected for a flag of 1 has to come from the flag alone.
            part.Flags = flags;
            part.WrongCrc = wrongCrc;
        }
    return parts;
}

// A good workbook with a zip64 locator put in: four bytes of signature and sixteen of zeros, the
// twenty bytes such a record has.
std::string Zip64Locator() {
    std::string zip = Xlsx("");
    std::string locator;
    testsupport::Put32(locator, 0x07064b50);
    locator.append(16, '\0');
    // The end record of a zip archive without a comment is 22 bytes long, and the locator belongs
    // directly before it. Everything the archive refers to by offset lies further ahead and does
    // not move. If the builder ever wrote an archive comment, 22 would point to the wrong place.
    zip.insert(zip.size() - 22, locator);
    return zip;
}

// Keeps cases small that need a lot of content. 45000 elements of 1024 blanks each are about 1 MB
// of XML but stand for some 44 MiB of text; the cell's limit of 2 MiB is already reached by 2048
// of them.
std::string Repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Each opened element is closed again, so the XML is well formed and its depth is what there is to
// refuse. At 100000 levels it takes only 700000 bytes, yet a reader that went one call deeper for
// each element could run out of stack.
std::string Nested(std::size_t depth) {
    std::string xml;
    for (std::size_t i = 0; i < depth; ++i)
        xml += "<x>";
    for (std::size_t i = 0; i < depth; ++i)
        xml += "</x>";
    return xml;
}

// A file that must not open as a list. As in the other table, Name ends up in the test's name and
// has to be unique.
struct THostileCase {
    const char* Name;
    std::string Bytes;
    // A piece of the reason, looked for anywhere in it, so a case pins down the words that matter
    // and not the path in front of them.
    std::string Words;
};

std::ostream& operator<<(std::ostream& os, const THostileCase& c) {
    return os << c.Name;
}

// The part that holds the listed sheet in what XlsxEntries returns. Its name also appears in
// several expected reasons, so a change there has to be followed in both places.
const std::string Sheet = "xl/worksheets/list.xml";

// The size cases each cross one limit without touching the others. The shared string is 1 MiB,
// below the 2 MiB of a cell. Five of them in row 2 pass the row's 4 MiB at the fifth cell, E2.
// With two in a row, a row has only 2 MiB; 32 rows fill the sheet's 64 MiB exactly, and the next
// cell, A33, goes over. The document type case must be refused at byte 0, before any entity is
// expanded.
const THostileCase HostileCases[] = {
    {"NotAZip", std::string("PK\x03\x04", 4) + "garbage", "is not a zip archive"},
    {"ZipButNoWorkbook", ZipEntries({{"readme.txt", "hello"}}),
     "is a zip archive but not a workbook (.xlsx or .ods)"},
    {"Compound", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'),
     "is encrypted, or an old binary workbook (.xls): save it without a password"},
    {"EncryptedEntry", ZipEntries(Marked(XlsxEntries(""), Sheet, 1)),
     "is encrypted (its part xl/worksheets/list.xml)"},
    {"EncryptedOds",
     WithEntry(OdsEntries(""), "META-INF/manifest.xml",
               "<manifest><file-entry full-path=\"content.xml\"><encryption-data/></file-entry>"
               "</manifest>"),
     "is encrypted: save it again without a password"},
    {"Zip64", Zip64Locator(), "is a zip64 archive"},
    {"SeveralDisks", ZipEntries(XlsxEntries(""), 1), "split over several disks"},
    {"TwiceNamed", ZipEntries([] {
         auto parts = XlsxEntries("");
         // The fifth part has to be the sheet, as the expected words name it; another order of
         // parts in XlsxEntries would break this case. Appending a vector's own element is allowed
         // even when the vector has to grow.
         parts.push_back(parts[4]);
         return parts;
     }()),
     "holds two entries named xl/worksheets/list.xml"},
    {"WrongCheck", ZipEntries(Marked(XlsxEntries(""), Sheet, 0, true)),
     "(xl/worksheets/list.xml fails its check)"},
    {"Bomb", WithEntry(XlsxEntries(""), Sheet, std::string(8u << 20, ' ')),
     "holds a part xl/worksheets/list.xml too large for a MAC list"},
    {"DocumentType",
     WithEntry(XlsxEntries(""), Sheet,
               "<!DOCTYPE w [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><w>&b;</w>"),
     "that cannot be read at byte 0: a document type declaration"},
    {"UnknownEntity", WithEntry(XlsxEntries(""), Sheet, "<w><sheetData>&b;</sheetData></w>"),
     "an entity of a document type (&b;)"},
    {"DeepNesting", WithEntry(XlsxEntries(""), Sheet, Nested(100000)), "elements nested too deep"},
    {"NoSheet", WithEntry(XlsxEntries(""), "xl/workbook.xml", "<workbook><sheets/></workbook>"),
     "names no sheet in xl/workbook.xml"},
    {"MissingSheet",
     WithEntry(XlsxEntries(""), "xl/_rels/workbook.xml.rels",
               "<Relationships><Relationship Id=\"rId7\" Target=\"worksheets/gone.xml\"/>"
               "</Relationships>"),
     "names a sheet List that it does not hold"},
    {"SheetOutside",
     WithEntry(XlsxEntries(""), "xl/_rels/workbook.xml.rels",
               "<Relationships><Relationship Id=\"rId7\" Target=\"../../../etc/passwd\"/>"
               "</Relationships>"),
     "names a sheet outside the workbook"},
    {"RowBeyondBound", Xlsx(XRow("99999999", XText("A1", "x"))), "uses a row beyond row"},
    {"ManyRepeatedRows", Ods(ORow(OText("x"), " table:number-rows-repeated=\"100000\"")),
     "repeats row 1 of sheet List 100000 times"},
    {"OtherOpenDocument",
     WithEntry(OdsEntries(""), "mimetype", "application/vnd.oasis.opendocument.text"),
     "is an OpenDocument file but not a spreadsheet"},
    {"MissingString", Xlsx(XRow("1", "<c r=\"A1\" t=\"s\"><v>5</v></c>")),
     "names a shared string it does not hold in sheet List, cell A1"},
    {"OnlyChartSheets", XlsxWithSheets("<sheet name=\"Chart\" r:id=\"rId9\"/>", ""),
     "holds no worksheet, only chart sheets: put the list on a worksheet"},
    {"EveryWorksheetHidden",
     XlsxWithSheets("<sheet name=\"Chart\" r:id=\"rId9\"/><sheet name=\"Phones\" "
                    "state=\"veryHidden\" r:id=\"rId7\"/>",
                    ""),
     "shows no worksheet: every worksheet is hidden"},
    {"EveryTableHidden",
     WithEntry(OdsEntries(""), "content.xml",
               "<document-content><automatic-styles>" + OdsNumberStyles +
                   "</automatic-styles><body><spreadsheet><table name=\"A\" style-name=\"ta9\">"
                   "</table></spreadsheet></body></document-content>"),
     "shows no sheet: every sheet is hidden"},
    // The text a cell, a row and a sheet give is bounded, however little XML gives it.
    {"SpacesPastACell", Ods(ORow(OText(Repeated("<text:s text:c=\"1024\"/>", 45000)))),
     "has more than 2 MiB of text in sheet List, cell A1, too much for a value of a MAC list"},
    {"StringsPastARow",
     Xlsx(XRow("2", Repeated("<c t=\"s\"><v>0</v></c>", 5)),
          "<si><t>" + std::string(1u << 20, 'x') + "</t></si>"),
     "has more than 4 MiB of text in row 2 of sheet List (up to cell E2)"},
    {"StringsPastASheet",
     Xlsx(Repeated("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>", 40),
          "<si><t>" + std::string(1u << 20, 'x') + "</t></si>"),
     "has more than 64 MiB of text in sheet List (up to cell A33), too much for a MAC list"},
};

class WorkbookHostile : public testing::TestWithParam<THostileCase> {};

TEST_P(WorkbookHostile, AreRefusedWithTheirReason) {
    TTempDir dir;
    // Every case gets the extension .xlsx, also the .ods files and the garbage, so the reason can
    // rest only on what the file holds.
    dir.Write("list.xlsx", GetParam().Bytes);
    TMacListReader list;
    // Only the opening is inside the call, so even a fault deep in the sheet, such as too much
    // text by row 33, has to show before a first line is asked for. That differs from a refused
    // cell, which costs only its own line. The second argument is the general message expected of
    // the exception; the particulars are in its reason.
    const auto raised = testsupport::ExpectRaise<EInputRefused>(
        [&] { OpenMacList(list, dir.Path("list.xlsx")); },
        "MAC list file cannot be opened, please check it !!!");
    // Ends the test if nothing was raised, since the checks below reach through `raised`.
    ASSERT_TRUE(raised);
    // The blank after the path belongs to the check: the file's name must be followed by the words
    // that say what is wrong with it.
    EXPECT_TRUE(raised->Reason().starts_with("Workbook " + dir.Path("list.xlsx") + " "))
        << raised->Reason();
    EXPECT_NE(raised->Reason().find(GetParam().Words), std::string::npos) << raised->Reason();
}

INSTANTIATE_TEST_SUITE_P(Table, WorkbookHostile, testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The workbook is a good one, so the refusal can only come from the way it is given: a stream in
// place of a file name.
TEST(WorkbookHostile, StandardInputIsReadAsTextOnly) {
    std::istringstream in(Xlsx(XRow("1", XText("A1", Mac))));
    TMacListReader list;
    const auto raised =
        testsupport::ExpectRaise<EInputRefused>([&] { OpenMacList(list, in, "standard input"); });
    ASSERT_TRUE(raised);
    // Compared whole, unlike the reasons in the table. The words "standard input" are the name
    // passed to OpenMacList with the stream, where a file's reason would have its path.
    EXPECT_EQ(raised->Reason(), "The workbook on standard input is read from a file only: give its "
                                "file name instead of -");
}

} // namespace

} // namespace cadrelo
