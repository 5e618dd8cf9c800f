// The workbooks export writes: valid zip archives, read back here as a zip reader reads them, whose
// every cell is a text cell holding its text exactly, under a title row, in columns formatted as
// Text.

#include "workbook/WorkbookWriter.h"
// With the reader's header: the two share one kind of workbook.
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

namespace {

// Writes one small sheet with WriteWorkbook in both formats and reads the bytes back with a zip
// reader and two XML readers built here from zlib and regular expressions. The path is Written,
// then Unzip, then Part to pick an entry, then XlsxCells or OdsCells, which turn its XML into
// "place=text" strings. Those lists are compared whole with the one Expected derives from the same
// Sheet, so a lost, added, moved or altered cell fails the test. The last test feeds single texts
// to CellTextProblem and WriteWorkbook to settle which are accepted.
struct TEntry {
    std::string Name;
    // 0 is stored and 8 is deflated; -1 stands until the directory has been read.
    int Method = -1;
    // The unpacked content, whichever method the archive used.
    std::string Bytes;
};

// Reads a little-endian number of up to four bytes, starting from its highest byte: 50 4B 05 06
// gives 0x06054B50. The cast to unsigned char keeps bytes from 80 up from being sign-extended over
// the rest. Reading past the end makes at() throw, which fails the test instead of giving a wrong
// number.
std::uint32_t Le(const std::string& zip, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(zip.at(at + i));
    return value;
}

// The entries of `zip` in the central directory's order, each checked against its local header,
// inflated to the size the directory gives and checked against its CRC-32.
std::vector<TEntry> Unzip(const std::string& zip) {
    // The checks below are EXPECT and not ASSERT because a fatal assertion needs a function that
    // returns void; after a failed one the reading goes on.
    std::vector<TEntry> entries;
    // The end record is 22 bytes long when the archive has no comment, so it is looked for at
    // exactly that distance from the end and not searched for.
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(Le(zip, end, 4), 0x06054B50u) << "no end record at the very end";
    const std::size_t count = Le(zip, end + 10, 2), size = Le(zip, end + 12, 4);
    std::size_t at = Le(zip, end + 16, 4);
    EXPECT_EQ(at + size, end) << "the central directory does not end at the end record";
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(Le(zip, at, 4), 0x02014B50u);
        // Sizes, CRC and method are taken from the directory record, whose fixed part is 46 bytes;
        // the local header, with a fixed part of 30 bytes, must then repeat them.
        TEntry entry;
        entry.Method = int(Le(zip, at + 10, 2));
        const std::uint32_t crc = Le(zip, at + 16, 4), packed = Le(zip, at + 20, 4),
                            unpacked = Le(zip, at + 24, 4);
        const std::size_t name = Le(zip, at + 28, 2), local = Le(zip, at + 42, 4);
        entry.Name = zip.substr(at + 46, name);
        // Moves on to the next directory record, past this one's name, extra field and comment.
        // The fields of this record have to be read before this step.
        at += 46 + name + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
        EXPECT_EQ(Le(zip, local, 4), 0x04034B50u) << entry.Name;
        // With bit 3 set, the CRC and sizes would follow the data and the local header would not
        // carry them, so the three comparisons below would mean nothing.
        EXPECT_EQ(Le(zip, local + 6, 2) & 8, 0u) << entry.Name << ": no data descriptor";
        EXPECT_EQ(int(Le(zip, local + 8, 2)), entry.Method) << entry.Name;
        EXPECT_EQ(Le(zip, local + 14, 4), crc) << entry.Name;
        EXPECT_EQ(Le(zip, local + 18, 4), packed) << entry.Name;
        EXPECT_EQ(Le(zip, local + 22, 4), unpacked) << entry.Name;
        EXPECT_EQ(zip.substr(local + 30, Le(zip, local + 26, 2)), entry.Name);
        // The data starts after the local header's own name and extra field. The lengths are read
        // from that header because its extra field may differ from the directory's.
        const std::string data =
            zip.substr(local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2), packed);
        if (entry.Method == 0) {
            entry.Bytes = data;
        } else {
            EXPECT_EQ(entry.Method, 8) << entry.Name;
            entry.Bytes.resize(unpacked);
            z_stream zs{};
            // Negative window bits select raw deflate, the form zip entries use, without a zlib
            // header or checksum.
            EXPECT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
            // The cast only satisfies zlib's non-const pointer; inflate does not write to its
            // input.
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            zs.avail_in = uInt(data.size());
            zs.next_out = reinterpret_cast<Bytef*>(entry.Bytes.data());
            zs.avail_out = uInt(entry.Bytes.size());
            // The output buffer has just the promised size, so a stream that unpacks to more
            // cannot reach Z_STREAM_END. One that unpacks to less does reach it, and is caught by
            // the total_out check.
            EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END) << entry.Name;
            EXPECT_EQ(zs.total_out, unpacked) << entry.Name;
            inflateEnd(&zs);
        }
        EXPECT_EQ(
            crc32(0, reinterpret_cast<const Bytef*>(entry.Bytes.data()), uInt(entry.Bytes.size())),
            crc)
            << entry.Name;
        entries.push_back(entry);
    }
    return entries;
}

// Returns a reference into `entries`, which must therefore outlive it. When the name is missing,
// the test is marked as failed and the static empty string gives the caller something valid to
// refer to.
const std::string& Part(const std::vector<TEntry>& entries, const std::string& name) {
    static const std::string none;
    for (const TEntry& entry : entries)
        if (entry.Name == name)
            return entry.Bytes;
    ADD_FAILURE() << "no part " << name;
    return none;
}

// "&amp;" is decoded last: "&amp;lt;" must become the text "&lt;", and decoding the ampersand
// first would turn it into "<".
std::string Unescape(std::string text) {
    for (const auto& [coded, plain] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                       {"&gt;", ">"},
                                       {"&quot;", "\""},
                                       {"&apos;", "'"},
                                       {"&amp;", "&"}})
        for (std::size_t at; (at = text.find(coded)) != std::string::npos;)
            text.replace(at, coded.size(), plain);
    return text;
}

// A cell's place and text as read back: "B3=text".
using TCells = std::vector<std::string>;

// Good for indexes 0 to 25, a single letter; XlsxCells also relies on the column being one letter.
std::string ColumnName(std::size_t index) {
    return std::string(1, char('A' + index));
}

// xlsx: each cell must be an inline string; its text decoded as Excel decodes it, "_xHHHH_"
// included. Title cells bear style 2 (bold Text), the others style 1 (Text).
TCells XlsxCells(const std::string& sheet) {
    TCells cells;
    // The blank after "<c" keeps "<cols>" and "<col ...>" from being taken for cells.
    const std::regex cell(R"(<c ([^>]*)>(.*?)</c>)");
    // The xml:space attribute is required, since leading and trailing blanks may be dropped
    // without it. No markup is allowed within the text.
    const std::regex text(R"(^<is><t xml:space="preserve">([^<]*)</t></is>$)");
    const std::regex coded("_x([0-9A-Fa-f]{4})_");
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell);
         it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1], inner = (*it)[2];
        std::smatch m;
        // The attributes have to begin with r=", three characters, and the place runs to the next
        // quote: r="B3" gives "B3".
        const std::string place = attributes.substr(3, attributes.find('"', 3) - 3);
        EXPECT_NE(attributes.find("t=\"inlineStr\""), std::string::npos) << place;
        // What follows the column letter is the row number, so "A1" is a title cell and "A11"
        // would not be.
        EXPECT_NE(attributes.find(place.substr(1) == "1" ? "s=\"2\"" : "s=\"1\""),
                  std::string::npos)
            << place;
        EXPECT_TRUE(std::regex_match(inner, m, text)) << place << ": " << inner;
        // XML entities are undone first, then the "_xHHHH_" codes, which belong to the text within
        // the XML. If the match above failed, m[1] is empty and the cell is still listed, without
        // text.
        std::string decoded = Unescape(m[1]), plain;
        std::smatch code;
        // What is decoded moves to `plain` and only the remainder is searched again, so a decoded
        // character can't become part of another code. "_x005F_x0041_" gives "_" and leaves
        // "x0041_", which is no code, so the result is "_x0041_". A bare "_x0041_" would give "A".
        while (std::regex_search(decoded, code, coded)) {
            plain += code.prefix().str() + char(std::stoi(code[1], nullptr, 16));
            decoded = code.suffix();
        }
        cells.push_back(place + "=" + plain + decoded);
    }
    return cells;
}

// ods: each cell with content must be a string cell; its paragraph read as the format says:
// a run of written spaces is one space, none at either end, the rest coded as elements.
TCells OdsCells(const std::string& content) {
    TCells cells;
    const std::regex row("<table:table-row>(.*?)</table:table-row>");
    // The attributes match lazily so that the slash of an empty cell is left to the second group.
    // A greedy match would swallow it and run on to the end of a later cell.
    const std::regex cell("<table:table-cell ([^>]*?)(/>|>(.*?)</table:table-cell>)");
    // The delimiter "re" is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    const std::regex part(R"re(<text:s text:c="(\d+)"/>|<text:s/>|<text:tab/>|[^<]+)re");
    std::size_t r = 0;
    for (auto rows = std::sregex_iterator(content.begin(), content.end(), row);
         rows != std::sregex_iterator(); ++rows, ++r) {
        const std::string cellsXml = (*rows)[1];
        std::size_t c = 0;
        // `c` also counts empty cells, which keeps the places right: in row 3 the second cell is
        // empty and "1E5" is still C3.
        for (auto it = std::sregex_iterator(cellsXml.begin(), cellsXml.end(), cell);
             it != std::sregex_iterator(); ++it, ++c) {
            const std::string attributes = (*it)[1], inner = (*it)[3];
            const std::string place = ColumnName(c) + std::to_string(r + 1);
            EXPECT_NE(
                attributes.find(r == 0 ? "table:style-name=\"ce2\"" : "table:style-name=\"ce1\""),
                std::string::npos)
                << place;
            // An empty cell is skipped only after its style was checked, so it has to be formatted
            // as Text too.
            if ((*it)[2] == "/>")
                continue;
            EXPECT_NE(attributes.find("office:value-type=\"string\""), std::string::npos) << place;
            if (!inner.starts_with("<text:p>") || !inner.ends_with("</text:p>")) {
                ADD_FAILURE() << place << " holds no single paragraph: " << inner;
                continue;
            }
            // Cuts off the 8 characters of the opening tag and the 9 of the closing one, 17
            // together.
            const std::string paragraph = inner.substr(8, inner.size() - 17);
            // A written space waits for what follows it: none is kept at either end.
            std::string text;
            bool space = false;
            // Adds a piece, preceded by the one space that may be waiting. "Anna <text:s/>Berg"
            // reads as two spaces: the written one waits, and the coded one brings it along.
            const auto put = [&](const std::string& what) {
                text += (space ? " " : "") + what;
                space = false;
            };
            for (auto p = std::sregex_iterator(paragraph.begin(), paragraph.end(), part);
                 p != std::sregex_iterator(); ++p) {
                const std::string piece = (*p)[0];
                if (piece == "<text:tab/>")
                    put("\t");
                else if (piece == "<text:s/>")
                    put(" ");
                else if (piece.starts_with("<text:s "))
                    put(std::string(std::stoul((*p)[1]), ' '));
                else
                    for (const char ch : Unescape(piece))
                        if (ch != ' ')
                            put(std::string(1, ch));
                        else
                            space = !text.empty();
            }
            cells.push_back(place + "=" + text);
        }
    }
    return cells;
}

const TTextSheet Sheet{"MAC list",
                       {{"# MAC", "Name", "Password"},
                        {"0004F2A1B2C1", "Anna  Berg", "0101"},
                        {"805E00000009", "", "1E5"},
                        {"000E00000001", "  two blanks before, two after  ", "=1+1"},
                        {"001122334455", "a\tb \t c", "<&>\"'"},
                        {"0004f2a1b2c6", "Zo\xC3\xAB \xF0\x9F\x93\x9E", "_x0041_ and _X004_"},
                        {"0004F2A1B2C7", "short row"}},
                       3};

// Every cell given, by its place, with its exact text; empty ones are no cells.
TCells Expected() {
    // Goes row by row, then column by column, the order in which both readers meet the cells, as
    // the lists are compared in order. The 18 texts give 17 entries, B3 being empty.
    TCells cells;
    for (std::size_t r = 0; r < Sheet.Rows.size(); ++r)
        for (std::size_t c = 0; c < Sheet.Rows[r].size(); ++c)
            if (!Sheet.Rows[r][c].empty())
                cells.push_back(ColumnName(c) + std::to_string(r + 1) + "=" + Sheet.Rows[r][c]);
    return cells;
}

std::string Written(TWorkbookKind kind) {
    std::ostringstream out;
    WriteWorkbook(kind, Sheet, out);
    return out.str();
}

TEST(WorkbookWriter, XlsxHoldsEveryCellAsTextInTextColumns) {
    const std::vector<TEntry> entries = Unzip(Written(TWorkbookKind::Xlsx));
    std::vector<std::string> names;
    for (const TEntry& entry : entries)
        names.push_back(entry.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                               "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                               "xl/styles.xml", "xl/worksheets/sheet1.xml"}));
    const std::string& sheet = Part(entries, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(XlsxCells(sheet), Expected());
    // Style 1 is Text, style 2 Text in bold; each column's default is Text, and wide enough.
    const std::string& styles = Part(entries, "xl/styles.xml");
    // Starts at cellXfs so that xf records of an earlier cellStyleXfs list are not counted. A
    // cell's style number is an index into this list, which is why the order of the formats
    // matters.
    const std::string xfs = styles.substr(styles.find("<cellXfs"));
    const std::regex xf("<xf [^>]*numFmtId=\"(\\d+)\"");
    std::vector<std::string> formats;
    for (auto it = std::sregex_iterator(xfs.begin(), xfs.end(), xf); it != std::sregex_iterator();
         ++it)
        formats.push_back((*it)[1]);
    EXPECT_EQ(formats, (std::vector<std::string>{"0", "49", "49"}));
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
    // Each width is two more than the longest text in its column, 12, 32 and 18 characters. The
    // closing tag in the pattern shows that no fourth column follows.
    EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"14\" style=\"1\" customWidth=\"1\"/>"
                         "<col min=\"2\" max=\"2\" width=\"34\" style=\"1\" customWidth=\"1\"/>"
                         "<col min=\"3\" max=\"3\" width=\"20\" style=\"1\" customWidth=\"1\"/>"
                         "</cols>"),
              std::string::npos);
    EXPECT_NE(Part(entries, "xl/workbook.xml").find("<sheet name=\"MAC list\""), std::string::npos);
}

TEST(WorkbookWriter, OdsHoldsEveryCellAsTextAfterItsStoredMimeType) {
    const std::string zip = Written(TWorkbookKind::Ods);
    // A reader finds the type at a fixed place: the first entry, stored, named "mimetype".
    EXPECT_EQ(zip.substr(30, 8 + 46), "mimetypeapplication/vnd.oasis.opendocument.spreadsheet");
    const std::vector<TEntry> entries = Unzip(zip);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, "mimetype");
    EXPECT_EQ(entries[0].Method, 0);
    EXPECT_NE(Part(entries, "META-INF/manifest.xml").find("manifest:full-path=\"content.xml\""),
              std::string::npos);
    const std::string& content = Part(entries, "content.xml");
    EXPECT_EQ(OdsCells(content), Expected());
    // Both cell styles use the text data style, and every column takes the plain one by default.
    EXPECT_NE(content.find("<number:text-style style:name=\"N100\"><number:text-content/>"),
              std::string::npos);
    EXPECT_NE(content.find("style:name=\"ce1\" style:family=\"table-cell\" "
                           "style:data-style-name=\"N100\""),
              std::string::npos);
    EXPECT_NE(content.find("style:name=\"ce2\" style:family=\"table-cell\" "
                           "style:data-style-name=\"N100\"><style:text-properties "
                           "fo:font-weight=\"bold\""),
              std::string::npos);
    for (int column = 1; column <= 3; ++column)
        EXPECT_NE(content.find("<table:table-column table:style-name=\"co" +
                               std::to_string(column) +
                               "\" table:default-cell-style-name=\"ce1\"/>"),
                  std::string::npos)
            << column;
    EXPECT_NE(content.find("style:column-width=\"79mm\""), std::string::npos);
    // Calc gives a column's default only to the cells written: a short row is written to the
    // last Text column, and the sheet's other rows, to its last one, as one row of Text cells.
    EXPECT_NE(content.find("<text:p>short row</text:p></table:table-cell><table:table-cell "
                           "table:style-name=\"ce1\"/></table:table-row>"),
              std::string::npos);
    EXPECT_TRUE(content.ends_with(
        "<table:table-row table:number-rows-repeated=\"1048569\"><table:table-cell "
        "table:style-name=\"ce1\" table:number-columns-repeated=\"3\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>"));
}

// The same sheet makes the same bytes: a deployment exported twice compares equal.
TEST(WorkbookWriter, TheSameSheetMakesTheSameBytes) {
    for (TWorkbookKind kind : {TWorkbookKind::Xlsx, TWorkbookKind::Ods})
        EXPECT_EQ(Written(kind), Written(kind));
}

TEST(WorkbookWriter, RefusesWhatNoCellHolds) {
    // A tab is allowed but a line break is not. The bytes refused as UTF-8 are a lone lead byte,
    // two overlong forms, a surrogate (ED A0 80 is U+D800) and a value past U+10FFFF (F4 90 80 80
    // is U+110000). U+FFFE is valid UTF-8, yet it is refused along with the control characters.
    const struct {
        std::string Text;
        // Empty when the text is accepted.
        const char* Problem;
    } cases[] = {
        {"Zo\xC3\xAB \xF0\x9F\x93\x9E\t", ""},
        {std::string(32767, 'a'), ""},
        {"caf\xE9", "it is not UTF-8 text"},
        {"\xC3", "it is not UTF-8 text"},
        {"\xC0\xAF", "it is not UTF-8 text"},
        {"\xE0\x80\xAF", "it is not UTF-8 text"},
        {"\xED\xA0\x80", "it is not UTF-8 text"},
        {"\xF4\x90\x80\x80", "it is not UTF-8 text"},
        {"a\x01z", "it holds a control character"},
        {"a\nz", "it holds a control character"},
        {"\xEF\xBF\xBE", "it holds a control character"},
        {std::string(32768, 'a'), "it is longer than the 32767 characters a spreadsheet's cell "
                                  "holds"},
        // Characters beyond U+FFFF count twice.
        {[] {
             std::string text;
             // 16384 characters at two units each make 32768, one more than a cell holds.
             for (int i = 0; i < 16384; ++i)
                 text += "\xF0\x9F\x93\x9E";
             return text;
         }(),
         "it is longer than the 32767 characters a spreadsheet's cell holds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellTextProblem(c.Text), c.Problem) << c.Text.substr(0, 20);
        std::ostringstream out;
        // The text under test comes second, after a good cell, so a refusal must also come when
        // the trouble is not in the first cell.
        const TTextSheet sheet{"s", {{"ok", c.Text}}, 2};
        // Accepted texts are written as xlsx and refused ones as ods.
        if (*c.Problem == '\0')
            EXPECT_NO_THROW(WriteWorkbook(TWorkbookKind::Xlsx, sheet, out));
        else
            EXPECT_THROW(WriteWorkbook(TWorkbookKind::Ods, sheet, out), std::exception);
    }
}

// Each kind has one name, its files' extension, and a name is taken only as it is spelt.
TEST(WorkbookWriterKind, NamesEachKindByItsExtension) {
    const struct {
        const char* Name;
        bool Known;
        TWorkbookKind Kind;
    } cases[] = {
        {"xlsx", true, TWorkbookKind::Xlsx},
        {"ods", true, TWorkbookKind::Ods},
        {"XLSX", false, {}},
        {"Ods", false, {}},
        {".ods", false, {}},
        {"xls", false, {}},
        {"csv", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        TWorkbookKind kind =
            c.Kind == TWorkbookKind::Xlsx ? TWorkbookKind::Ods : TWorkbookKind::Xlsx;
        EXPECT_EQ(WorkbookKindNamed(c.Name, kind), c.Known) << c.Name;
        if (c.Known) {
            EXPECT_EQ(kind, c.Kind) << c.Name;
            EXPECT_STREQ(WorkbookKindName(kind), c.Name);
        }
    }
}

} // namespace

} // namespace cadrelo
