#pragma once

#include "generator/MacList.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// A MAC list with a header row: its first line that is neither empty nor a comment has "MAC" as
// its first field, and its columns are named by their titles from there on. Its rows are CSV as
// spreadsheets write it: fields separated by commas, a field in quotes may hold commas and doubled
// quotes, unquoted values are trimmed of blanks at both ends and quoted ones kept exactly. The
// text is UTF-8, and no value holds a control character. A workbook's rows give their cells'
// texts, taken exactly, to the same functions.
//
// Details are what the run shows after "Line parse error on line:N" (LineParseError), as for
// ParseMacLine; a column is named by its number (its letters in a workbook) and its title.

// What a column holds.
enum class THeadedField {
    Mac,
    DisplayName1,
    UserName1,
    RegisterName1,
    Password1,
    DisplayName2,
    UserName2,
    RegisterName2,
    Password2,
    StandardFile,
    Setting, // a per-phone setting: the title is its key
    Unused,  // no title: its cells must be empty
};

struct THeadedColumn {
    THeadedField Field = THeadedField::Unused;
    std::string Title; // as written, without its surrounding blanks
};

// The columns of a list, in its order, as the header row names them.
struct TListHeader {
    std::vector<THeadedColumn> Columns;
    bool Workbook = false; // columns are named by letters
};

// What a line met before a list's header says of it: a line to pass over (empty, or a comment),
// the header row, or a line of a list without a header.
enum class THeaderLook { Skip, Header, Plain };
// `line` as read (its LF included, when it has one).
THeaderLook LookForHeader(std::string_view line);
// The same for a workbook row, its cells' texts from column A on.
THeaderLook LookForHeader(const std::vector<std::string>& cells);

// Reads the header row's titles into `header`: the known titles ("MAC", "Display name 1",
// "User name 1", "Register name 1", "Password 1", the same four with 2, "Standard file"; letter
// case and surrounding blanks ignored) and any other title as a setting's key. False, with the
// detail naming the title, for a title of neither kind, a key the account lines set, a title given
// twice, or no "MAC". From a text list's line, as read, or from a workbook's row of cells, whose
// columns are then named by their letters.
bool ReadListHeader(std::string_view line, TListHeader& header, std::string& detail);
bool ReadListHeader(const std::vector<std::string>& titles, TListHeader& header,
                    std::string& detail);

// Splits a line of a headed text list (as read) into its fields. False, with the detail naming the
// column, for a quote the line does not close (a value with a line break), text after a closing
// quote, or a quote inside an unquoted value; `cells` then holds the fields up to that column,
// the last in part.
// `header` names the columns, when it is known.
bool SplitCsvLine(std::string_view line, const TListHeader* header, std::vector<std::string>& cells,
                  std::string& detail);

// The first field of a line of a headed text list (as read), as SplitCsvLine reads it; false when
// it cannot be read.
bool FirstCsvField(std::string_view line, std::string& cell);

// Whether a line of a headed text list (as read) ends inside a value in quotes, as a spreadsheet
// reads it: the value then goes on in the next line. `inside`: the line begins inside one, the
// value of a line before it. A comment's quotes are not looked at.
bool EndsInQuote(std::string_view line, bool inside);

// Classifies a line of a headed text list, as read: a line that is not UTF-8 is refused, a line
// whose first field begins with "#" or "$" is a comment, and the others are split and made into
// records by MakeHeadedRecord.
TParseOutcome ParseHeadedLine(const TListHeader& header, std::string_view line);

// A phone's record from a row's cells in the order of the columns (a workbook row's texts, or a
// text line's fields). An empty row, and a row whose first cell begins with "#" or "$", count as
// comments. A value with a control character, a value in a column without a title, a MAC that is
// not 12 hexadecimal digits (":", "-" or "." may stand between them; the MAC is the digits), an
// empty password where line 2 or, without it, line 1 needs one, and a standard file's name that is
// not a plain name are refused. The values are moved into the record: a long one is held once.
TParseOutcome MakeHeadedRecord(const TListHeader& header, std::vector<std::string> cells);

// What a value holds that a phone's file cannot take, in words that follow "holds " and say what
// to do, or empty: a line break, a tab or another control character would change the lines of
// the phone's file.
std::string ControlFault(std::string_view value);

// The line a spreadsheet writes of `cells`, which SplitCsvLine gives back: a value in quotes when
// it holds a comma, a quote or a line break, or begins or ends with a blank, each quote in it
// doubled.
std::string JoinCsvLine(const std::vector<std::string>& cells);

// Why `name` cannot name a standard file in the folder of the run's own (after "names ..."), or
// empty when it can: a name holds no folder separator, no "..", no drive, and is not ".".
std::string StandardFileNameFault(std::string_view name);

} // namespace cadrelo
