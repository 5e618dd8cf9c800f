#pragma once

// What the readers of a workbook's sheet share, inside workbook/ alone: the words of a refusal,
// the counts of attributes, the bounds of the text a sheet gives, and the reader of one kind of
// sheet that Workbook.cpp drives.

#include "workbook/Workbook.h"
#include "workbook/Xml.h"
#include "workbook/Zip.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cadrelo::workbook {

[[noreturn]] void Refuse(const std::string& why);

// A count or a number in an attribute, saturating at `most` + 1; false when it is no number.
bool ReadCount(std::string_view text, std::uint64_t most, std::uint64_t& value);

// The XML of one part of an archive, inflated and read a piece at a time, and the words of its
// refusal.
class TXmlEntry {
public:
    // `counted`: whether the part's bytes count towards the archive's total, as TZipEntryStream.
    TXmlEntry(TZipReader& zip, const std::string& part, bool counted = true)
        : FStream(zip, part, counted),
          FXml([this](char* to, std::size_t most) { return FStream.Read(to, most); }) {}
    TXmlReader& Xml() { return FXml; }
    // Refuses the part as malformed XML, in the words of `e`.
    [[noreturn]] void Refuse(const EXmlError& e) const;

private:
    TZipEntryStream FStream;
    TXmlReader FXml;
};

// Reads `part`, refusing it as malformed XML with the part's name in the words.
template <typename Visit> void ReadXmlEntry(TZipReader& zip, const std::string& part, Visit visit) {
    TXmlEntry entry(zip, part);
    try {
        visit(entry.Xml());
    } catch (const EXmlError& e) {
        entry.Refuse(e);
    }
}

void CheckRowNumber(std::uint64_t row, const std::string& sheet);
bool HasValue(const TWorkbookRow& row);
// Empties the row's cells, A to I.
void ClearRow(TWorkbookRow& row);
// The row's cell of `column`, which must be one the reader reads; the row gets the columns up to
// it when it has fewer.
TWorkbookCell& CellOf(TWorkbookRow& row, std::size_t column);

// The text a sheet gives, counted as it is given: a cell, a row and the whole sheet each refused
// past their bound, the cell named, before the text is held.
class TTextBounds {
public:
    void Start(const std::string& sheet);
    void StartRow() { FRow = 0; }
    // The cell in `column` of row `row` would give `size` bytes.
    void CheckCell(std::uint64_t size, std::size_t column, std::uint64_t row) const;
    // The cell gives `size` bytes, `copies` times in the row.
    void Add(std::uint64_t size, std::uint64_t copies, std::size_t column, std::uint64_t row);
    // The row's bytes given once more, as row `row`.
    void AddRow(std::uint64_t row);

private:
    std::string FSheet;
    std::uint64_t FRow = 0;
    std::uint64_t FSheetBytes = 0;
};

// The rows of one sheet, one at a time, its XML read as the rows are.
class TSheetRows {
public:
    virtual ~TSheetRows() = default;
    // The next row with a value, false after the last. Raises EWorkbookError.
    virtual bool Next(TWorkbookRow& row) = 0;
    // Reads the sheet again from its first row, exactly as the first time.
    virtual void Restart() = 0;
    // The columns each row gives from the next Restart on: A to I at first.
    void ReadColumns(std::size_t columns) { FColumns = columns; }

protected:
    std::size_t FColumns = WorkbookColumns;
};

// Readers of the first visible worksheet; `zip` must outlive them.
std::unique_ptr<TSheetRows> OpenXlsxRows(TZipReader& zip);
std::unique_ptr<TSheetRows> OpenOdsRows(TZipReader& zip);

} // namespace cadrelo::workbook
