#include "workbook/WorkbookWriter.h"

#include "platform/Exception.h"
#include "platform/Secrets.h"
#include "workbook/ZipWriter.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace cadrelo {

namespace {

// The most a cell holds in the spreadsheet programs, in UTF-16 units.
constexpr std::size_t CellLimit = 32767;
// The rows of a sheet in the spreadsheet programs.
constexpr std::size_t SheetRows = 1u << 20;

// The characters of `text` in UTF-16 units, or npos when it is not UTF-8 of characters XML
// allows (no control character but the tab, no U+FFFE or U+FFFF).
std::size_t TextLength(std::string_view text, bool& controls) {
    std::size_t units = 0;
    // A control character only sets this flag and the count goes on, while malformed UTF-8 ends it
    // at once with npos, so a caller can tell the two apart.
    controls = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of bytes that follow and the top bits of the code. For E2
        // 82 AC, `more` is 2 and `code` goes from 0x02 to 0x82 to 0x20AC, one unit; F0 9F 98 80
        // gives 0x1F600, two units.
        std::size_t more = 0;
        std::uint32_t code = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0x80) {
            // Reached by a continuation byte without a lead (80 to BF), by C0 and C1, which could
            // only begin overlong forms, and by F5 and above, which would lie beyond U+10FFFF.
            return std::string_view::npos;
        }
        // A character cut off by the end of the text is refused here, before its missing bytes are
        // read. The subtraction cannot wrap, as `i` is below the size.
        if (more > text.size() - i - 1)
            return std::string_view::npos;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::string_view::npos;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and what lies beyond U+10FFFF are not UTF-8.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return std::string_view::npos;
        // Line feed and carriage return count as control characters too, so a cell is a single
        // line.
        if ((code < 0x20 && code != '\t') || code == 0xFFFE || code == 0xFFFF)
            controls = true;
        // A code from U+10000 up takes a surrogate pair in UTF-16, hence two units.
        units += code >= 0x10000 ? 2 : 1;
        i += more + 1;
    }
    return units;
}

// The characters XML holds in a text or an attribute value.
void AppendEscaped(std::string& to, std::string_view text) {
    // Works byte by byte, which leaves UTF-8 whole because the bytes of longer characters are all
    // 0x80 or above. The single quote stays as it is, so an attribute filled from here must stand
    // in double quotes.
    for (const char c : text) {
        switch (c) {
        case '&':
            to += "&amp;";
            break;
        case '<':
            to += "&lt;";
            break;
        case '>':
            to += "&gt;";
            break;
        case '"':
            to += "&quot;";
            break;
        default:
            to += c;
        }
    }
}

// "A", "Z", "AA": the name of the column at `index` (0 for A).
std::string ColumnName(std::size_t index) {
    // There is no zero digit in these names, so each step takes one off before dividing. Index 27
    // starts with n = 28: 27 % 26 gives B, n becomes 1 and gives A in front, so "AB".
    std::string name;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

// Each column's width in characters, from its longest text, within bounds that keep a sheet
// readable.
std::vector<std::size_t> Widths(const TTextSheet& sheet) {
    // Expects checked cells: the npos of malformed text would win the maximum and then wrap to 1
    // when 2 is added. Cells past `Columns` have no width and are passed over.
    std::vector<std::size_t> widths(sheet.Columns, 0);
    bool controls = false;
    for (const auto& row : sheet.Rows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], TextLength(row[i], controls));
    // An empty column gets 10, a longest text of 20 units gets 22, and one of 60 gets 50.
    for (std::size_t& width : widths)
        width = std::clamp<std::size_t>(width + 2, 10, 50);
    return widths;
}

// The most a sheet's XML can take: each character of a cell written as an element at worst
// (a tab in ods), and room for the markup around it. With room made for it at the start, the text
// grows without leaving copies of the cells behind unwiped.
std::size_t XmlBound(const TTextSheet& sheet) {
    // Counts bytes, not characters. The longest replacement for a single byte is the 11 bytes of
    // `<text:tab/>`, within the 12 allowed, so longer markup for a character or a cell needs these
    // figures raised. A sheet "List" of 2 columns and one row of two 3-byte cells gives 8192 + 24
    // + 512 + 64 + 2 * (36 + 160) = 9184.
    std::size_t bound = 8192 + 6 * sheet.Name.size() + sheet.Columns * 256;
    for (const auto& row : sheet.Rows) {
        bound += 64;
        for (const std::string& cell : row)
            bound += 12 * cell.size() + 160;
    }
    return bound;
}

// Stops at the first cell that cannot be written, going row by row, and names it as a spreadsheet
// would: row index 2, column index 1 is "B3". The message holds the place and the reason, not the
// cell's text.
void Check(const TTextSheet& sheet) {
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r)
        for (std::size_t c = 0; c < sheet.Rows[r].size(); ++c)
            if (const std::string why = CellTextProblem(sheet.Rows[r][c]); !why.empty())
                throw Exception("Cell " + ColumnName(c) + std::to_string(r + 1) +
                                " cannot be written: " + why);
}

// xlsx ---------------------------------------------------------------------------------------

constexpr char XlsxContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

// Leads a reader from the package to the workbook part; the target must match the name WriteXlsx
// adds it under.
constexpr char XlsxRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// rId1 is the id the sheet element in XlsxWorkbook refers to, so the two change together. Targets
// are relative to the xl folder.
constexpr char XlsxWorkbookRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// Cell formats: 0 the default, 1 Text, 2 Text in bold for the titles.
constexpr char XlsxStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="2">)"
    R"(<font><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
    R"(</fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="3">)"
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="49" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/>)"
    R"(</cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// A text such as "_x0041_" is read back by the spreadsheet programs as the character it codes;
// its underscore is written coded itself, so that the text stays as it is.
void AppendXlsxText(std::string& to, std::string_view text) {
    // `done` marks how far the text has been written; what lies between it and the next coded
    // underscore is copied in one piece.
    std::size_t done = 0;
    // The search goes on one character after each find, because the underscore that closes one
    // code may open the next: "_x0041_x0042_" needs both its first and its middle underscore
    // coded.
    for (std::size_t at = text.find("_x"); at != std::string_view::npos;
         at = text.find("_x", at + 1)) {
        const std::string_view code = text.substr(at);
        // The length is tested first, so that the seventh character exists when it is read.
        if (code.size() >= 7 && code[6] == '_' &&
            code.substr(2, 4).find_first_not_of("0123456789ABCDEFabcdef") ==
                std::string_view::npos) {
            // For "a_x0041_" this writes "a", then "_x005F", and leaves `done` on the underscore
            // itself. The rest follows as "_x0041_", giving "a_x005F_x0041_", which reads back as
            // the text it was.
            AppendEscaped(to, text.substr(done, at - done));
            to += "_x005F";
            done = at;
        }
    }
    AppendEscaped(to, text.substr(done));
}

// The sheet's name goes into an attribute, so it is escaped like a cell's text.
std::string XlsxWorkbook(const TTextSheet& sheet) {
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name=")";
    AppendEscaped(xml, sheet.Name);
    xml += R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    return xml;
}

// Fills a string of the caller's instead of returning one, so that the caller's wipe guard is in
// place before the first cell is copied.
void XlsxSheet(const TTextSheet& sheet, std::string& xml) {
    xml.reserve(XmlBound(sheet));
    // Assigning a literal copies it into the room just reserved; assigning a temporary string
    // could swap that buffer for a smaller one.
    xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          "\n"
          R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
          // The titles stay in view as the list scrolls.
          R"(<sheetViews><sheetView workbookViewId="0">)"
          R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)"
          R"(</sheetView></sheetViews>)"
          R"(<sheetFormatPr defaultRowHeight="15"/>)";
    // The format wants at least one col element inside cols, so without columns the whole element
    // is left out. Style 1 makes Text the format of the columns' unwritten cells too.
    if (sheet.Columns > 0) {
        xml += "<cols>";
        const std::vector<std::size_t> widths = Widths(sheet);
        for (std::size_t i = 0; i < widths.size(); ++i)
            xml += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) +
                   "\" width=\"" + std::to_string(widths[i]) + "\" style=\"1\" customWidth=\"1\"/>";
        xml += "</cols>";
    }
    xml += "<sheetData>";
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        const std::string number = std::to_string(r + 1);
        xml += "<row r=\"" + number + "\">";
        for (std::size_t c = 0; c < sheet.Rows[r].size(); ++c) {
            // An empty cell can be left out because each written one carries its own reference,
            // such as "C2", and so keeps its place.
            if (sheet.Rows[r][c].empty())
                continue;
            // The text stands in the cell itself, so no part for shared strings is needed, and
            // "007" stays text. The `s` value is an index into cellXfs of XlsxStyles, and
            // xml:space keeps blanks at either end.
            xml += "<c r=\"" + ColumnName(c) + number + "\" s=\"" + (r == 0 ? "2" : "1") +
                   "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
            AppendXlsxText(xml, sheet.Rows[r][c]);
            xml += "</t></is></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
}

// The part names here must agree with those in the content types and the two relationship parts,
// or a reader will not find them.
void WriteXlsx(const TTextSheet& sheet, TZipWriter& zip) {
    zip.Add("[Content_Types].xml", XlsxContentTypes, TZipWriter::Deflated);
    zip.Add("_rels/.rels", XlsxRels, TZipWriter::Deflated);
    zip.Add("xl/workbook.xml", XlsxWorkbook(sheet), TZipWriter::Deflated);
    zip.Add("xl/_rels/workbook.xml.rels", XlsxWorkbookRels, TZipWriter::Deflated);
    zip.Add("xl/styles.xml", XlsxStyles, TZipWriter::Deflated);
    std::string xml;
    // Declared after `xml`, so it is destroyed before it, while the string still exists, also when
    // an exception leaves the function.
    TWipeGuard wipeXml(xml);
    XlsxSheet(sheet, xml);
    zip.Add("xl/worksheets/sheet1.xml", xml, TZipWriter::Deflated);
}

// ods ----------------------------------------------------------------------------------------

constexpr char OdsMimeType[] = "application/vnd.oasis.opendocument.spreadsheet";

// Names the package's type, the same as in OdsMimeType, and its one content part; a part added in
// WriteOds belongs in this list too.
constexpr char OdsManifest[] =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    "\n"
    R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
    R"(<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
    R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
    R"(</manifest:manifest>)";

// A paragraph keeps its blanks only as elements: XML readers of it fold a run of spaces into one
// and drop those at either end.
void AppendOdsText(std::string& to, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\t') {
            to += "<text:tab/>";
            ++i;
            continue;
        }
        if (text[i] != ' ') {
            // Copies everything up to the next space or tab in one go; with none left, npos is cut
            // to the text's end.
            const std::size_t end = std::min(text.find_first_of(" \t", i), text.size());
            AppendEscaped(to, text.substr(i, end - i));
            i = end;
            continue;
        }
        // "a  b" has a run of 2 between letters: one plain space is written, the other becomes
        // `<text:s/>`. At the start or end of the text, or beside a tab, the whole run becomes an
        // element, so "  a" begins with `<text:s text:c="2"/>`.
        std::size_t run = std::min(text.find_first_not_of(' ', i), text.size()) - i;
        // One space between two other characters is written as it is.
        if (i > 0 && i + run < text.size() && text[i + run] != '\t' && text[i - 1] != '\t') {
            to += ' ';
            --run;
            ++i;
        }
        if (run > 0)
            to += run == 1 ? "<text:s/>" : "<text:s text:c=\"" + std::to_string(run) + "\"/>";
        // The plain space has already moved `i` by one and shortened `run`, so this lands just
        // past the run in either case.
        i += run;
    }
}

// `count` empty cells of `style`, where Calc would leave a cell of a Text column without a style.
void AppendOdsEmptyCells(std::string& to, std::string_view style, std::size_t count) {
    to += "<table:table-cell table:style-name=\"";
    to += style;
    to += count == 1 ? "\"/>"
                     : "\" table:number-columns-repeated=\"" + std::to_string(count) + "\"/>";
}

void OdsContent(const TTextSheet& sheet, std::string& xml) {
    xml.reserve(XmlBound(sheet));
    xml =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        "\n"
        R"(<office:document-content )"
        R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
        R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
        R"(xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" )"
        R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
        R"(office:version="1.2"><office:automatic-styles>)"
        // The data style Text ("@"), for the cells and the columns' default.
        R"(<number:text-style style:name="N100"><number:text-content/></number:text-style>)"
        R"(<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N100"/>)"
        R"(<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N100">)"
        R"(<style:text-properties fo:font-weight="bold"/></style:style>)";
    const std::vector<std::size_t> widths = Widths(sheet);
    // A character is about 2.3 mm wide in the default font.
    for (std::size_t i = 0; i < widths.size(); ++i)
        xml += "<style:style style:name=\"co" + std::to_string(i + 1) +
               "\" style:family=\"table-column\"><style:table-column-properties "
               "style:column-width=\"" +
               std::to_string((widths[i] * 23 + 9) / 10) + "mm\"/></style:style>";
    xml +=
        R"(</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=")";
    AppendEscaped(xml, sheet.Name);
    xml += "\">";
    for (std::size_t i = 0; i < widths.size(); ++i)
        xml += "<table:table-column table:style-name=\"co" + std::to_string(i + 1) +
               "\" table:default-cell-style-name=\"ce1\"/>";
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        xml += "<table:table-row>";
        const std::string style = r == 0 ? "ce2" : "ce1";
        for (const std::string& cell : sheet.Rows[r]) {
            if (cell.empty()) {
                xml += "<table:table-cell table:style-name=\"" + style + "\"/>";
                continue;
            }
            xml += "<table:table-cell table:style-name=\"" + style +
                   "\" office:value-type=\"string\"><text:p>";
            AppendOdsText(xml, cell);
            xml += "</text:p></table:table-cell>";
        }
        if (sheet.Rows[r].size() < sheet.Columns)
            AppendOdsEmptyCells(xml, style, sheet.Columns - sheet.Rows[r].size());
        xml += "</table:table-row>";
    }
    // Calc gives a column's default style only to the cells a sheet writes: the rest of the
    // sheet's rows are written too, as one repeated row of empty cells, so that what is typed
    // below the list is text as well.
    if (sheet.Columns > 0 && sheet.Rows.size() < SheetRows) {
        xml += "<table:table-row table:number-rows-repeated=\"" +
               std::to_string(SheetRows - sheet.Rows.size()) + "\">";
        AppendOdsEmptyCells(xml, "ce1", sheet.Columns);
        xml += "</table:table-row>";
    }
    xml += "</table:table></office:spreadsheet></office:body></office:document-content>";
}

void WriteOds(const TTextSheet& sheet, TZipWriter& zip) {
    // Its type is the first entry, stored, where a reader finds it at a fixed place.
    zip.Add("mimetype", OdsMimeType, TZipWriter::Stored);
    // The order of the entries after the type is free, as a reader finds them by name.
    zip.Add("META-INF/manifest.xml", OdsManifest, TZipWriter::Deflated);
    std::string xml;
    TWipeGuard wipeXml(xml);
    OdsContent(sheet, xml);
    zip.Add("content.xml", xml, TZipWriter::Deflated);
}

} // namespace

// Gives the reason in words that follow "it", or an empty string when the text can be written. An
// empty text passes.
std::string CellTextProblem(std::string_view text) {
    bool controls = false;
    const std::size_t length = TextLength(text, controls);
    // Must come before the length test, since npos is greater than the limit and would be reported
    // as a text too long.
    if (length == std::string_view::npos)
        return "it is not UTF-8 text";
    if (controls)
        return "it holds a control character";
    // The limit itself is allowed: 32767 units pass and 32768 do not. Characters beyond U+FFFF
    // count twice, so 16384 of them are already too many.
    if (length > CellLimit)
        return "it is longer than the " + std::to_string(CellLimit) +
               " characters a spreadsheet's cell holds";
    return {};
}

void WriteWorkbook(TWorkbookKind kind, const TTextSheet& sheet, std::ostream& out) {
    // Comes before the archive is opened, so a sheet refused here has put nothing into `out`.
    Check(sheet);
    TZipWriter zip(out);
    if (kind == TWorkbookKind::Xlsx)
        WriteXlsx(sheet, zip);
    else
        WriteOds(sheet, zip);
    // Called once all parts are added. An exception on the way skips it, and what `out` has
    // received by then is no complete workbook.
    zip.Finish();
}

} // namespace cadrelo
