/*
 * Reads the first sheet of an .xlsx or .ods workbook held in memory and hands its rows that have
 * values to a callback, in file order. ReadWorkbook chooses the format by the zip's entries. For
 * .xlsx the relationships, shared strings and styles are read before the sheet, since cells are
 * resolved as they close; for .ods content.xml holds it all. Both readers refill one TWorkbookRow,
 * so the callback must copy what it keeps. Refusals leave as EWorkbookError, possibly after some
 * rows were already delivered.
 */
#include "workbook/Workbook.h"

#include "workbook/Xml.h"
#include "workbook/Zip.h"

#include <algorithm>
#include <vector>

namespace cadrelo {

namespace {

// ReadWorkbook tests this before it opens the zip, so such a file gets advice on how to save it
// instead of a zip error.
constexpr std::string_view CompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// The mimetype entry must equal this exactly; a longer type that merely begins with it is refused.
constexpr std::string_view OdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

// The words are a predicate without a subject ("holds no sheet"), a form that new messages should
// keep. Since it does not return, callers need no code after it.
[[noreturn]] void Refuse(const std::string& why) {
    throw EWorkbookError(why);
}

// A count or a number in an attribute, saturating at `most` + 1; false when it is no number.
bool ReadCount(std::string_view text, std::uint64_t most, std::uint64_t& value) {
    // An empty text returns before value is touched, so the caller's default stays.
    if (text.empty())
        return false;
    // From here value is overwritten even when the result is false: "12x" leaves 12. A caller that
    // wants a default after a failure has to set it again.
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Clamping at each digit keeps a long number from wrapping round to a small one. With most
        // = 5, "123" goes 1, 6, 6, and the caller sees a value above its limit.
        value = std::min(most + 1, value * 10 + static_cast<std::uint64_t>(c - '0'));
    }
    return true;
}

// ----- Office Open XML

// A text of the sheet as written: "_xHHHH_" codes the UTF-16 unit HHHH (a character XML cannot
// hold, or an underscore that would begin such a code itself, "_x005F_"); a high and a low
// surrogate coded one after the other are one character. A code that makes no character is left
// as it stands.
std::string DecodeXlsxText(std::string_view text) {
    // Reads one seven-character code at `at`. The length test comes first because the later tests
    // index up to at + 6; it also makes the look-ahead for a low surrogate at the end of the text
    // fail quietly.
    const auto unit = [&](std::size_t at, std::uint32_t& value) {
        if (at + 7 > text.size() || text.substr(at, 2) != "_x" || text[at + 6] != '_')
            return false;
        value = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            // Four bits for each digit, the highest first: "0041" goes 0, 0, 4, 0x41.
            value = value << 4 | std::uint32_t(digit);
        }
        return true;
    };
    std::string decoded;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = 0, low = 0;
        // Three cases are copied as they stand: no code here, a low surrogate on its own, and a
        // high one without a low one right after it.
        if (!unit(at, code) || (code >= 0xDC00 && code <= 0xDFFF) ||
            (code >= 0xD800 && code <= 0xDBFF &&
             !(unit(at + 7, low) && low >= 0xDC00 && low <= 0xDFFF))) {
            // Only one character is passed over, because a code can begin at the next one:
            // "__x0041_" becomes "_A".
            decoded += text[at++];
            continue;
        }
        // The whole code is consumed, so what it yields is not decoded again: "_x005F_x0041_"
        // gives "_x0041_" and not "A".
        at += 7;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Each surrogate carries ten bits above 0x10000: 0xD83D and 0xDE00 give 0x10000 +
            // 0xF400 + 0x200 = 0x1F600. The second code is then consumed too.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            at += 7;
        }
        // The character is written as UTF-8, in one to four bytes by its size: 0xE9 becomes 0xC3
        // 0xA9. Lone surrogates were left as text above, so none is encoded here.
        if (code < 0x80) {
            decoded += char(code);
        } else if (code < 0x800) {
            decoded += char(0xC0 | code >> 6);
            decoded += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            decoded += char(0xE0 | code >> 12);
            decoded += char(0x80 | (code >> 6 & 0x3F));
            decoded += char(0x80 | (code & 0x3F));
        } else {
            decoded += char(0xF0 | code >> 18);
            decoded += char(0x80 | (code >> 12 & 0x3F));
            decoded += char(0x80 | (code >> 6 & 0x3F));
            decoded += char(0x80 | (code & 0x3F));
        }
    }
    return decoded;
}

// The path of a part that `target` names from a part in `folder` ("xl/"), "." and ".." resolved.
std::string ResolveEntry(const std::string& folder, std::string_view target) {
    // A leading slash counts from the archive's root and drops the folder: "/xl/worksheets/a.xml"
    // and "worksheets/a.xml" from "xl/" give the same path.
    std::string joined =
        target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> segments;
    std::size_t from = 0;
    // With <= a path that ends in a slash gets one more turn with an empty segment, which is
    // dropped below; `from` passes the size after the last segment and ends the loop.
    while (from <= joined.size()) {
        std::size_t slash = joined.find('/', from);
        if (slash == std::string::npos)
            slash = joined.size();
        const std::string segment = joined.substr(from, slash - from);
        // Each ".." takes back the segment before it: "xl/../data/a.xml" gives "data/a.xml". With
        // nothing left to take back the path would leave the archive, so it is refused.
        if (segment == "..") {
            if (segments.empty())
                Refuse("names a sheet outside the workbook (" + std::string(target) + ")");
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        from = slash + 1;
    }
    std::string path;
    for (const std::string& segment : segments)
        path += (path.empty() ? "" : "/") + segment;
    return path;
}

// Paths from the archive's root, as ResolveEntry gives them. FindXlsxEntries checks that Sheet is
// in the zip; the other two may name parts that are not there, which their readers check.
struct TRelationships {
    std::string Sheet;         // the first sheet's part
    std::string SharedStrings; // empty when there is none
    std::string Styles;        // empty when there is none
};

// Reads `part`, refusing it as malformed XML with the part's name in the words.
template <typename Visit> void ReadXmlEntry(TZipReader& zip, const std::string& part, Visit visit) {
    // The text is declared outside the try block and so outlives the reader that works on it.
    const std::string text = zip.Read(part);
    try {
        TXmlReader xml(text);
        // The visitor may return before the part's end, and no further events are then asked for.
        // The first sheet's name and the first OpenDocument table are found that way.
        visit(xml);
    } catch (const EXmlError& e) {
        // The parser's message is put after "that", so it has to read as a predicate as well.
        Refuse("holds a part " + part + " that " + e.Message());
    }
}

// Works in two steps: the first sheet element in xl/workbook.xml gives a relationship id, and the
// relationships part turns that id into a path. The same pass picks up the shared strings and
// styles by their type.
TRelationships FindXlsxEntries(TZipReader& zip) {
    std::string sheetId;
    bool found = false;
    ReadXmlEntry(zip, "xl/workbook.xml", [&](TXmlReader& xml) {
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;)
            if (event == TXmlReader::Start && xml.Name() == "sheet") {
                // The relationships are keyed by this id, not by the sheet's name or its sheetId.
                if (const std::string* id = xml.Attribute("id"))
                    sheetId = *id;
                found = true;
                // Leaves the visitor at the first sheet in document order; whether that sheet is
                // hidden is not looked at.
                return;
            }
    });
    // An empty id is refused as well, since it could otherwise match a relationship whose Id is
    // empty.
    if (!found || sheetId.empty())
        Refuse("names no sheet in xl/workbook.xml");

    TRelationships parts;
    const std::string rels = "xl/_rels/workbook.xml.rels";
    if (!zip.Has(rels))
        Refuse("lacks its part " + rels + ", which finds the sheets");
    ReadXmlEntry(zip, rels, [&](TXmlReader& xml) {
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            if (event != TXmlReader::Start || xml.Name() != "Relationship")
                continue;
            const std::string* id = xml.Attribute("Id");
            const std::string* type = xml.Attribute("Type");
            const std::string* target = xml.Attribute("Target");
            const std::string* mode = xml.Attribute("TargetMode");
            // An external target lies outside the archive, so it cannot name a part to read.
            if (target == nullptr || (mode != nullptr && *mode == "External"))
                continue;
            // The sheet is known by its id alone; the other two by the end of their type, because
            // the transitional and strict forms of the format put different addresses before it.
            if (id != nullptr && *id == sheetId)
                parts.Sheet = ResolveEntry("xl/", *target);
            else if (type != nullptr && type->ends_with("/sharedStrings"))
                parts.SharedStrings = ResolveEntry("xl/", *target);
            else if (type != nullptr && type->ends_with("/styles"))
                parts.Styles = ResolveEntry("xl/", *target);
        }
    });
    // Only the sheet is required. A workbook of plain numbers can do without shared strings and
    // styles.
    if (parts.Sheet.empty() || !zip.Has(parts.Sheet))
        Refuse("names a first sheet that it does not hold");
    return parts;
}

// The shared strings, one after another in one buffer: a large table costs no more than its text.
class TSharedStrings {
public:
    // A missing part leaves the table empty and is no error by itself; a cell that then names a
    // string is refused by ReadXlsx.
    void Read(TZipReader& zip, const std::string& part) {
        if (part.empty() || !zip.Has(part))
            return;
        ReadXmlEntry(zip, part, [&](TXmlReader& xml) {
            std::size_t phonetic = 0; // depth inside a phonetic reading, which is no part of it
            bool inText = false;
            for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
                if (event == TXmlReader::Start) {
                    if (xml.Name() == "si") {
                        if (FEnds.size() >= MostSharedStrings)
                            Refuse("holds more than " + std::to_string(MostSharedStrings) +
                                   " shared strings");
                        // A string begins empty, ending where the one before it ended, so an empty
                        // si still takes its index. The strings "ab", "" and "c" give FText "abc"
                        // and FEnds 2, 2, 3.
                        FEnds.push_back(FText.size());
                    } else if (xml.Name() == "rPh") {
                        ++phonetic;
                    } else if (xml.Name() == "t") {
                        // The test for an entry keeps a t element before the first si from
                        // reaching FEnds.back() on an empty vector.
                        inText = phonetic == 0 && !FEnds.empty();
                    }
                } else if (event == TXmlReader::End) {
                    if (xml.Name() == "rPh" && phonetic > 0)
                        --phonetic;
                    else if (xml.Name() == "t")
                        inText = false;
                    else if (xml.Name() == "si")
                        FEnds.back() = FText.size();
                } else if (event == TXmlReader::Text && inText) {
                    // Tested before the text is added, so the buffer does not grow past the limit.
                    if (FText.size() + xml.Data().size() > LargestSharedStrings)
                        Refuse("holds shared strings too large for a MAC list");
                    // Appending joins the runs of a formatted string, which come as several t
                    // elements in one si.
                    FText += xml.Data();
                    FEnds.back() = FText.size();
                }
            }
        });
    }

    // False when there is no string `index`.
    bool Get(std::string_view index, std::string& out) const {
        // An index too large saturates at size + 1 and fails the second test, which also covers an
        // empty table. `out` is left alone when the result is false.
        std::uint64_t i = 0;
        if (!ReadCount(index, FEnds.size(), i) || i >= FEnds.size())
            return false;
        const std::size_t from = i == 0 ? 0 : FEnds[i - 1];
        // With ends 2, 2, 3, index 2 starts at 2 and is one byte long; index 1 is empty.
        out.assign(FText, from, FEnds[i] - from);
        return true;
    }

private:
    std::string FText;
    // The ends do not decrease, and each string starts at the end before it, so no separate list
    // of starts is needed.
    std::vector<std::size_t> FEnds; // where each string ends in FText
};

// The one-byte underlying type is what keeps the style table to a byte a style in ReadStyles.
enum class TNumberShows : unsigned char { Number, Date, Time };

// What a number format shows: a date when it has day or year letters, a time when it has hours
// or seconds, a date again when it has only months; text in quotes, escaped characters, colours
// and locales do not count, but [h], [mm] and [ss] are elapsed time.
TNumberShows ShownBy(std::string_view code) {
    // The letters are gathered over the whole code before anything is decided, since "m" alone can
    // be a month or a minute.
    bool dayOrYear = false, hourOrSecond = false, month = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // Setting this bit turns an ASCII capital into its small letter, so "D" and "d" count
        // alike.
        const char c = static_cast<char>(code[i] | 0x20);
        if (code[i] == '"') {
            const std::size_t close = code.find('"', i + 1);
            // The loop's ++i steps past the closing quote. Without one the rest of the code counts
            // as quoted and the scan ends.
            i = close == std::string_view::npos ? code.size() : close;
        } else if (code[i] == '\\' || code[i] == '_' || code[i] == '*') {
            // These three take the next character as a literal, a width or a filler, so `0\d`
            // stays a number.
            ++i;
        } else if (code[i] == '[') {
            // What is in brackets is skipped as a whole; the "d" of [Red] would otherwise make a
            // number a date. An unclosed bracket gives an empty inside and ends the scan.
            const std::size_t close = code.find(']', i + 1);
            const std::string_view inside =
                code.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos)
                hourOrSecond = true;
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == 'd' || c == 'y') {
            dayOrYear = true;
        } else if (c == 'h' || c == 's') {
            hourOrSecond = true;
        } else if (c == 'm') {
            month = true;
        }
    }
    // The order settles mixed codes: "d/m/yy h:mm" is a date, "h:mm" a time, "mmm" a date and
    // "0.00" a number.
    if (dayOrYear)
        return TNumberShows::Date;
    if (hourOrSecond)
        return TNumberShows::Time;
    return month ? TNumberShows::Date : TNumberShows::Number;
}

// Built-in formats are used by number, without a format code in the file that ShownBy could
// examine. A number outside these ranges counts as a plain number.
TNumberShows BuiltInFormatShows(std::uint64_t id) {
    if ((id >= 14 && id <= 17) || id == 22)
        return TNumberShows::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return TNumberShows::Time;
    return TNumberShows::Number;
}

// What each cell style shows a number as.
std::vector<TNumberShows> ReadStyles(TZipReader& zip, const std::string& part) {
    std::vector<TNumberShows> styles;
    if (part.empty() || !zip.Has(part))
        return styles;
    // The format places its numFmt elements before cellXfs, so this list is complete when the
    // first cell style needs it.
    std::vector<std::pair<std::uint64_t, TNumberShows>> custom;
    ReadXmlEntry(zip, part, [&](TXmlReader& xml) {
        // The part has xf elements elsewhere too, as in cellStyleXfs. A cell's style number counts
        // only those in cellXfs, and taking in others would shift each index.
        bool inCellStyles = false;
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            if (event == TXmlReader::End && xml.Name() == "cellXfs")
                inCellStyles = false;
            if (event != TXmlReader::Start)
                continue;
            if (xml.Name() == "numFmt") {
                const std::string* id = xml.Attribute("numFmtId");
                const std::string* code = xml.Attribute("formatCode");
                std::uint64_t n = 0;
                if (id != nullptr && code != nullptr && ReadCount(*id, 1u << 20, n))
                    custom.emplace_back(n, ShownBy(*code));
            } else if (xml.Name() == "cellXfs") {
                inCellStyles = true;
            } else if (inCellStyles && xml.Name() == "xf") {
                // A style without a format keeps 0, a plain number, and still gets its entry, so
                // that positions agree with the cells' style numbers.
                std::uint64_t id = 0;
                const std::string* format = xml.Attribute("numFmtId");
                if (format != nullptr)
                    ReadCount(*format, 1u << 20, id);
                // A format defined in the file overrides the built-in one of the same number, and
                // the last definition wins.
                TNumberShows shows = BuiltInFormatShows(id);
                for (const auto& [customId, customShows] : custom)
                    if (customId == id)
                        shows = customShows;
                // One byte a style, and no more styles than the part has bytes.
                styles.push_back(shows);
            }
        }
    });
    return styles;
}

// The column of a cell reference ("AB7": 27), counted from 0; a column far beyond I saturates.
std::uint64_t ReferenceColumn(std::string_view reference) {
    std::uint64_t column = 0;
    std::size_t letters = 0;
    for (char c : reference) {
        const char upper = static_cast<char>(c & ~0x20);
        if (upper < 'A' || upper > 'Z')
            break;
        // The letters are digits from 1 to 26: "AB" gives 1, then 1 * 26 + 2 = 28, which is column
        // 27 from 0. The cap keeps a long run of letters from overflowing.
        column = std::min<std::uint64_t>(column * 26 + static_cast<std::uint64_t>(upper - 'A' + 1),
                                         1u << 20);
        ++letters;
    }
    // Without letters the column is 0; subtracting 1 from 0 would wrap to a huge number.
    return letters == 0 ? 0 : column - 1;
}

// Row numbers start at 1. ReadCount stops at LastWorkbookRow + 1, which still fails here. The
// callers test when there is a cell or a row to deliver, so an empty row far down does not refuse
// the workbook.
void CheckRowNumber(std::uint64_t row) {
    if (row == 0 || row > LastWorkbookRow)
        Refuse("uses a row beyond row " + std::to_string(LastWorkbookRow) + " of its first sheet");
}

// Goes by the type and not the text: an error, or a number whose value is missing, still makes the
// row count.
bool HasValue(const TWorkbookRow& row) {
    return std::any_of(row.Cells.begin(), row.Cells.end(),
                       [](const TWorkbookCell& cell) { return cell.Type != TWorkbookCell::Empty; });
}

// Number is left as it is, because ReadXlsx counts on from it when a row does not give its own.
void ClearRow(TWorkbookRow& row) {
    for (TWorkbookCell& cell : row.Cells) {
        cell.Type = TWorkbookCell::Empty;
        cell.Value.clear();
    }
}

// Walks the sheet with flags for the open row, cell, value and text. A cell is judged when it
// closes, since its type stands in the start tag but its content comes later.
void ReadXlsx(TZipReader& zip, const std::function<void(const TWorkbookRow&)>& take) {
    const TRelationships parts = FindXlsxEntries(zip);
    TSharedStrings shared;
    shared.Read(zip, parts.SharedStrings);
    const std::vector<TNumberShows> styles = ReadStyles(zip, parts.Styles);

    ReadXmlEntry(zip, parts.Sheet, [&](TXmlReader& xml) {
        TWorkbookRow row;
        bool inRow = false, inCell = false, inValue = false, inText = false;
        std::size_t phonetic = 0;
        std::uint64_t column = 0;
        std::string type, style, value, text;
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            const std::string_view name = xml.Name();
            if (event == TXmlReader::Start) {
                if (name == "row") {
                    ClearRow(row);
                    const std::string* r = xml.Attribute("r");
                    // A row without a number follows the one before: after row 7 it is row 8. A
                    // number that cannot be read is refused, since guessing would put its cells in
                    // the wrong row.
                    std::uint64_t number = row.Number + 1;
                    if (r != nullptr && !ReadCount(*r, LastWorkbookRow, number))
                        Refuse("numbers a row of its first sheet " + *r);
                    row.Number = number;
                    inRow = true;
                    column = 0;
                } else if (inRow && name == "c") {
                    // A cell without a reference keeps the running column, one past the cell
                    // before it: after C2 it lands in D.
                    const std::string* r = xml.Attribute("r");
                    if (r != nullptr)
                        column = ReferenceColumn(*r);
                    const std::string* t = xml.Attribute("t");
                    const std::string* s = xml.Attribute("s");
                    // The format's default type is "n", a number.
                    type = t != nullptr ? *t : "n";
                    style = s != nullptr ? *s : "";
                    value.clear();
                    text.clear();
                    // Cells past the last column wanted stay closed: their text is not gathered,
                    // and row.Cells is indexed only within its range.
                    inCell = column < WorkbookColumns;
                } else if (inCell && name == "v") {
                    inValue = true;
                } else if (inCell && name == "rPh") {
                    ++phonetic;
                } else if (inCell && name == "t") {
                    // Inline text can hold a phonetic reading too, which is left out as in the
                    // shared strings.
                    inText = phonetic == 0;
                }
                continue;
            }
            if (event == TXmlReader::Text) {
                if (inValue)
                    value += xml.Data();
                else if (inText)
                    text += xml.Data();
                continue;
            }
            // Start tags and text have gone back to the loop's top, so from here on the event is
            // an end tag.
            if (name == "v") {
                inValue = false;
            } else if (name == "t") {
                inText = false;
            } else if (name == "rPh") {
                // The count is unsigned, so it must not go below 0.
                phonetic -= phonetic > 0 ? 1 : 0;
            } else if (name == "c" && inRow) {
                if (inCell) {
                    CheckRowNumber(row.Number);
                    TWorkbookCell& cell = row.Cells[column];
                    cell.Value.clear();
                    cell.Type = TWorkbookCell::Empty;
                    // Here v holds an index into the shared strings: "2" means the third. Without
                    // an index the cell stays empty.
                    if (type == "s") {
                        if (!value.empty()) {
                            if (!shared.Get(value, cell.Value))
                                Refuse("names a shared string it does not hold in cell " +
                                       CellName(column, row.Number));
                            cell.Type = TWorkbookCell::Text;
                        }
                    } else if (type == "inlineStr") {
                        // Inline text comes from the t elements; v plays no part.
                        cell.Type = TWorkbookCell::Text;
                        cell.Value = text;
                    } else if (type == "str") {
                        // A formula's text result stands in v itself, not as an index.
                        cell.Type = TWorkbookCell::Text;
                        cell.Value = value;
                    } else if (!value.empty()) {
                        // The remaining types need a value; a cell that has only a style has none
                        // and stays empty.
                        cell.Value = value;
                        if (type == "b") {
                            cell.Type = TWorkbookCell::Boolean;
                            cell.Value = value == "1" || value == "true" ? "TRUE" : "FALSE";
                        } else if (type == "e") {
                            cell.Type = TWorkbookCell::Error;
                        } else if (type == "d") {
                            cell.Type = TWorkbookCell::Date;
                        } else {
                            // A number with a date or time style changes only its type and keeps
                            // the stored serial number as its text. A Date cell can therefore hold
                            // "45000" here, but the file's own date text for type "d".
                            cell.Type = TWorkbookCell::Number;
                            std::uint64_t index = 0;
                            // An absent style, or one beyond the table, leaves the cell a number.
                            if (ReadCount(style, styles.size(), index) && index < styles.size()) {
                                if (styles[index] == TNumberShows::Date)
                                    cell.Type = TWorkbookCell::Date;
                                else if (styles[index] == TNumberShows::Time)
                                    cell.Type = TWorkbookCell::Time;
                            }
                        }
                    }
                    // The shared table keeps its strings as written, so codes are decoded here,
                    // for each cell that uses one. The search spares the many texts without a code
                    // a second pass.
                    if (cell.Type == TWorkbookCell::Text &&
                        cell.Value.find("_x") != std::string::npos)
                        cell.Value = DecodeXlsxText(cell.Value);
                    // Empty text counts as no value, so a row of such cells is not delivered.
                    if (cell.Type == TWorkbookCell::Text && cell.Value.empty())
                        cell.Type = TWorkbookCell::Empty;
                }
                // Done for skipped cells too, so the column goes on counting and no flag leaks
                // into the next cell.
                inCell = inValue = inText = false;
                phonetic = 0;
                ++column;
            } else if (name == "row" && inRow) {
                if (HasValue(row))
                    take(row);
                inRow = false;
            }
        }
    });
}

// ----- OpenDocument

void CheckOdsNotEncrypted(TZipReader& zip) {
    // An encrypted spreadsheet keeps its manifest readable while content.xml is not, so this test
    // has to come before the content is read. A file without a manifest passes.
    const std::string manifest = "META-INF/manifest.xml";
    if (!zip.Has(manifest))
        return;
    bool encrypted = false;
    ReadXmlEntry(zip, manifest, [&](TXmlReader& xml) {
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;)
            if (event == TXmlReader::Start && xml.Name() == "encryption-data")
                encrypted = true;
    });
    if (encrypted)
        Refuse("is encrypted: save it again without a password");
}

// Follows the open elements by depth: a start tag's depth counts the element itself, and its end
// tag reports one less. "End and depth below the stored one" thus means that this very element
// closed, whatever was nested in it.
void ReadOds(TZipReader& zip, const std::function<void(const TWorkbookRow&)>& take) {
    CheckOdsNotEncrypted(zip);
    bool foundTable = false;
    ReadXmlEntry(zip, "content.xml", [&](TXmlReader& xml) {
        std::size_t tableDepth = 0;     // the first table's depth, once it is open
        std::size_t cellDepth = 0;      // the open cell's depth, or 0
        std::size_t skipDepth = 0;      // a note or a table in a cell, whose text is no part of it
        std::size_t paragraphs = 0;     // the cell's paragraphs so far
        std::size_t paragraphDepth = 0; // the open paragraph's depth, or 0
        TWorkbookRow row;
        // Rows and cells carry no numbers in this format, so positions are counted here, repeats
        // included.
        std::uint64_t nextRow = 1, rowRepeat = 1, column = 0, cellRepeat = 1;
        TWorkbookCell cell;
        std::string text;
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            const std::string_view name = xml.Name();
            if (tableDepth == 0) {
                if (event == TXmlReader::Start && name == "table") {
                    // If the table opens at depth 4, the end of a row in it reports 4 and the
                    // table's own end 3.
                    tableDepth = xml.Depth();
                    foundTable = true;
                }
                continue;
            }
            if (event == TXmlReader::End && xml.Depth() < tableDepth)
                return; // the first table is all that is read
            // Comes before the other cases so that a note's paragraphs do not reach the cell's
            // text. The closing tag is swallowed too and is not taken for the end of something
            // else.
            if (skipDepth != 0) {
                if (event == TXmlReader::End && xml.Depth() < skipDepth)
                    skipDepth = 0;
                continue;
            }
            if (event == TXmlReader::Text) {
                // Only a paragraph's text: blanks that lay the cell's XML out are none of it.
                if (paragraphDepth != 0 && column < WorkbookColumns)
                    text += xml.Data();
                continue;
            }
            if (event == TXmlReader::Start) {
                if (cellDepth == 0 && name == "table-row") {
                    ClearRow(row);
                    rowRepeat = 1;
                    // A repeat that is no number, or 0, counts as 1, so the row is still read
                    // once.
                    if (const std::string* n = xml.Attribute("number-rows-repeated"))
                        if (!ReadCount(*n, LastWorkbookRow, rowRepeat) || rowRepeat == 0)
                            rowRepeat = 1;
                    column = 0;
                } else if (cellDepth == 0 &&
                           (name == "table-cell" || name == "covered-table-cell")) {
                    cellDepth = xml.Depth();
                    cellRepeat = 1;
                    if (const std::string* n = xml.Attribute("number-columns-repeated"))
                        if (!ReadCount(*n, 1u << 20, cellRepeat) || cellRepeat == 0)
                            cellRepeat = 1;
                    cell = TWorkbookCell{};
                    text.clear();
                    paragraphs = paragraphDepth = 0;
                    const std::string* type = xml.Attribute("value-type");
                    // A formula error is marked in this extension attribute while the plain
                    // value-type may say string, so it needs the qualified name and the first
                    // test.
                    const std::string* error = xml.QualifiedAttribute("calcext:value-type");
                    const std::string* value = xml.Attribute("value");
                    const std::string type_ = type != nullptr ? *type : "";
                    if (error != nullptr && *error == "error") {
                        cell.Type = TWorkbookCell::Error;
                    } else if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
                        // The value comes from the attribute, not from the shown text, which may
                        // be rounded or hold separators.
                        cell.Type = TWorkbookCell::Number;
                        cell.Value = value != nullptr ? *value : "";
                    } else if (type_ == "date") {
                        cell.Type = TWorkbookCell::Date;
                        if (const std::string* date = xml.Attribute("date-value"))
                            cell.Value = *date;
                    } else if (type_ == "time") {
                        cell.Type = TWorkbookCell::Time;
                        if (const std::string* time = xml.Attribute("time-value"))
                            cell.Value = *time;
                    } else if (type_ == "boolean") {
                        cell.Type = TWorkbookCell::Boolean;
                        const std::string* b = xml.Attribute("boolean-value");
                        cell.Value = b != nullptr && *b == "true" ? "TRUE" : "FALSE";
                    } else {
                        // Cells without a type end up here as well; those with no text become
                        // empty when they close.
                        cell.Type = TWorkbookCell::Text;
                    }
                } else if (cellDepth != 0) {
                    if (name == "annotation" || name == "table" || name == "note") {
                        skipDepth = xml.Depth();
                    } else if (paragraphDepth == 0 && (name == "p" || name == "h")) {
                        paragraphDepth = xml.Depth();
                        // The line break goes between paragraphs only: "a" and "b" give "a\nb",
                        // with none before the first.
                        if (paragraphs++ > 0)
                            text += '\n';
                    } else if (paragraphDepth != 0 && name == "s") {
                        // XML readers of this format fold runs of blanks, so they are coded as an
                        // element with a count. Without a count, or with one that is no number, it
                        // stands for one space.
                        std::uint64_t spaces = 1;
                        if (const std::string* c = xml.Attribute("c"))
                            if (!ReadCount(*c, 1024, spaces))
                                spaces = 1;
                        // Bounded: a cell wider than this holds no MAC list value.
                        if (column < WorkbookColumns)
                            text.append(std::min<std::uint64_t>(spaces, 1024), ' ');
                    } else if (paragraphDepth != 0 && name == "tab") {
                        text += '\t';
                    } else if (paragraphDepth != 0 && name == "line-break") {
                        text += '\n';
                    }
                }
                continue;
            }
            // End
            if (paragraphDepth != 0 && xml.Depth() < paragraphDepth)
                paragraphDepth = 0;
            if (cellDepth != 0 && xml.Depth() < cellDepth) {
                cellDepth = 0;
                // Text and errors take the gathered paragraphs; other types keep their attribute's
                // value, and their shown text is dropped.
                if (cell.Type == TWorkbookCell::Text || cell.Type == TWorkbookCell::Error)
                    cell.Value = text;
                if (cell.Type == TWorkbookCell::Text && cell.Value.empty())
                    cell.Type = TWorkbookCell::Empty;
                // A repeated cell is copied into each column it covers: column 2 with a repeat of
                // 3 fills 2, 3 and 4, as far as the row's width goes.
                for (std::uint64_t i = 0; i < cellRepeat && column + i < WorkbookColumns; ++i)
                    row.Cells[column + i] = cell;
                // The cap keeps many large repeats from adding up without bound.
                column = std::min<std::uint64_t>(column + cellRepeat, 1u << 20);
            } else if (cellDepth == 0 && name == "table-row") {
                if (HasValue(row)) {
                    // Repeated empty rows (the sheet's end, as written) cost nothing; a repeated
                    // row with values is a few copies at most.
                    if (rowRepeat > MostRepeatedRows)
                        Refuse("repeats row " + std::to_string(nextRow) + " of its first sheet " +
                               std::to_string(rowRepeat) + " times");
                    for (std::uint64_t i = 0; i < rowRepeat; ++i) {
                        // Each copy gets its own number and test, so a repeat that crosses the
                        // last row is refused after the copies before it were delivered.
                        row.Number = nextRow + i;
                        CheckRowNumber(row.Number);
                        take(row);
                    }
                }
                // Empty rows move the count as well: row 1 and then an empty row repeated 3 times
                // make the next one row 5. The cap leaves a value that CheckRowNumber refuses.
                nextRow = std::min(nextRow + rowRepeat, LastWorkbookRow + 1);
            }
        }
    });
    if (!foundTable)
        Refuse("holds no sheet");
}

} // namespace

// Goes by the first bytes alone, and a head shorter than a signature does not match it. Whether
// the file really is a workbook shows only in ReadWorkbook.
bool IsWorkbook(std::string_view head) {
    for (std::string_view signature : WorkbookSignatures)
        if (head.starts_with(signature))
            return true;
    return false;
}

std::string ColumnName(std::size_t column) {
    std::string name;
    // The reverse of ReferenceColumn, in letters worth 1 to 26 with no zero, hence the c - 1.
    // Column 27 starts with c = 28, giving "B", then c = 1, giving "A" in front: "AB".
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

// The column counts from 0 but the row from 1: column 27 and row 7 give "AB7".
std::string CellName(std::size_t column, std::uint64_t row) {
    return ColumnName(column) + std::to_string(row);
}

TWorkbookKind ReadWorkbook(std::string_view bytes,
                           const std::function<void(const TWorkbookRow&)>& take) {
    if (bytes.starts_with(CompoundSignature))
        Refuse("is encrypted, or an old binary workbook (.xls): save it without a password as "
               ".xlsx or .ods");
    try {
        TZipReader zip(bytes);
        // The mimetype entry decides first; an archive that has one is not tried as .xlsx.
        if (zip.Has("mimetype")) {
            const std::string type = zip.Read("mimetype");
            // The type comes from the file, so only its first 80 bytes go into the message.
            if (type != OdsMimeType)
                Refuse("is an OpenDocument file but not a spreadsheet (" + type.substr(0, 80) +
                       ")");
            ReadOds(zip, take);
            return TWorkbookKind::Ods;
        }
        if (zip.Has("xl/workbook.xml")) {
            ReadXlsx(zip, take);
            return TWorkbookKind::Xlsx;
        }
        // Asked only when neither format's entry was found, to tell a locked archive from one that
        // is simply no workbook.
        if (zip.AnyEncrypted())
            Refuse("is an encrypted zip archive, not a workbook");
        Refuse("is a zip archive but not a workbook (.xlsx or .ods)");
    } catch (const EZipError& e) {
        // Zip errors from the readers called above arrive here too, so callers get one kind of
        // error for the archive and its content.
        Refuse(e.Message());
    }
}

// Works on the digits as text, so no floating point can round a long number: "1.23456789012E+11"
// gives "123456789012". The result is empty when the text is malformed, not whole or too long.
std::string WholeNumberText(std::string_view stored) {
    std::size_t i = 0;
    std::string sign;
    if (i < stored.size() && (stored[i] == '-' || stored[i] == '+'))
        sign = stored[i++] == '-' ? "-" : "";
    std::string digits;
    // -1 means that no point was seen. A second point stops the loop and is then refused as
    // trailing text.
    std::int64_t point = -1; // digits before the decimal point
    for (; i < stored.size(); ++i) {
        const char c = stored[i];
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == '.' && point < 0)
            point = static_cast<std::int64_t>(digits.size());
        else
            break;
        if (digits.size() > 400)
            return {};
    }
    if (digits.empty())
        return {};
    // Without a point it stands after the last digit.
    if (point < 0)
        point = static_cast<std::int64_t>(digits.size());
    if (i < stored.size() && (stored[i] == 'E' || stored[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < stored.size() && (stored[i] == '-' || stored[i] == '+'))
            negative = stored[i++] == '-';
        std::int64_t exponent = 0;
        const std::size_t from = i;
        // The cap keeps a long exponent from overflowing and still lies far beyond the digits
        // accepted.
        for (; i < stored.size() && stored[i] >= '0' && stored[i] <= '9'; ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (stored[i] - '0'), 10000);
        // An exponent needs at least one digit, so "1E" is refused.
        if (i == from)
            return {};
        // The exponent only moves the point. "1200E-2" moves it from 4 to 2 and leaves "00" after
        // it, so the number is whole; "1.5" leaves a 5 and is not.
        point += negative ? -exponent : exponent;
    }
    if (i != stored.size())
        return {};
    // Whole when no digit after the point is other than zero.
    for (std::int64_t d = std::max<std::int64_t>(point, 0);
         d < static_cast<std::int64_t>(digits.size()); ++d)
        if (digits[static_cast<std::size_t>(d)] != '0')
            return {};
    // Stops a large exponent from being written out as thousands of zeros.
    if (point > 40)
        return {};
    // With the point at or before the first digit, the check above has shown all digits to be
    // zero, so nothing is taken and the result becomes "0".
    std::string whole =
        point <= 0 ? ""
                   : digits.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(
                                          point, static_cast<std::int64_t>(digits.size()))));
    // Zeros fill the gap up to the point: "12E3" has two digits and its point at 5, giving
    // "12000".
    if (point > static_cast<std::int64_t>(digits.size()))
        whole.append(static_cast<std::size_t>(point) - digits.size(), '0');
    // Leading zeros go, so "007" gives "7". A number of zeros only gives "0" without its sign,
    // even for "-0".
    const std::size_t first = whole.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    return sign + whole.substr(first);
}

} // namespace cadrelo
