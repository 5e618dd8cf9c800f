/*
 * Builds .xlsx and .ods files in memory as byte strings, without touching the disk. A list of
 * named parts is made first, by XlsxEntries or OdsEntries around the XML the test passes in, and
 * ZipEntries then turns that list into an archive. Between the two steps a test can change, add or
 * drop parts, or set an entry's fault fields; Xlsx and Ods do both steps at once when nothing
 * needs changing. The caller's XML goes in unescaped, so it must already be well formed for a
 * readable workbook.
 */
#pragma once

// Small workbooks made in the tests: XML parts put into a zip archive with zlib, with the faults
// a hostile archive may carry. Header-only; the test program links zlib.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cadrelo::testsupport {

// One part before zipping, with its content uncompressed. It is filled by braces in member order,
// as in {"mimetype", OdsMimeType, false}, so moving a member changes what those lists mean; values
// left out keep their defaults.
struct TZipEntry {
    std::string Name;
    std::string Bytes;
    bool Deflate = true;
    // Goes into both headers unchanged. It only marks the entry: the data written is the same
    // whatever the flags say.
    std::uint16_t Flags = 0; // 1: marked encrypted
    bool WrongCrc = false;
};

// Zip numbers are little-endian, so the low byte goes first whatever the host's byte order. Bits
// above the lowest 16 are dropped, so a longer name or a larger count would wrap.
inline void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}

// Low half first: 0x04034b50 gives 0x4b50 and then 0x0403, so the bytes are 50 4B 03 04, the "PK"
// mark of a local header.
inline void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline std::string RawDeflate(const std::string& bytes) {
    z_stream stream{};
    // Negative window bits ask zlib for a bare deflate stream. A zip entry holds just that, and
    // the zlib header and checksum would make it unreadable.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size for this stream's settings, so the single Z_FINISH
    // call below has room to end the stream. It must come after deflateInit2, which fixes those
    // settings.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    // Cuts the worst-case buffer down to the bytes produced; the zeros left behind would otherwise
    // count in the entry's compressed size. Empty input still gives a short, valid stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The archive of `parts`, in their order; `disk` goes into the end record as its disk number.
inline std::string ZipEntries(const std::vector<TZipEntry>& parts, std::uint16_t disk = 0) {
    std::string out, directory;
    for (const TZipEntry& part : parts) {
        const std::string data = part.Deflate ? RawDeflate(part.Bytes) : part.Bytes;
        // Zip defines the checksum over the uncompressed content, so it is taken from part.Bytes
        // and not from data.
        std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(part.Bytes.data()),
                                             static_cast<uInt>(part.Bytes.size())));
        // Flipping one bit ensures a mismatch with the content. Both headers get the same wrong
        // value, so they still agree with each other.
        if (part.WrongCrc)
            crc ^= 1;
        // Taken before the local header is appended, as the directory must point at the header's
        // start. For an .ods file the first entry is at 0 and the second at 84: 30 fixed bytes, 8
        // of the name "mimetype" and 46 of its content.
        const auto offset = static_cast<std::uint32_t>(out.size());
        // Writes either header of the part. The two share the fields from the version needed to
        // the extra length; the central one adds the version made by in front, and the comment
        // length, disk, attributes and offset behind. The field order is the format itself.
        const auto header = [&](std::string& to, bool central) {
            Put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                Put16(to, 20);
            Put16(to, 20);
            Put16(to, part.Flags);
            // Method 8 is deflate, 0 is stored; for a stored part the two sizes below are equal.
            Put16(to, part.Deflate ? 8 : 0);
            Put32(to, 0); // time and date
            Put32(to, crc);
            Put32(to, static_cast<std::uint32_t>(data.size()));
            Put32(to, static_cast<std::uint32_t>(part.Bytes.size()));
            Put16(to, static_cast<std::uint32_t>(part.Name.size()));
            Put16(to, 0);
            if (central) {
                Put16(to, 0); // comment
                Put16(to, 0); // disk
                Put16(to, 0);
                Put32(to, 0);
                Put32(to, offset);
            }
            to += part.Name;
        };
        header(out, false);
        out += data;
        // Directory records gather in their own string, because they must follow the last part's
        // data.
        header(directory, true);
    }
    // Must be read before the directory is appended, since the end record gives where it starts.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    // Written twice: the number of this disk and that of the disk where the directory starts. The
    // entries keep disk 0, so a nonzero value claims a split archive in the end record alone.
    Put16(out, disk);
    Put16(out, disk);
    Put16(out, static_cast<std::uint32_t>(parts.size()));
    Put16(out, static_cast<std::uint32_t>(parts.size()));
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

// The styles of XlsxEntries' sheets: s="1" a built-in date, "2" a custom time, "3" a custom date,
// "4" a custom number with text in quotes, "5" the built-in "0", "6" Text ("@"), "7" a custom
// General.
inline const std::string XlsxStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="h:mm"/>)"
    R"(<numFmt numFmtId="165" formatCode="yyyy\-mm\-dd"/>)"
    R"(<numFmt numFmtId="166" formatCode="0&quot; days&quot;"/>)"
    R"(<numFmt numFmtId="167" formatCode="GENERAL"/></numFmts>)"
    R"(<cellXfs count="8"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/>)"
    R"(<xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="1"/><xf numFmtId="49"/>)"
    R"(<xf numFmtId="167"/></cellXfs></styleSheet>)";

// The parts of an .xlsx file whose first sheet (listed first, but not the first by its number or
// name) has `sheetData` inside its <sheetData>, with the shared strings `shared` (<si> elements).
inline std::vector<TZipEntry> XlsxEntries(const std::string& sheetData,
                                          const std::string& shared = {}) {
    // Starts with a space so that it can directly follow an element's name.
    const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    // Serves both as the namespace of r:id and as the start of each relationship's Type.
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The way to the data is List, rId7, then the target "/xl/worksheets/./list.xml", which names
    // the entry xl/worksheets/list.xml only once the leading slash and the "." are resolved. The
    // other targets are relative to xl/. A reader that picks sheet1.xml, sheetId 1 or rId1 gets
    // "not this sheet" instead.
    return {
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook" + ns + " xmlns:r=\"" + rels +
                                "\"><sheets><sheet name=\"List\" sheetId=\"2\" r:id=\"rId7\"/>"
                                "<sheet name=\"Other\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                "</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rels +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId7\" Type=\"" +
             rels +
             "/worksheet\" Target=\"/xl/worksheets/./list.xml\"/>"
             "<Relationship Id=\"rId3\" Type=\"" +
             rels +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
             "<Relationship Id=\"rId4\" Type=\"" +
             rels +
             "/styles\" Target=\"styles.xml\"/>"
             "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet" + ns +
                                         "><sheetData><row r=\"1\"><c r=\"A1\" "
                                         "t=\"inlineStr\"><is><t>not this sheet</t></is></c></row>"
                                         "</sheetData></worksheet>"},
        {"xl/worksheets/list.xml", "<?xml version=\"1.0\"?><worksheet" + ns + "><sheetData>" +
                                       sheetData + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst" + ns + ">" + shared + "</sst>"},
        {"xl/styles.xml", XlsxStyles},
    };
}

inline std::string Xlsx(const std::string& sheetData, const std::string& shared = {}) {
    return ZipEntries(XlsxEntries(sheetData, shared));
}

inline const std::string OdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

// The parts of an .ods file whose first table holds `rows` (table:table-row elements), with a
// second table after it; `styles` are the content's automatic styles, `before` tables before it.
inline std::vector<TZipEntry> OdsEntries(const std::string& rows, const std::string& styles = {},
                                         const std::string& before = {}) {
    // The mimetype part comes first and is stored, as OpenDocument asks, so the type can be read
    // near the start of the file without inflating. Fragments passed in can use the prefixes
    // declared on the root element: office, table, text, calcext, style and number.
    return {
        {"mimetype", OdsMimeType, false},
        {"META-INF/manifest.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">)"
         R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
         R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)"},
        {"content.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)"
         R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
         R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
         R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
         R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0")"
         R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
         R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")"
         R"( office:version="1.3"><office:automatic-styles>)" +
             styles + R"(</office:automatic-styles><office:body><office:spreadsheet>)" + before +
             R"(<table:table table:name="List"><table:table-column table:number-columns-repeated="1024"/>)" +
             rows +
             R"(</table:table><table:table table:name="Other"><table:table-row><table:table-cell)"
             R"( office:value-type="string"><text:p>not this sheet</text:p></table:table-cell>)"
             R"(</table:table-row></table:table></office:spreadsheet></office:body>)"
             R"(</office:document-content>)"},
    };
}

inline std::string Ods(const std::string& rows, const std::string& styles = {},
                       const std::string& before = {}) {
    return ZipEntries(OdsEntries(rows, styles, before));
}

} // namespace cadrelo::testsupport
