/*
 * Words a sheet reader's refusals as EWorkbookError, handles the row being filled, and keeps
 * running byte totals of the text. The .ods reader calls Start when its table opens and StartRow
 * at each row, CheckCell while a cell's text grows, Add once the cell is complete, and AddRow for
 * each further copy of a repeated row. That order matters, because AddRow relies on the row total
 * that Add has left.
 */
#include "workbook/SheetRows.h"

#include <algorithm>

namespace cadrelo::workbook {

namespace {

std::string MiB(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

} // namespace

void Refuse(const std::string& why) {
    throw EWorkbookError(why);
}

bool ReadCount(std::string_view text, std::uint64_t most, std::uint64_t& value) {
    if (text.empty())
        return false;
    // On a bad character `value` keeps the digits before it, so a caller has to reset it, as
    // Repeats does.
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // With `most` 1024, "5000" goes 5, 50, 500, 1025; capping at each digit keeps a long run
        // from wrapping round.
        value = std::min(most + 1, value * 10 + static_cast<std::uint64_t>(c - '0'));
    }
    return true;
}

void TXmlEntry::Refuse(const EXmlError& e) const {
    workbook::Refuse("holds a part " + FStream.Name() + " that " + e.Message());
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
    row.Cells.assign(WorkbookColumns, TWorkbookCell{});
}

TWorkbookCell& CellOf(TWorkbookRow& row, std::size_t column) {
    // Growing the row can move its cells, so a reference returned earlier may not survive this.
    if (column >= row.Cells.size())
        row.Cells.resize(column + 1);
    return row.Cells[column];
}

void TTextBounds::Start(const std::string& sheet) {
    FSheet = sheet;
    FRow = FSheetBytes = 0;
}

void TTextBounds::CheckCell(std::uint64_t size, std::size_t column, std::uint64_t row) const {
    if (size > LongestCellText)
        Refuse("has more than " + MiB(LongestCellText) + " of text in " +
               CellPlace(FSheet, column, row) + ", too much for a value of a MAC list");
}

void TTextBounds::Add(std::uint64_t size, std::uint64_t copies, std::size_t column,
                      std::uint64_t row) {
    CheckCell(size, column, row);
    FRow += size * copies;
    FSheetBytes += size * copies;
    if (FRow > LongestRowText)
        Refuse("has more than " + MiB(LongestRowText) + " of text in row " + std::to_string(row) +
               " of sheet " + FSheet + " (up to cell " + CellName(column, row) +
               "), too much for a line of a MAC list");
    if (FSheetBytes > LongestSheetText)
        Refuse("has more than " + MiB(LongestSheetText) + " of text in sheet " + FSheet +
               " (up to cell " + CellName(column, row) + "), too much for a MAC list");
}

void TTextBounds::AddRow(std::uint64_t row) {
    // FRow still holds the row read last: a 100-byte row given 3 times was counted once by Add and
    // adds 100 here twice.
    FSheetBytes += FRow;
    if (FSheetBytes > LongestSheetText)
        Refuse("has more than " + MiB(LongestSheetText) + " of text in sheet " + FSheet +
               " (up to row " + std::to_string(row) + "), too much for a MAC list");
}

} // namespace cadrelo::workbook
