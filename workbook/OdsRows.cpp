#include "workbook/SheetRows.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

// The first visible table of an OpenDocument spreadsheet (.ods): the styles that change what a
// cell shows, then the table's rows, as Calc shows their cells.

namespace cadrelo::workbook {

namespace {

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

// A repeat count of an attribute: at least 1, at most `most` + 1.
std::uint64_t Repeats(const TXmlReader& xml, std::string_view attribute, std::uint64_t most) {
    std::uint64_t repeat = 1;
    if (const std::string* n = xml.Attribute(attribute))
        if (!ReadCount(*n, most, repeat) || repeat == 0)
            repeat = 1;
    return repeat;
}

// The rows of the table, content.xml held whole and read again from its start when restarted.
class TOdsRows final : public TSheetRows {
public:
    explicit TOdsRows(TZipReader& zip) : FZip(zip) {
        CheckOdsNotEncrypted(zip);
        ReadOdsStyles(zip, FSharedStyles);
        Restart();
    }

    void Restart() override {
        // Read again, its bytes are counted once.
        FEntry.reset();
        FEntry.emplace(FZip, "content.xml", !FRestarted);
        FRestarted = true;
        FStyles = FSharedStyles;
        FRow = TWorkbookRow{};
        FTableDepth = FHiddenDepth = FCellDepth = FSkipDepth = FParagraphDepth = 0;
        FNextRow = 1;
        FRepeatsLeft = FColumnsSeen = 0;
        FColumnStyles.assign(FColumns, "");
        FFoundTable = FDone = false;
    }

    bool Next(TWorkbookRow& row) override {
        if (FRepeatsLeft > 0) {
            GiveRepeat(row);
            return true;
        }
        try {
            for (TXmlReader::TEvent event;
                 !FDone && (event = FEntry->Xml().Next()) != TXmlReader::Done;)
                if (Take(event)) {
                    GiveRepeat(row);
                    return true;
                }
        } catch (const EXmlError& e) {
            FEntry->Refuse(e);
        }
        if (FTableDepth == 0 && !FDone)
            Refuse(FFoundTable ? "shows no sheet: every sheet is hidden; show the one of the list"
                               : "holds no sheet");
        FDone = true;
        return false;
    }

private:
    // Gives the row read last once more, as the next of its copies.
    void GiveRepeat(TWorkbookRow& row) {
        const std::uint64_t copy = FRowRepeat - FRepeatsLeft--;
        FRow.Number = FFirstOfRepeat + copy;
        CheckRowNumber(FRow.Number, FRow.Sheet);
        if (copy > 0)
            FBounds.AddRow(FRow.Number);
        row = FRow;
    }

    // True when the event ends a row with a value.
    bool Take(TXmlReader::TEvent event) {
        const TXmlReader& xml = FEntry->Xml();
        if (FTableDepth == 0) {
            BeforeTable(event);
            return false;
        }
        if (event == TXmlReader::End && xml.Depth() < FTableDepth) {
            FDone = true; // the first visible table is all that is read
            return false;
        }
        if (FSkipDepth != 0) {
            if (event == TXmlReader::End && xml.Depth() < FSkipDepth)
                FSkipDepth = 0;
            return false;
        }
        if (event == TXmlReader::Text) {
            // Only a paragraph's text: blanks that lay the cell's XML out are none of it.
            if (FParagraphDepth != 0)
                Add(xml.Data(), 1);
            return false;
        }
        if (event == TXmlReader::Start) {
            Start(xml.Name());
            return false;
        }
        return End(xml.Name());
    }

    // The styles of content.xml, and hidden tables, until the first table shown.
    void BeforeTable(TXmlReader::TEvent event) {
        const TXmlReader& xml = FEntry->Xml();
        if (FHiddenDepth != 0) {
            if (event == TXmlReader::End && xml.Depth() < FHiddenDepth)
                FHiddenDepth = 0;
        } else if (event == TXmlReader::Start && xml.Name() == "table") {
            FFoundTable = true;
            if (FStyles.HiddenTable(xml.Attribute("style-name"))) {
                FHiddenDepth = xml.Depth();
                return;
            }
            FTableDepth = xml.Depth();
            if (const std::string* sheet = xml.Attribute("name"))
                FRow.Sheet = *sheet;
            FBounds.Start(FRow.Sheet);
        } else {
            FStyles.Take(FEntry->Xml(), event);
        }
    }

    void Start(std::string_view name) {
        const TXmlReader& xml = FEntry->Xml();
        if (FCellDepth == 0 && name == "table-column") {
            const std::uint64_t repeat = Repeats(xml, "number-columns-repeated", 1u << 20);
            const std::string* style = xml.Attribute("default-cell-style-name");
            for (std::uint64_t i = 0; i < repeat && FColumnsSeen + i < FColumns; ++i)
                FColumnStyles[FColumnsSeen + i] = style != nullptr ? *style : "";
            FColumnsSeen = std::min<std::uint64_t>(FColumnsSeen + repeat, 1u << 20);
        } else if (FCellDepth == 0 && name == "table-row") {
            ClearRow(FRow);
            FBounds.StartRow();
            FRowRepeat = Repeats(xml, "number-rows-repeated", LastWorkbookRow);
            const std::string* style = xml.Attribute("default-cell-style-name");
            FRowStyle = style != nullptr ? *style : "";
            FColumn = 0;
        } else if (FCellDepth == 0 && (name == "table-cell" || name == "covered-table-cell")) {
            StartCell();
        } else if (FCellDepth != 0) {
            InCell(name);
        }
    }

    void StartCell() {
        const TXmlReader& xml = FEntry->Xml();
        FCellDepth = xml.Depth();
        FCellRepeat = Repeats(xml, "number-columns-repeated", 1u << 20);
        FCell = TWorkbookCell{};
        FText.clear();
        FParagraphs = FParagraphDepth = 0;
        const std::string* own = xml.Attribute("style-name");
        const std::string style = own != nullptr       ? *own
                                  : !FRowStyle.empty() ? FRowStyle
                                  : FColumn < FColumns ? FColumnStyles[FColumn]
                                                       : "";
        SetOdsCell(FCell, xml, FStyles, style);
        // What Calc shows of a text cell that has it, whatever its paragraphs say.
        const std::string* shown = xml.Attribute("string-value");
        FFromAttribute = false;
        if (FCell.Type == TWorkbookCell::Text && shown != nullptr) {
            Add(*shown, 1);
            FFromAttribute = true;
        }
    }

    // An element inside the open cell.
    void InCell(std::string_view name) {
        const TXmlReader& xml = FEntry->Xml();
        if (name == "annotation" || name == "table" || name == "note" || name == "ruby-text") {
            FSkipDepth = xml.Depth();
        } else if (FParagraphDepth == 0 && xml.Depth() == FCellDepth + 1 &&
                   (name == "p" || name == "h")) {
            FParagraphDepth = xml.Depth();
            if (FParagraphs++ > 0)
                Add("\n", 1);
        } else if (FParagraphDepth != 0 && name == "s") {
            Add(" ", std::min<std::uint64_t>(Repeats(xml, "c", 1024), 1024));
        } else if (FParagraphDepth != 0 && name == "tab") {
            Add("\t", 1);
        } else if (FParagraphDepth != 0 && name == "line-break") {
            Add("\n", 1);
        }
    }

    // Appends `count` times `piece` to the cell's text, within the bound of a cell.
    void Add(std::string_view piece, std::uint64_t count) {
        if (FColumn >= FColumns || FFromAttribute)
            return;
        FBounds.CheckCell(FText.size() + piece.size() * count, FColumn, FNextRow);
        for (std::uint64_t i = 0; i < count; ++i)
            FText += piece;
    }

    bool End(std::string_view name) {
        const TXmlReader& xml = FEntry->Xml();
        if (FParagraphDepth != 0 && xml.Depth() < FParagraphDepth)
            FParagraphDepth = 0;
        if (FCellDepth != 0 && xml.Depth() < FCellDepth) {
            EndCell();
        } else if (FCellDepth == 0 && name == "table-row") {
            const std::uint64_t first = FNextRow;
            FNextRow = std::min(FNextRow + FRowRepeat, LastWorkbookRow + 1);
            if (!HasValue(FRow))
                return false;
            // Repeated empty rows (the sheet's end, as written) cost nothing; a repeated row with
            // values is a few copies at most.
            if (FRowRepeat > MostRepeatedRows)
                Refuse("repeats row " + std::to_string(first) + " of sheet " + FRow.Sheet + " " +
                       std::to_string(FRowRepeat) + " times");
            FFirstOfRepeat = first;
            FRepeatsLeft = FRowRepeat;
            return true;
        }
        return false;
    }

    void EndCell() {
        FCellDepth = 0;
        if (FCell.Type == TWorkbookCell::Text || FCell.Type == TWorkbookCell::Error)
            FCell.Value = FText;
        if (FCell.Type == TWorkbookCell::Text && FCell.Value.empty())
            FCell.Type = TWorkbookCell::Empty;
        const bool value = FCell.Type != TWorkbookCell::Empty || FCell.Formula;
        if (FColumn < FColumns && value)
            FBounds.Add(FCell.Value.size(),
                        std::min<std::uint64_t>(FCellRepeat, FColumns - FColumn), FColumn,
                        FNextRow);
        // An empty cell repeated to the sheet's last column adds none to the row.
        for (std::uint64_t i = 0; i < FCellRepeat && FColumn + i < FColumns; ++i)
            if (value || FColumn + i < WorkbookColumns)
                CellOf(FRow, FColumn + i) = FCell;
        FColumn = std::min<std::uint64_t>(FColumn + FCellRepeat, 1u << 20);
    }

    TOdsStyles FSharedStyles; // styles.xml's
    TOdsStyles FStyles;       // and content.xml's, read so far
    TZipReader& FZip;
    std::optional<TXmlEntry> FEntry;
    bool FRestarted = false;
    TWorkbookRow FRow;
    TTextBounds FBounds;
    std::size_t FTableDepth = 0;     // the table's depth, once it is open
    std::size_t FHiddenDepth = 0;    // a hidden table's depth, while it is passed by
    std::size_t FCellDepth = 0;      // the open cell's depth, or 0
    std::size_t FSkipDepth = 0;      // a note, ruby text or a table in a cell: none of its text
    std::size_t FParagraphs = 0;     // the cell's paragraphs so far
    std::size_t FParagraphDepth = 0; // the open paragraph's depth, or 0
    std::vector<std::string> FColumnStyles; // each column's cell style
    std::string FRowStyle;                  // the row's cell style
    std::uint64_t FNextRow = 1, FRowRepeat = 1, FColumn = 0, FCellRepeat = 1, FColumnsSeen = 0;
    std::uint64_t FRepeatsLeft = 0, FFirstOfRepeat = 0; // copies of the row read last yet to give
    TWorkbookCell FCell;
    std::string FText;
    bool FFromAttribute = false; // the cell's text is its office:string-value
    bool FFoundTable = false, FDone = false;
};

} // namespace

std::unique_ptr<TSheetRows> OpenOdsRows(TZipReader& zip) {
    return std::make_unique<TOdsRows>(zip);
}

} // namespace cadrelo::workbook
