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

void CheckRowNumber(std::uint64_t row, const std::string& sheet);
bool HasValue(const TWorkbookRow& row);
void ClearRow(TWorkbookRow& row);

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

// The rows of one sheet, from its XML held whole, one at a time.
class TSheetRows {
public:
    virtual ~TSheetRows() = default;
    // The next row with a value, false after the last. Raises EWorkbookError.
    virtual bool Next(TWorkbookRow& row) = 0;
    // Reads the sheet again from its first row, exactly as the first time.
    virtual void Restart() = 0;
};

// Readers of the first visible worksheet; `zip` is read in the call alone.
std::unique_ptr<TSheetRows> OpenXlsxRows(TZipReader& zip);
std::unique_ptr<TSheetRows> OpenOdsRows(TZipReader& zip);

} // namespace cadrelo::workbook
