#include "workbook/SheetRows.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The first visible worksheet of an Office Open XML workbook (.xlsx): the workbook's list of sheets
// and their parts, the shared strings, the number formats of the cell styles, then the sheet's
// rows.

namespace cadrelo::workbook {

namespace {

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

// The rows of the sheet, its XML held whole and read again from its start when restarted.
class TXlsxRows final : public TSheetRows {
public:
    explicit TXlsxRows(TZipReader& zip) : FZip(zip), FParts(FindXlsxEntries(zip)) {
        FShared.Read(zip, FParts.SharedStrings);
        FStyles = ReadStyles(zip, FParts.Styles);
        Restart();
    }

    void Restart() override {
        // Read again, its bytes are counted once.
        FEntry.reset();
        FEntry.emplace(FZip, FParts.Sheet, !FRestarted);
        FRestarted = true;
        FRow = TWorkbookRow{};
        FRow.Sheet = FParts.SheetName;
        FBounds.Start(FRow.Sheet);
        FInRow = FInCell = FInValue = FInText = FFormula = false;
        FPhonetic = 0;
    }

    bool Next(TWorkbookRow& row) override {
        try {
            for (TXmlReader::TEvent event; (event = FEntry->Xml().Next()) != TXmlReader::Done;)
                if (Take(event)) {
                    row = FRow;
                    return true;
                }
        } catch (const EXmlError& e) {
            FEntry->Refuse(e);
        }
        return false;
    }

private:
    // True when the event ends a row with a value.
    bool Take(TXmlReader::TEvent event) {
        if (event == TXmlReader::Start)
            Start(FEntry->Xml().Name());
        else if (event == TXmlReader::Text)
            TakeText(FEntry->Xml().Data());
        else
            return End(FEntry->Xml().Name());
        return false;
    }

    void Start(std::string_view name) {
        const TXmlReader& xml = FEntry->Xml();
        if (name == "row") {
            ClearRow(FRow);
            FBounds.StartRow();
            const std::string* r = xml.Attribute("r");
            std::uint64_t number = FRow.Number + 1;
            if (r != nullptr && !ReadCount(*r, LastWorkbookRow, number))
                Refuse("numbers a row of sheet " + FRow.Sheet + " " + *r);
            FRow.Number = number;
            FInRow = true;
            FColumn = 0;
        } else if (FInRow && name == "c") {
            if (const std::string* r = xml.Attribute("r"))
                FColumn = ReferenceColumn(*r);
            const std::string* t = xml.Attribute("t");
            const std::string* s = xml.Attribute("s");
            FType = t != nullptr ? *t : "n";
            FStyle = s != nullptr ? *s : "";
            FValue.clear();
            FText.clear();
            FFormula = false;
            FInCell = FColumn < FColumns;
        } else if (FInCell && name == "v") {
            FInValue = true;
        } else if (FInCell && name == "f") {
            FFormula = true;
        } else if (FInCell && name == "rPh") {
            ++FPhonetic;
        } else if (FInCell && name == "t") {
            FInText = FPhonetic == 0;
        }
    }

    void TakeText(const std::string& data) {
        if (!FInValue && !FInText)
            return;
        std::string& to = FInValue ? FValue : FText;
        CheckRowNumber(FRow.Number, FRow.Sheet);
        FBounds.CheckCell(to.size() + data.size(), FColumn, FRow.Number);
        to += data;
    }

    bool End(std::string_view name) {
        if (name == "v") {
            FInValue = false;
        } else if (name == "t") {
            FInText = false;
        } else if (name == "rPh") {
            FPhonetic -= FPhonetic > 0 ? 1 : 0;
        } else if (name == "c" && FInRow) {
            if (FInCell)
                EndCell();
            FInCell = FInValue = FInText = false;
            FPhonetic = 0;
            ++FColumn;
        } else if (name == "row" && FInRow) {
            FInRow = false;
            return HasValue(FRow);
        }
        return false;
    }

    void EndCell() {
        CheckRowNumber(FRow.Number, FRow.Sheet);
        TWorkbookCell& cell = CellOf(FRow, FColumn);
        cell = TWorkbookCell{};
        SetXlsxCell(cell, FType, FValue, FText, FStyle, FShared, FStyles,
                    CellPlace(FRow.Sheet, FColumn, FRow.Number),
                    [&](std::size_t size) { FBounds.CheckCell(size, FColumn, FRow.Number); });
        cell.Formula = FFormula;
        FBounds.Add(cell.Value.size(), 1, FColumn, FRow.Number);
    }

    TZipReader& FZip;
    TRelationships FParts;
    TSharedStrings FShared;
    std::vector<TNumberFormat> FStyles;
    std::optional<TXmlEntry> FEntry;
    bool FRestarted = false;
    TWorkbookRow FRow;
    TTextBounds FBounds;
    bool FInRow = false, FInCell = false, FInValue = false, FInText = false, FFormula = false;
    std::size_t FPhonetic = 0; // depth inside a phonetic reading, which is no part of the text
    std::uint64_t FColumn = 0;
    std::string FType, FStyle, FValue, FText;
};

} // namespace

std::unique_ptr<TSheetRows> OpenXlsxRows(TZipReader& zip) {
    return std::make_unique<TXlsxRows>(zip);
}

} // namespace cadrelo::workbook
