#pragma once

#include <string>
#include <vector>

namespace cadrelo {

// What a spreadsheet program did to a MAC list line, and what to do about it there: a MAC turned
// into a number (exponent form, or leading zeros lost), a MAC written with separators between its
// digit pairs, fields separated by semicolons or tabs, text saved as UTF-16, a value put in quotes
// because it holds a comma. One sentence per damage found, in the order the line shows them; none
// for a line whose fault is of another kind. Of a line the run takes, only the quoted value, which
// the run splits at its commas without a word. `line` is the line as read, its LF included.
std::vector<std::string> SpreadsheetHints(const std::string& line);

// The hint for a list refused as UTF-16 text.
inline constexpr char Utf16ListHint[] =
    "Hint: the list was saved as Unicode (UTF-16) text; in the spreadsheet, save it as "
    "\"CSV (comma delimited)\" or \"CSV UTF-8\" instead.";

} // namespace cadrelo
