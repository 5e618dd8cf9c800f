#include "workbook/Workbook.h"

#include "workbook/Xml.h"
#include "workbook/Zip.h"

#include <algorithm>
#include <map>
#include <vector>

namespace cadrelo {

namespace {

constexpr std::string_view CompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view OdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

[[noreturn]] void Refuse(const std::string& why) {
    throw EWorkbookError(why);
}

// A count or a number in an attribute, saturating at `most` + 1; false when it is no number.
bool ReadCount(std::string_view text, std::uint64_t most, std::uint64_t& value) {
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = std::min(most + 1, value * 10 + static_cast<std::uint64_t>(c - '0'));
    }
    return true;
}

// ----- Office Open XML

void AppendUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The UTF-16 unit of the code "_xHHHH_" at `at` of `text`; false when none stands there.
bool XlsxCode(std::string_view text, std::size_t at, std::uint32_t& value) {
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
        value = value << 4 | std::uint32_t(digit);
    }
    return true;
}

// A text of the sheet as written: "_xHHHH_" codes the UTF-16 unit HHHH. Every spreadsheet reads
// the code of a character XML cannot hold (a control character, U+FFFE, U+FFFF), of the
// underscore that would begin such a code itself ("_x005F_"), and a high and a low surrogate coded
// one after the other as one character. Any other code, a letter or a lone surrogate, one shows as
// its character and another as it stands: the first such code goes into `unsure`.
std::string DecodeXlsxText(std::string_view text, std::string& unsure) {
    std::string decoded;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = 0, low = 0;
        if (!XlsxCode(text, at, code)) {
            decoded += text[at++];
            continue;
        }
        if (code >= 0xD800 && code <= 0xDBFF && XlsxCode(text, at + 7, low) && low >= 0xDC00 &&
            low <= 0xDFFF) {
            AppendUtf8(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00), decoded);
            at += 14;
            continue;
        }
        if (code >= 0x20 && code != 0x5F && code != 0xFFFE && code != 0xFFFF) {
            if (unsure.empty())
                unsure.assign(text.substr(at, 7));
            decoded += text[at++];
            continue;
        }
        AppendUtf8(code, decoded);
        at += 7;
    }
    return decoded;
}

// The path of a part that `target` names from a part in `folder` ("xl/"), "." and ".." resolved.
std::string ResolveEntry(const std::string& folder, std::string_view target) {
    std::string joined =
        target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> segments;
    std::size_t from = 0;
    while (from <= joined.size()) {
        std::size_t slash = joined.find('/', from);
        if (slash == std::string::npos)
            slash = joined.size();
        const std::string segment = joined.substr(from, slash - from);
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

struct TRelationships {
    std::string Sheet;         // the first visible worksheet's part
    std::string SheetName;     // its name, as its tab shows it
    std::string SharedStrings; // empty when there is none
    std::string Styles;        // empty when there is none
};

// Reads `part`, refusing it as malformed XML with the part's name in the words.
template <typename Visit> void ReadXmlEntry(TZipReader& zip, const std::string& part, Visit visit) {
    const std::string text = zip.Read(part);
    try {
        TXmlReader xml(text);
        visit(xml);
    } catch (const EXmlError& e) {
        Refuse("holds a part " + part + " that " + e.Message());
    }
}

struct TXlsxSheet {
    std::string Name, Id;
    bool Hidden = false;
};

// The sheets the workbook lists, in the order of their tabs.
std::vector<TXlsxSheet> ListXlsxSheets(TZipReader& zip) {
    std::vector<TXlsxSheet> sheets;
    ReadXmlEntry(zip, "xl/workbook.xml", [&](TXmlReader& xml) {
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            if (event != TXmlReader::Start || xml.Name() != "sheet")
                continue;
            if (sheets.size() >= MostStyles)
                Refuse("lists more than " + std::to_string(MostStyles) + " sheets");
            TXlsxSheet& sheet = sheets.emplace_back();
            if (const std::string* name = xml.Attribute("name"))
                sheet.Name = *name;
            if (const std::string* id = xml.Attribute("id"))
                sheet.Id = *id;
            const std::string* state = xml.Attribute("state");
            sheet.Hidden = state != nullptr && *state != "visible";
        }
    });
    return sheets;
}

TRelationships FindXlsxEntries(TZipReader& zip) {
    const std::vector<TXlsxSheet> sheets = ListXlsxSheets(zip);
    if (sheets.empty())
        Refuse("names no sheet in xl/workbook.xml");

    // Each sheet's part, and whether it is a worksheet (not a chart sheet, a dialog or a macro
    // sheet), by its relationship.
    std::vector<std::pair<std::string, bool>> targets(sheets.size());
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
            if (target == nullptr || (mode != nullptr && *mode == "External"))
                continue;
            const bool worksheet = type == nullptr || type->ends_with("/worksheet");
            for (std::size_t i = 0; i < sheets.size(); ++i)
                if (id != nullptr && *id == sheets[i].Id)
                    targets[i] = {ResolveEntry("xl/", *target), worksheet};
            if (type != nullptr && type->ends_with("/sharedStrings"))
                parts.SharedStrings = ResolveEntry("xl/", *target);
            else if (type != nullptr && type->ends_with("/styles"))
                parts.Styles = ResolveEntry("xl/", *target);
        }
    });
    bool anyWorksheet = false;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!targets[i].second)
            continue;
        anyWorksheet = true;
        if (sheets[i].Hidden)
            continue;
        if (targets[i].first.empty() || !zip.Has(targets[i].first))
            Refuse("names a sheet " + sheets[i].Name + " that it does not hold");
        parts.Sheet = targets[i].first;
        parts.SheetName = sheets[i].Name;
        return parts;
    }
    Refuse(anyWorksheet ? "shows no worksheet: every worksheet is hidden; show the one of the list"
                        : "holds no worksheet, only chart sheets: put the list on a worksheet");
}

// The shared strings, one after another in one buffer: a large table costs no more than its text.
class TSharedStrings {
public:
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
                        FEnds.push_back(static_cast<std::uint32_t>(FText.size()));
                    } else if (xml.Name() == "rPh") {
                        ++phonetic;
                    } else if (xml.Name() == "t") {
                        inText = phonetic == 0 && !FEnds.empty();
                    }
                } else if (event == TXmlReader::End) {
                    if (xml.Name() == "rPh" && phonetic > 0)
                        --phonetic;
                    else if (xml.Name() == "t")
                        inText = false;
                    else if (xml.Name() == "si")
                        FEnds.back() = static_cast<std::uint32_t>(FText.size());
                } else if (event == TXmlReader::Text && inText) {
                    if (FText.size() + xml.Data().size() > LargestSharedStrings)
                        Refuse("holds shared strings too large for a MAC list");
                    FText += xml.Data();
                    FEnds.back() = static_cast<std::uint32_t>(FText.size());
                }
            }
        });
    }

    // The length of string `index`, or npos when there is none.
    std::size_t Size(std::string_view index) const {
        std::uint64_t i = 0;
        if (!ReadCount(index, FEnds.size(), i) || i >= FEnds.size())
            return std::string::npos;
        return FEnds[i] - (i == 0 ? 0 : FEnds[i - 1]);
    }

    // False when there is no string `index`.
    bool Get(std::string_view index, std::string& out) const {
        std::uint64_t i = 0;
        if (!ReadCount(index, FEnds.size(), i) || i >= FEnds.size())
            return false;
        const std::size_t from = i == 0 ? 0 : FEnds[i - 1];
        out.assign(FText, from, FEnds[i] - from);
        return true;
    }

private:
    std::string FText;
    std::vector<std::uint32_t> FEnds; // where each string ends in FText
};

enum class TNumberShows : unsigned char { Number, Date, Time };

// What a number format shows: a date when it has day or year letters, a time when it has hours
// or seconds, a date again when it has only months; text in quotes, escaped characters, colours
// and locales do not count, but [h], [mm] and [ss] are elapsed time.
TNumberShows ShownBy(std::string_view code) {
    bool dayOrYear = false, hourOrSecond = false, month = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(code[i] | 0x20);
        if (code[i] == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (code[i] == '\\' || code[i] == '_' || code[i] == '*') {
            ++i;
        } else if (code[i] == '[') {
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
    if (dayOrYear)
        return TNumberShows::Date;
    if (hourOrSecond)
        return TNumberShows::Time;
    return month ? TNumberShows::Date : TNumberShows::Number;
}

TNumberShows BuiltInFormatShows(std::uint64_t id) {
    if ((id >= 14 && id <= 17) || id == 22)
        return TNumberShows::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return TNumberShows::Time;
    return TNumberShows::Number;
}

// How a cell style shows a number: as a number, a date or a time, and whether in General format,
// the one format that shows a whole number as its plain digits.
struct TNumberFormat {
    TNumberShows Shows = TNumberShows::Number;
    bool General = true;
};

bool IsGeneralCode(std::string_view code) {
    constexpr std::string_view general = "general";
    return code.size() == general.size() &&
           std::equal(code.begin(), code.end(), general.begin(),
                      [](char a, char b) { return static_cast<char>(a | 0x20) == b; });
}

// What each cell style shows a number as.
std::vector<TNumberFormat> ReadStyles(TZipReader& zip, const std::string& part) {
    std::vector<TNumberFormat> styles;
    if (part.empty() || !zip.Has(part))
        return styles;
    std::map<std::uint64_t, TNumberFormat> custom;
    ReadXmlEntry(zip, part, [&](TXmlReader& xml) {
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
                if (custom.size() >= MostStyles)
                    Refuse("defines more than " + std::to_string(MostStyles) + " number formats");
                if (id != nullptr && code != nullptr && ReadCount(*id, 1u << 20, n))
                    custom[n] = TNumberFormat{ShownBy(*code), IsGeneralCode(*code)};
            } else if (xml.Name() == "cellXfs") {
                inCellStyles = true;
            } else if (inCellStyles && xml.Name() == "xf") {
                std::uint64_t id = 0;
                const std::string* format = xml.Attribute("numFmtId");
                if (format != nullptr)
                    ReadCount(*format, 1u << 20, id);
                TNumberFormat shows{BuiltInFormatShows(id), id == 0};
                if (const auto found = custom.find(id); found != custom.end())
                    shows = found->second;
                if (styles.size() >= MostStyles)
                    Refuse("defines more than " + std::to_string(MostStyles) + " cell styles");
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
        column = std::min<std::uint64_t>(column * 26 + static_cast<std::uint64_t>(upper - 'A' + 1),
                                         1u << 20);
        ++letters;
    }
    return letters == 0 ? 0 : column - 1;
}

void CheckRowNumber(std::uint64_t row, const std::string& sheet) {
    if (row == 0 || row > LastWorkbookRow)
        Refuse("uses a row beyond row " + std::to_string(LastWorkbookRow) + " of sheet " + sheet);
}

bool HasValue(const TWorkbookRow& row) {
    return std::any_of(row.Cells.begin(), row.Cells.end(), [](const TWorkbookCell& cell) {
        return cell.Type != TWorkbookCell::Empty || cell.Formula;
    });
}

void ClearRow(TWorkbookRow& row) {
    for (TWorkbookCell& cell : row.Cells)
        cell = TWorkbookCell{};
}

std::string MiB(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// The text a sheet gives, counted as it is given: a cell, a row and the whole sheet each refused
// past their bound, the cell named, before the text is held.
class TTextBounds {
public:
    explicit TTextBounds(const std::string& sheet) : FSheet(sheet) {}

    void StartRow() { FRow = 0; }
    // The cell in `column` of row `row` would give `size` bytes.
    void CheckCell(std::uint64_t size, std::size_t column, std::uint64_t row) const {
        if (size > LongestCellText)
            Refuse("has more than " + MiB(LongestCellText) + " of text in " +
                   CellPlace(FSheet, column, row) + ", too much for a value of a MAC list");
    }
    // The cell gives `size` bytes, `copies` times in the row.
    void Add(std::uint64_t size, std::uint64_t copies, std::size_t column, std::uint64_t row) {
        CheckCell(size, column, row);
        FRow += size * copies;
        FSheet_ += size * copies;
        if (FRow > LongestRowText)
            Refuse("has more than " + MiB(LongestRowText) + " of text in row " +
                   std::to_string(row) + " of sheet " + FSheet + " (up to cell " +
                   CellName(column, row) + "), too much for a line of a MAC list");
        if (FSheet_ > LongestSheetText)
            Refuse("has more than " + MiB(LongestSheetText) + " of text in sheet " + FSheet +
                   " (up to cell " + CellName(column, row) + "), too much for a MAC list");
    }
    // A row of `row` bytes given once more.
    void AddRow(std::uint64_t bytes, std::uint64_t row) {
        FSheet_ += bytes;
        if (FSheet_ > LongestSheetText)
            Refuse("has more than " + MiB(LongestSheetText) + " of text in sheet " + FSheet +
                   " (up to row " + std::to_string(row) + "), too much for a MAC list");
    }
    std::uint64_t Row() const { return FRow; }

private:
    const std::string& FSheet;
    std::uint64_t FRow = 0;
    std::uint64_t FSheet_ = 0;
};

// The format of the cell style `style` (empty: the first); a style the workbook does not define
// shows the number in no known format, so not in General.
TNumberFormat FormatOf(const std::string& style, const std::vector<TNumberFormat>& styles) {
    std::uint64_t index = 0;
    if (!style.empty() && !ReadCount(style, MostStyles, index))
        return {TNumberShows::Number, false};
    if (styles.empty())
        return {TNumberShows::Number, index == 0};
    if (index >= styles.size())
        return {TNumberShows::Number, false};
    return styles[index];
}

// Sets `cell` from what an .xlsx cell of type `type` stored: its value `value` (a shared
// string's number for "s"), its inline text `text`, its style `style`.
void SetXlsxCell(TWorkbookCell& cell, const std::string& type, const std::string& value,
                 const std::string& text, const std::string& style, const TSharedStrings& shared,
                 const std::vector<TNumberFormat>& styles, const std::string& place,
                 const std::function<void(std::size_t)>& check) {
    if (type == "s") {
        if (value.empty())
            return;
        const std::size_t size = shared.Size(value);
        if (size == std::string::npos)
            Refuse("names a shared string it does not hold in " + place);
        check(size);
        shared.Get(value, cell.Value);
        cell.Type = TWorkbookCell::Text;
    } else if (type == "inlineStr") {
        cell.Type = TWorkbookCell::Text;
        cell.Value = text;
    } else if (type == "str") {
        cell.Type = TWorkbookCell::Text;
        cell.Value = value;
    } else if (!value.empty()) {
        cell.Value = value;
        if (type == "b") {
            cell.Type = TWorkbookCell::Boolean;
            cell.Value = value == "1" || value == "true" ? "TRUE" : "FALSE";
        } else if (type == "e") {
            cell.Type = TWorkbookCell::Error;
        } else if (type == "d") {
            cell.Type = TWorkbookCell::Date;
        } else {
            cell.Type = TWorkbookCell::Number;
            const TNumberFormat format = FormatOf(style, styles);
            cell.Formatted = !format.General;
            if (format.Shows == TNumberShows::Date)
                cell.Type = TWorkbookCell::Date;
            else if (format.Shows == TNumberShows::Time)
                cell.Type = TWorkbookCell::Time;
        }
    }
    if (cell.Type == TWorkbookCell::Text && cell.Value.find("_x") != std::string::npos)
        cell.Value = DecodeXlsxText(cell.Value, cell.Unsure);
    if (cell.Type == TWorkbookCell::Text && cell.Value.empty())
        cell.Type = TWorkbookCell::Empty;
}

void ReadXlsx(TZipReader& zip, const std::function<void(const TWorkbookRow&)>& take) {
    const TRelationships parts = FindXlsxEntries(zip);
    TSharedStrings shared;
    shared.Read(zip, parts.SharedStrings);
    const std::vector<TNumberFormat> styles = ReadStyles(zip, parts.Styles);

    ReadXmlEntry(zip, parts.Sheet, [&](TXmlReader& xml) {
        TWorkbookRow row;
        row.Sheet = parts.SheetName;
        TTextBounds bounds(row.Sheet);
        bool inRow = false, inCell = false, inValue = false, inText = false, formula = false;
        std::size_t phonetic = 0;
        std::uint64_t column = 0;
        std::string type, style, value, text;
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            const std::string_view name = xml.Name();
            if (event == TXmlReader::Start) {
                if (name == "row") {
                    ClearRow(row);
                    bounds.StartRow();
                    const std::string* r = xml.Attribute("r");
                    std::uint64_t number = row.Number + 1;
                    if (r != nullptr && !ReadCount(*r, LastWorkbookRow, number))
                        Refuse("numbers a row of sheet " + row.Sheet + " " + *r);
                    row.Number = number;
                    inRow = true;
                    column = 0;
                } else if (inRow && name == "c") {
                    const std::string* r = xml.Attribute("r");
                    if (r != nullptr)
                        column = ReferenceColumn(*r);
                    const std::string* t = xml.Attribute("t");
                    const std::string* s = xml.Attribute("s");
                    type = t != nullptr ? *t : "n";
                    style = s != nullptr ? *s : "";
                    value.clear();
                    text.clear();
                    formula = false;
                    inCell = column < WorkbookColumns;
                } else if (inCell && name == "v") {
                    inValue = true;
                } else if (inCell && name == "f") {
                    formula = true;
                } else if (inCell && name == "rPh") {
                    ++phonetic;
                } else if (inCell && name == "t") {
                    inText = phonetic == 0;
                }
                continue;
            }
            if (event == TXmlReader::Text) {
                if (inValue || inText) {
                    std::string& to = inValue ? value : text;
                    CheckRowNumber(row.Number, row.Sheet);
                    bounds.CheckCell(to.size() + xml.Data().size(), column, row.Number);
                    to += xml.Data();
                }
                continue;
            }
            if (name == "v") {
                inValue = false;
            } else if (name == "t") {
                inText = false;
            } else if (name == "rPh") {
                phonetic -= phonetic > 0 ? 1 : 0;
            } else if (name == "c" && inRow) {
                if (inCell) {
                    CheckRowNumber(row.Number, row.Sheet);
                    TWorkbookCell& cell = row.Cells[column];
                    cell = TWorkbookCell{};
                    SetXlsxCell(cell, type, value, text, style, shared, styles,
                                CellPlace(row.Sheet, column, row.Number), [&](std::size_t size) {
                                    bounds.CheckCell(size, column, row.Number);
                                });
                    cell.Formula = formula;
                    bounds.Add(cell.Value.size(), 1, column, row.Number);
                }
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

// The styles of an OpenDocument spreadsheet that change what a cell shows: which number formats
// (data styles) are General, which cell style uses which, which tables are hidden.
class TOdsStyles {
public:
    // Takes in the event just read, wherever styles stand (styles.xml, or content.xml before its
    // tables).
    void Take(TXmlReader& xml, TXmlReader::TEvent event) {
        if (event == TXmlReader::End) {
            if (FDataDepth != 0 && xml.Depth() < FDataDepth) {
                FGeneral[FData] = FGeneralSoFar && FDataChildren == 1;
                FDataDepth = 0;
            }
            return;
        }
        if (event != TXmlReader::Start)
            return;
        const std::string_view name = xml.Name();
        if (FDataDepth != 0) {
            // General: one number of no decimals, grouping or padding, nothing else.
            const bool child = xml.Depth() == FDataDepth + 1;
            FDataChildren += child ? 1 : 0;
            FGeneralSoFar = FGeneralSoFar && child && name == "number" &&
                            xml.Attribute("decimal-places") == nullptr &&
                            xml.Attribute("display-factor") == nullptr &&
                            IsNothingOr(xml.Attribute("grouping"), "false") &&
                            IsNothingOr(xml.Attribute("min-integer-digits"), "1");
            return;
        }
        if (name.ends_with("-style") && name != "default-style" && name != "page-layout-style") {
            const std::string* styleName = xml.Attribute("name");
            if (styleName == nullptr)
                return;
            Count();
            FData = *styleName;
            FDataDepth = xml.Depth();
            FDataChildren = 0;
            FGeneralSoFar = name == "number-style";
            return;
        }
        const std::string* family = xml.Attribute("family");
        if ((name == "style" || name == "default-style") && family != nullptr &&
            *family == "table-cell") {
            const std::string* styleName = xml.Attribute("name");
            TCellStyle& style = name == "default-style" ? FDefault : FCells[Key(styleName)];
            Count();
            if (const std::string* parent = xml.Attribute("parent-style-name"))
                style.Parent = *parent;
            if (const std::string* data = xml.Attribute("data-style-name"))
                style.Data = *data;
        } else if (name == "style" && family != nullptr && *family == "table") {
            FTableStyle = Key(xml.Attribute("name"));
        } else if (name == "table-properties" && !FTableStyle.empty()) {
            const std::string* display = xml.Attribute("display");
            if (display != nullptr && *display == "false")
                FHiddenTables.push_back(FTableStyle);
            FTableStyle.clear();
        }
    }

    bool HiddenTable(const std::string* style) const {
        return style != nullptr &&
               std::find(FHiddenTables.begin(), FHiddenTables.end(), *style) != FHiddenTables.end();
    }

    // True when a number in a cell of style `style` shows in General format: its style, or the
    // one it inherits from, names no number format, or one that is General.
    bool General(const std::string& style) const {
        std::string name = style.empty() ? "Default" : style;
        for (int depth = 0; depth < 32; ++depth) {
            const auto found = FCells.find(name);
            if (found == FCells.end())
                break;
            if (!found->second.Data.empty())
                return DataGeneral(found->second.Data);
            if (found->second.Parent.empty())
                break;
            name = found->second.Parent;
        }
        return FDefault.Data.empty() || DataGeneral(FDefault.Data);
    }

private:
    struct TCellStyle {
        std::string Parent, Data;
    };
    static bool IsNothingOr(const std::string* value, std::string_view only) {
        return value == nullptr || *value == only;
    }
    static std::string Key(const std::string* name) { return name != nullptr ? *name : ""; }
    void Count() {
        if (++FCount > 4 * MostStyles)
            Refuse("defines more than " + std::to_string(4 * MostStyles) + " styles");
    }
    // A number format the workbook does not define is General, the one Calc takes then.
    bool DataGeneral(const std::string& data) const {
        const auto found = FGeneral.find(data);
        return found == FGeneral.end() || found->second;
    }

    std::map<std::string, TCellStyle> FCells;
    TCellStyle FDefault;
    std::map<std::string, bool> FGeneral;
    std::vector<std::string> FHiddenTables;
    std::string FTableStyle;
    std::string FData;
    std::size_t FDataDepth = 0, FDataChildren = 0, FCount = 0;
    bool FGeneralSoFar = false;
};

// Sets the type and value of an .ods cell from the attributes of its element.
void SetOdsCell(TWorkbookCell& cell, const TXmlReader& xml, const TOdsStyles& styles,
                const std::string& style) {
    const std::string* type = xml.Attribute("value-type");
    const std::string* error = xml.QualifiedAttribute("calcext:value-type");
    const std::string* value = xml.Attribute("value");
    const std::string type_ = type != nullptr ? *type : "";
    cell.Formula = xml.Attribute("formula") != nullptr;
    if (error != nullptr && *error == "error") {
        cell.Type = TWorkbookCell::Error;
    } else if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
        cell.Type = TWorkbookCell::Number;
        cell.Value = value != nullptr ? *value : "";
        // A percentage or an amount of money shows a sign of its own.
        cell.Formatted = type_ != "float" || !styles.General(style);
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
        cell.Type = TWorkbookCell::Text;
    }
}

void ReadOdsStyles(TZipReader& zip, TOdsStyles& styles) {
    if (!zip.Has("styles.xml"))
        return;
    ReadXmlEntry(zip, "styles.xml", [&](TXmlReader& xml) {
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;)
            styles.Take(xml, event);
    });
}

void ReadOds(TZipReader& zip, const std::function<void(const TWorkbookRow&)>& take) {
    CheckOdsNotEncrypted(zip);
    TOdsStyles styles;
    ReadOdsStyles(zip, styles);
    bool foundTable = false, foundVisible = false;
    ReadXmlEntry(zip, "content.xml", [&](TXmlReader& xml) {
        std::size_t tableDepth = 0;     // the table's depth, once it is open
        std::size_t hiddenDepth = 0;    // a hidden table's depth, while it is skipped
        std::size_t cellDepth = 0;      // the open cell's depth, or 0
        std::size_t skipDepth = 0;      // a note, ruby text or a table in a cell: none of its text
        std::size_t paragraphs = 0;     // the cell's paragraphs so far
        std::size_t paragraphDepth = 0; // the open paragraph's depth, or 0
        TWorkbookRow row;
        TTextBounds bounds(row.Sheet);
        std::array<std::string, WorkbookColumns> columnStyles; // each column's cell style
        std::string rowStyle;                                  // the row's cell style
        std::uint64_t nextRow = 1, rowRepeat = 1, column = 0, cellRepeat = 1, columnsSeen = 0;
        TWorkbookCell cell;
        std::string text;
        bool fromAttribute = false; // the cell's text is its office:string-value
        // Appends `count` times `piece` to the cell's paragraphs, within the bound of a cell.
        const auto add = [&](std::string_view piece, std::uint64_t count) {
            if (column >= WorkbookColumns || fromAttribute)
                return;
            bounds.CheckCell(text.size() + piece.size() * count, column, nextRow);
            for (std::uint64_t i = 0; i < count; ++i)
                text += piece;
        };
        for (TXmlReader::TEvent event; (event = xml.Next()) != TXmlReader::Done;) {
            const std::string_view name = xml.Name();
            if (tableDepth == 0) {
                if (hiddenDepth != 0) {
                    if (event == TXmlReader::End && xml.Depth() < hiddenDepth)
                        hiddenDepth = 0;
                    continue;
                }
                if (event == TXmlReader::Start && name == "table") {
                    foundTable = true;
                    if (styles.HiddenTable(xml.Attribute("style-name"))) {
                        hiddenDepth = xml.Depth();
                        continue;
                    }
                    tableDepth = xml.Depth();
                    foundVisible = true;
                    if (const std::string* sheet = xml.Attribute("name"))
                        row.Sheet = *sheet;
                } else {
                    styles.Take(xml, event);
                }
                continue;
            }
            if (event == TXmlReader::End && xml.Depth() < tableDepth)
                return; // the first visible table is all that is read
            if (skipDepth != 0) {
                if (event == TXmlReader::End && xml.Depth() < skipDepth)
                    skipDepth = 0;
                continue;
            }
            if (event == TXmlReader::Text) {
                // Only a paragraph's text: blanks that lay the cell's XML out are none of it.
                if (paragraphDepth != 0)
                    add(xml.Data(), 1);
                continue;
            }
            if (event == TXmlReader::Start) {
                if (cellDepth == 0 && name == "table-column") {
                    std::uint64_t repeat = 1;
                    if (const std::string* n = xml.Attribute("number-columns-repeated"))
                        if (!ReadCount(*n, 1u << 20, repeat) || repeat == 0)
                            repeat = 1;
                    const std::string* style = xml.Attribute("default-cell-style-name");
                    for (std::uint64_t i = 0; i < repeat && columnsSeen + i < WorkbookColumns; ++i)
                        columnStyles[columnsSeen + i] = style != nullptr ? *style : "";
                    columnsSeen = std::min<std::uint64_t>(columnsSeen + repeat, 1u << 20);
                } else if (cellDepth == 0 && name == "table-row") {
                    ClearRow(row);
                    bounds.StartRow();
                    rowRepeat = 1;
                    if (const std::string* n = xml.Attribute("number-rows-repeated"))
                        if (!ReadCount(*n, LastWorkbookRow, rowRepeat) || rowRepeat == 0)
                            rowRepeat = 1;
                    const std::string* style = xml.Attribute("default-cell-style-name");
                    rowStyle = style != nullptr ? *style : "";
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
                    const std::string* own = xml.Attribute("style-name");
                    const std::string style = own != nullptr             ? *own
                                              : !rowStyle.empty()        ? rowStyle
                                              : column < WorkbookColumns ? columnStyles[column]
                                                                         : "";
                    SetOdsCell(cell, xml, styles, style);
                    // What Calc shows of a text cell that has it, whatever its paragraphs say.
                    const std::string* shown = xml.Attribute("string-value");
                    fromAttribute = cell.Type == TWorkbookCell::Text && shown != nullptr;
                    if (fromAttribute && column < WorkbookColumns) {
                        bounds.CheckCell(shown->size(), column, nextRow);
                        text = *shown;
                    }
                } else if (cellDepth != 0) {
                    if (name == "annotation" || name == "table" || name == "note" ||
                        name == "ruby-text") {
                        skipDepth = xml.Depth();
                    } else if (paragraphDepth == 0 && xml.Depth() == cellDepth + 1 &&
                               (name == "p" || name == "h")) {
                        paragraphDepth = xml.Depth();
                        if (paragraphs++ > 0)
                            add("\n", 1);
                    } else if (paragraphDepth != 0 && name == "s") {
                        std::uint64_t spaces = 1;
                        if (const std::string* c = xml.Attribute("c"))
                            if (!ReadCount(*c, 1024, spaces))
                                spaces = 1;
                        add(" ", std::min<std::uint64_t>(spaces, 1024));
                    } else if (paragraphDepth != 0 && name == "tab") {
                        add("\t", 1);
                    } else if (paragraphDepth != 0 && name == "line-break") {
                        add("\n", 1);
                    }
                }
                continue;
            }
            // End
            if (paragraphDepth != 0 && xml.Depth() < paragraphDepth)
                paragraphDepth = 0;
            if (cellDepth != 0 && xml.Depth() < cellDepth) {
                cellDepth = 0;
                if (cell.Type == TWorkbookCell::Text || cell.Type == TWorkbookCell::Error)
                    cell.Value = text;
                if (cell.Type == TWorkbookCell::Text && cell.Value.empty())
                    cell.Type = TWorkbookCell::Empty;
                if (column < WorkbookColumns && (cell.Type != TWorkbookCell::Empty || cell.Formula))
                    bounds.Add(cell.Value.size(),
                               std::min<std::uint64_t>(cellRepeat, WorkbookColumns - column),
                               column, nextRow);
                for (std::uint64_t i = 0; i < cellRepeat && column + i < WorkbookColumns; ++i)
                    row.Cells[column + i] = cell;
                column = std::min<std::uint64_t>(column + cellRepeat, 1u << 20);
            } else if (cellDepth == 0 && name == "table-row") {
                if (HasValue(row)) {
                    // Repeated empty rows (the sheet's end, as written) cost nothing; a repeated
                    // row with values is a few copies at most.
                    if (rowRepeat > MostRepeatedRows)
                        Refuse("repeats row " + std::to_string(nextRow) + " of sheet " + row.Sheet +
                               " " + std::to_string(rowRepeat) + " times");
                    for (std::uint64_t i = 0; i < rowRepeat; ++i) {
                        row.Number = nextRow + i;
                        CheckRowNumber(row.Number, row.Sheet);
                        if (i > 0)
                            bounds.AddRow(bounds.Row(), row.Number);
                        take(row);
                    }
                }
                nextRow = std::min(nextRow + rowRepeat, LastWorkbookRow + 1);
            }
        }
    });
    if (!foundTable)
        Refuse("holds no sheet");
    if (!foundVisible)
        Refuse("shows no sheet: every sheet is hidden; show the one of the list");
}

} // namespace

bool IsWorkbook(std::string_view head) {
    for (std::string_view signature : WorkbookSignatures)
        if (head.starts_with(signature))
            return true;
    return false;
}

std::string ColumnName(std::size_t column) {
    std::string name;
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

std::string CellName(std::size_t column, std::uint64_t row) {
    return ColumnName(column) + std::to_string(row);
}

std::string CellPlace(const std::string& sheet, std::size_t column, std::uint64_t row) {
    return "sheet " + sheet + ", cell " + CellName(column, row);
}

namespace {

// The largest whole number a spreadsheet keeps every digit of, and one more: 2^53.
constexpr std::string_view FirstInexact = "9007199254740992";

bool PastExact(std::string_view whole) {
    if (whole.starts_with('-'))
        whole.remove_prefix(1);
    return whole.size() > FirstInexact.size() ||
           (whole.size() == FirstInexact.size() && whole >= FirstInexact);
}

// The hint of a cell that is not text.
std::string TypeAgain(std::size_t column) {
    return ": format column " + ColumnName(column) + " as Text and type the " +
           (column == 0 ? "MAC" : "value") + " again";
}

// Why a number cannot be a value, or empty when its digits are what the cell shows.
std::string NumberRefusal(const TWorkbookCell& cell, std::size_t column, std::string& value) {
    const std::string again = TypeAgain(column);
    const std::string whole = WholeNumberText(cell.Value);
    // A MAC stored as a number has lost its form already: its leading zeros, its letters.
    if (column == 0)
        return "the number " + (whole.empty() ? cell.Value : whole) + ", not a MAC" + again;
    if (cell.Value.find_first_of("eE") != std::string::npos)
        return "the number " + cell.Value + ", stored in exponent form" + again;
    if (whole.empty())
        return "the fraction " + cell.Value + ", not text" + again;
    if (PastExact(whole))
        return "the number " + whole + ", too large for a spreadsheet to keep all its digits" +
               again;
    if (cell.Formatted)
        return "the number " + whole +
               " in a number format other than General, which may show it otherwise" + again;
    value = whole;
    return {};
}

} // namespace

std::string CellRefusal(const TWorkbookCell& cell, std::size_t column, std::string& value) {
    const std::string again = TypeAgain(column);
    value.clear();
    if (cell.Type == TWorkbookCell::Error)
        return "the formula error " + cell.Value +
               ": correct the formula, or type the value as text";
    if (!cell.Unsure.empty())
        return "the code " + cell.Unsure +
               ", which one spreadsheet shows as a character and another as it stands: type "
               "the value again";
    // What a formula shows is worked out by the spreadsheet, and may not be what it stored.
    if (cell.Formula)
        return "a formula: type the value as text, or start it with an apostrophe";
    switch (cell.Type) {
    case TWorkbookCell::Empty:
    case TWorkbookCell::Error:
        return {};
    case TWorkbookCell::Text:
        if (cell.Value.find(',') != std::string::npos)
            return "a comma, which a value of this list cannot hold: remove it";
        if (cell.Value.find_first_of("\r\n") != std::string::npos)
            return "a line break, which a value of this list cannot hold: keep the value on "
                   "one line";
        value = cell.Value;
        return {};
    case TWorkbookCell::Number:
        return NumberRefusal(cell, column, value);
    case TWorkbookCell::Date:
        return "a date, not text" + again;
    case TWorkbookCell::Time:
        return "a time, not text" + again;
    case TWorkbookCell::Boolean:
        return "the truth value " + cell.Value + ", not text" + again;
    }
    return {};
}

TWorkbookKind ReadWorkbook(std::string_view bytes,
                           const std::function<void(const TWorkbookRow&)>& take) {
    if (bytes.starts_with(CompoundSignature))
        Refuse("is encrypted, or an old binary workbook (.xls): save it without a password as "
               ".xlsx or .ods");
    try {
        TZipReader zip(bytes);
        if (zip.Has("mimetype")) {
            const std::string type = zip.Read("mimetype");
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
        if (zip.AnyEncrypted())
            Refuse("is an encrypted zip archive, not a workbook");
        Refuse("is a zip archive but not a workbook (.xlsx or .ods)");
    } catch (const EZipError& e) {
        Refuse(e.Message());
    }
}

std::string WholeNumberText(std::string_view stored) {
    std::size_t i = 0;
    std::string sign;
    if (i < stored.size() && (stored[i] == '-' || stored[i] == '+'))
        sign = stored[i++] == '-' ? "-" : "";
    std::string digits;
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
    if (point < 0)
        point = static_cast<std::int64_t>(digits.size());
    if (i < stored.size() && (stored[i] == 'E' || stored[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < stored.size() && (stored[i] == '-' || stored[i] == '+'))
            negative = stored[i++] == '-';
        std::int64_t exponent = 0;
        const std::size_t from = i;
        for (; i < stored.size() && stored[i] >= '0' && stored[i] <= '9'; ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (stored[i] - '0'), 10000);
        if (i == from)
            return {};
        point += negative ? -exponent : exponent;
    }
    if (i != stored.size())
        return {};
    // Whole when no digit after the point is other than zero.
    for (std::int64_t d = std::max<std::int64_t>(point, 0);
         d < static_cast<std::int64_t>(digits.size()); ++d)
        if (digits[static_cast<std::size_t>(d)] != '0')
            return {};
    if (point > 40)
        return {};
    std::string whole =
        point <= 0 ? ""
                   : digits.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(
                                          point, static_cast<std::int64_t>(digits.size()))));
    if (point > static_cast<std::int64_t>(digits.size()))
        whole.append(static_cast<std::size_t>(point) - digits.size(), '0');
    const std::size_t first = whole.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    return sign + whole.substr(first);
}

} // namespace cadrelo
