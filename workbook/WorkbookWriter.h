#pragma once

#include "workbook/WorkbookKind.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// Workbooks of one sheet whose every cell is text, for lists that must go through a spreadsheet
// program and back unchanged: a MAC such as 0004F2A1B2C1 or 805E00000009 stays what it is, where
// the program would read a CSV field as a number.

struct TTextSheet {
    std::string Name;
    // The first row holds the columns' titles, shown bold.
    std::vector<std::vector<std::string>> Rows;
    // Columns A onwards that are formatted as Text and given a width to read by, so that what is
    // typed in them later stays text too. Cells beyond them are written all the same.
    std::size_t Columns = 0;
};

// Why `text` cannot be a cell's text as it is: not UTF-8, a control character other than a tab,
// or longer than a spreadsheet's cell holds. Empty when it can.
std::string CellTextProblem(std::string_view text);

// Writes `sheet` as a workbook of `kind` to `out`: every cell that is not empty a text cell, the
// columns formatted as Text to the sheet's last row (xlsx: number format 49, "@"; ods: a text
// data style), their widths from their longest texts. Raises an Exception for a cell CellTextProblem refuses.
void WriteWorkbook(TWorkbookKind kind, const TTextSheet& sheet, std::ostream& out);

} // namespace cadrelo
