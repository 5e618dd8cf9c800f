#pragma once

#include "platform/Exception.h"
#include "workbook/WorkbookKind.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// Workbooks read as a list of rows: the first visible worksheet of an Office Open XML workbook
// (.xlsx) or an OpenDocument spreadsheet (.ods), its rows one at a time with the cells of columns A
// to I (or of every column, when asked), each with its type and whatever makes the cell show other
// than its value (a formula, a number format). A workbook is known by its content, never by its
// name.

// What is wrong with a workbook, in words that follow "it" ("is encrypted; ...").
class EWorkbookError : public Exception {
public:
    using Exception::Exception;
};

// The first bytes of a file to read as a workbook, or to refuse as one, never as text: a zip
// archive, an empty one, or a compound file (an encrypted workbook or an old binary one).
inline constexpr std::string_view WorkbookSignatures[] = {
    std::string_view("PK\x03\x04", 4), std::string_view("PK\x05\x06", 4), "\xD0\xCF\x11\xE0"};

// True when `head`, the first bytes of a file (four are enough), starts with one of them.
bool IsWorkbook(std::string_view head);

// The columns a row gives, A to I, unless the reader is asked for all of them; those beyond are
// skipped unread.
inline constexpr std::size_t WorkbookColumns = 9;
// The columns a row gives when all are asked for: A to XFD, the spreadsheet programs' own last
// column.
inline constexpr std::size_t MostWorkbookColumns = 16384;
// The highest row a sheet may use with a value, the spreadsheet programs' own last row: with
// repeated rows bounded by it, the rows given stay few enough to hold.
inline constexpr std::uint64_t LastWorkbookRow = 1u << 20;
// The most copies of one repeated row with a value (an .ods file's number-rows-repeated).
inline constexpr std::uint64_t MostRepeatedRows = 1024;
// The most shared strings, and their bytes in all, an .xlsx file may hold: they are held while the
// sheet is read.
inline constexpr std::size_t MostSharedStrings = 1u << 20;
inline constexpr std::size_t LargestSharedStrings = 16u << 20;
// The most text one cell, one row and the whole sheet may give: no value of a MAC list comes near
// the first, and the last is the largest workbook read as a text list.
inline constexpr std::size_t LongestCellText = 2u << 20;
inline constexpr std::size_t LongestRowText = 4u << 20;
inline constexpr std::uint64_t LongestSheetText = 64u << 20;
// The most styles a workbook may define, cell styles and number formats each.
inline constexpr std::size_t MostStyles = 1u << 16;

struct TWorkbookCell {
    enum TType { Empty, Text, Number, Date, Time, Boolean, Error };
    TType Type = Empty;
    // Text: the text. Number, Date, Time: the value as the sheet stored it. Boolean: TRUE or
    // FALSE. Error: the error's name (#DIV/0!).
    std::string Value;
    // The cell holds a formula: it shows what the formula gives, which may not be what was
    // stored, or may be nothing stored at all.
    bool Formula = false;
    // Number: its cell has a number format other than General, which may show it otherwise than
    // its digits (0421100200, 5.00, ext 123).
    bool Formatted = false;
    // Text: the first code of its text that spreadsheets show differently ("_x0041_": one as "A",
    // another as it stands), or empty.
    std::string Unsure;
};

struct TWorkbookRow {
    std::string Sheet;        // the sheet's name, as its tab shows it
    std::uint64_t Number = 0; // from 1, as the sheet numbers it
    // Columns A to I, and when all columns are read, those after them up to the last with a
    // value.
    std::vector<TWorkbookCell> Cells;
};

// A column's letters, from 0 ("A").
std::string ColumnName(std::size_t column);
// A cell's name: its column's letters and the row's number ("A7").
std::string CellName(std::size_t column, std::uint64_t row);
// A cell named with its sheet, as every message names it ("sheet Phones, cell A7").
std::string CellPlace(const std::string& sheet, std::size_t column, std::uint64_t row);

class TZipReader;
namespace workbook {
class TSheetRows;
}

// The rows of the first visible worksheet of a workbook (not a chart sheet, not a hidden one) that
// have a value in columns A to I, one at a time in the sheet's order: the sheet's part is inflated
// and read as its rows are, and none is held but the one given.
class TWorkbookRows {
public:
    // Reads what the rows need of the workbook `bytes`, which must outlive the reader. Raises
    // EWorkbookError as ReadWorkbook does.
    explicit TWorkbookRows(std::string_view bytes);
    ~TWorkbookRows();
    TWorkbookRows(const TWorkbookRows&) = delete;
    TWorkbookRows& operator=(const TWorkbookRows&) = delete;

    TWorkbookKind Kind() const { return FKind; }
    // The next row, false after the last. Raises EWorkbookError as ReadWorkbook does.
    bool Next(TWorkbookRow& row);
    // Reads the sheet again from its first row, which gives the same rows.
    void Restart();
    // From the next Restart on, every column of a row is read (up to MostWorkbookColumns), not
    // only A to I: the rows are then those with a value in any of them.
    void ReadAllColumns();

private:
    std::unique_ptr<TZipReader> FZip;
    std::unique_ptr<workbook::TSheetRows> FSheet; // reads FZip
    TWorkbookKind FKind = TWorkbookKind::Xlsx;
};

// Calls `take` with each row of the first visible worksheet of the workbook `bytes` (not a chart
// sheet, not a hidden one) that has a value in columns A to I, in the sheet's order. Raises
// EWorkbookError when it is no workbook, is encrypted, has no visible worksheet, its sheet cannot
// be read, or it passes one of the bounds above (a cell named in the words where one is passed).
// Returns the kind of workbook it was.
TWorkbookKind ReadWorkbook(std::string_view bytes,
                           const std::function<void(const TWorkbookRow&)>& take);

// Why `cell`, of column `column`, cannot be a value of a MAC list, in words that follow "cell X7
// holds " and say what to do, or empty when it can; its value, when it can, in `value`: a text
// cell's text exactly, a whole number in General format's digits outside column A. A comma is
// refused unless `commas` (a list read by its columns' titles, whose cells are never joined).
std::string CellRefusal(const TWorkbookCell& cell, std::size_t column, std::string& value,
                        bool commas = false);

// The whole number a sheet stored as `stored` ("8.05E+11", "42", "-7.0"), in digits
// ("805000000000"); empty when it is not a whole number, or too large to write out.
std::string WholeNumberText(std::string_view stored);

} // namespace cadrelo
