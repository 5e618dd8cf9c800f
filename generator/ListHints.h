#pragma once

#include "generator/MacList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cadrelo {

// What a spreadsheet program did to a MAC list line the run refuses, and what to do about it
// there: a MAC turned into a number (exponent form, or leading zeros lost), a MAC written with
// separators between its digit pairs, fields separated by semicolons or tabs, text saved as
// UTF-16, a value put in quotes because it holds a comma, a comment line put in quotes, a line
// padded with empty fields. One sentence per damage found, in the order the line shows them; none
// for a line whose fault is of another kind, nor for a line the run takes (TListWarnings).
// `line` is the line as read, its LF included; `kind` is what ParseMacLine made of it.
std::vector<std::string> SpreadsheetHints(std::string_view line, TParseOutcome::TKind kind);

// The same for a line of a list with a header row (generator/HeadedList.h), as read, or a
// workbook's row as its reader writes it: that list is CSV as spreadsheets write it, so quotes,
// empty fields and a MAC's separators are no damage there, but a MAC in exponent form or without
// its leading zeros is.
std::vector<std::string> HeadedListHints(std::string_view line, TParseOutcome::TKind kind);

// A line the run takes whose values may not be what the spreadsheet held: the warning
// ("Warning on line:N >>> ...", no line end), then a hint per damage.
struct TListWarning {
    std::string Text;
    std::vector<std::string> Hints;
};

// The warnings of a MAC list's lines that the run takes, found as the lines are read, each line
// once and in order, so that a list read as it comes needs no second reading: a value in quotes
// that the run splits at its commas; a MAC of digits only that a spreadsheet may have made from a
// number in exponent form (it ends in six or more zeros, or an earlier line has it too). Each is
// a doubt about the list: a run that removes files removes none after one. A list with a header
// row has only the second kind: its quotes are CSV's, and a line that is not UTF-8 is refused.
class TListWarnings {
public:
    // `n` is the line's number, `line` the line as read from `list`, `mac` the MAC the run takes
    // from it.
    std::vector<TListWarning> Next(const TMacListReader& list, std::uint64_t n,
                                   std::string_view line, const std::string& mac);
    // Once `list` has given its last line: a list cut short by a Ctrl-Z byte with text after it.
    std::vector<TListWarning> End(TMacListReader& list);

private:
    // The first line of each MAC of digits only, by its value.
    std::unordered_map<std::uint64_t, std::uint64_t> FNumberLike;
};

// The hint for a list refused as UTF-16 text.
inline constexpr char Utf16ListHint[] =
    "Hint: the list was saved as Unicode (UTF-16) text; in the spreadsheet, save it as "
    "\"CSV (comma delimited)\" or \"CSV UTF-8\" instead.";

} // namespace cadrelo
