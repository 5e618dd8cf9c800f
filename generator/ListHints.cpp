#include "generator/ListHints.h"

#include "generator/Blanks.h"
#include "generator/HeadedList.h"
#include "generator/MacList.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace cadrelo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool AllOf(std::string_view text, bool (*test)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

// "6.02E+15", "6,02E+15", "1E+11": the form a spreadsheet shows a long number in.
bool IsExponentForm(std::string_view field) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < field.size() && IsDigit(field[i]))
            ++i;
        return i > from;
    };
    if (!digits())
        return false;
    if (i < field.size() && (field[i] == '.' || field[i] == ',') && (++i, !digits()))
        return false;
    if (i >= field.size() || (field[i] != 'E' && field[i] != 'e'))
        return false;
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        ++i;
    return digits() && i == field.size();
}

// "00:04:f2:a1:b2:c1", "00-04-F2-A1-B2-C1", "0004.f2a1.b2c1": 12 hexadecimal digits and separators.
// Counted, not gathered: the field may be the whole of a long line.
bool HasMacSeparators(std::string_view field) {
    std::size_t digits = 0;
    bool separated = false;
    for (char c : field) {
        if (c == ':' || c == '-' || c == '.')
            separated = true;
        else if (!IsHex(c) || ++digits > 12)
            return false;
    }
    return separated && digits == 12;
}

// 12 hexadecimal digits, as the run takes a MAC.
bool IsMac(std::string_view field) {
    return field.size() == 12 && AllOf(field, IsHex);
}

// A MAC read as a number loses its leading zeros: 11 digits, or fewer when they were all decimal.
bool LostLeadingZeros(std::string_view field) {
    return (field.size() == 11 && AllOf(field, IsHex)) ||
           (field.size() < 11 && AllOf(field, IsDigit));
}

// The most columns a message names; a long line may have millions.
constexpr std::size_t MostColumnsNamed = 8;

// Whether a field is a value a spreadsheet wrote in quotes though it holds no comma: one that
// holds a quote (written doubled) or a blank (Gnumeric quotes those), or is empty.
bool IsQuotedValue(std::string_view field) {
    if (field.size() < 2 || !field.starts_with('"') || !field.ends_with('"'))
        return false;
    const std::string_view inside = field.substr(1, field.size() - 2);
    return inside.empty() || inside.find("\"\"") != std::string_view::npos ||
           std::any_of(inside.begin(), inside.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// The columns (from 1) whose value a spreadsheet wrote in quotes because it holds a comma: a field
// that opens with a quote and whose closing quote ends a later field. The list has no quoting, so
// the value's commas split it. One pass over the line, its fields never gathered: a field that
// opens a quote with no later field to close it leaves none for the fields after it either. The
// columns of a value in quotes that holds no comma (IsQuotedValue) go to `whole` when given.
std::vector<std::size_t> QuotedColumns(std::string_view line,
                                       std::vector<std::size_t>* whole = nullptr) {
    std::vector<std::size_t> columns;
    if (line.find('"') == std::string_view::npos)
        return columns;
    // The field that starts at `from`, and where the next one starts (npos after the last).
    const auto field = [&line](std::size_t from, std::size_t& next) {
        const std::size_t comma = line.find(',', from);
        next = comma == std::string_view::npos ? comma : comma + 1;
        return line.substr(from, comma - from);
    };
    std::size_t column = 0;
    for (std::size_t from = 0; from != std::string_view::npos;) {
        ++column;
        const std::string_view opening = field(from, from);
        if (whole && whole->size() <= MostColumnsNamed && IsQuotedValue(opening))
            whole->push_back(column);
        if (!opening.starts_with('"') || (opening.size() > 1 && opening.ends_with('"')))
            continue;
        bool closed = false;
        while (!closed && from != std::string_view::npos)
            closed = field(from, from).ends_with('"');
        if (!closed)
            break;
        columns.push_back(column);
    }
    return columns;
}

// "column 2", "columns 2 and 4", "columns 2, 4 and 5"; past the most named, "and others".
std::string ColumnNames(const std::vector<std::size_t>& columns) {
    std::string names = columns.size() == 1 ? "column " : "columns ";
    const bool others = columns.size() > MostColumnsNamed;
    const std::size_t named = others ? MostColumnsNamed : columns.size();
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0)
            names += i + 1 == named && !others ? " and " : ", ";
        names += std::to_string(columns[i]);
    }
    return others ? names + " and others" : names;
}

// Whether `text` is UTF-8: no stray or missing continuation byte, no overlong form, no surrogate,
// nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                                 : lead >= 0xE0 && lead <= 0xEF ? 2
                                 : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                                : 0;
        if (more == 0 || more >= text.size() - i)
            return false;
        std::uint32_t code = lead & (0x3F >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

// The columns (from 1) whose bytes are not UTF-8 text, found in one pass over the line.
std::vector<std::size_t> NotUtf8Columns(std::string_view line) {
    std::vector<std::size_t> columns;
    std::size_t column = 0;
    for (std::size_t from = 0;
         from != std::string_view::npos && columns.size() <= MostColumnsNamed;) {
        ++column;
        const std::size_t comma = line.find(',', from);
        if (!IsUtf8(line.substr(from, comma - from)))
            columns.push_back(column);
        from = comma == std::string_view::npos ? comma : comma + 1;
    }
    return columns;
}

void AddQuotedValueHint(std::string_view line, std::vector<std::string>& hints) {
    const std::vector<std::size_t> columns = QuotedColumns(line);
    if (columns.empty())
        return;
    const bool one = columns.size() == 1;
    hints.push_back("Hint: the spreadsheet put the " + std::string(one ? "value" : "values") +
                    " of " + ColumnNames(columns) + " in quotes because " +
                    (one ? "it holds a comma" : "they hold commas") +
                    "; the list has no quoting, so each comma splits the value: in the "
                    "spreadsheet, take the commas out of " +
                    (one ? "that value" : "those values") + " and save the list again.");
}

const std::string TextColumn =
    "in the spreadsheet, format the MAC column as Text before typing or pasting the MACs";

// A comment line holding a separator is written in quotes, which hide its "#" or "$".
bool IsQuotedComment(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && static_cast<unsigned char>(line[i]) <= 32)
        ++i;
    return i + 1 < line.size() && line[i] == '"' && (line[i + 1] == '#' || line[i + 1] == '$');
}

// A spreadsheet writes as many fields on each row as its longest row has: a five-field line of a
// list with nine-field lines ends in four empty ones.
bool EndsInEmptyFields(std::string_view line) {
    return line.ends_with(",,");
}

// How many zeros end a MAC of digits only: a number in exponent form read back ends in its zeros.
std::size_t TrailingZeros(const std::string& mac) {
    const std::size_t last = mac.find_last_not_of('0');
    return last == std::string::npos ? mac.size() : mac.size() - 1 - last;
}

const std::string ExponentHint =
    "Hint: a spreadsheet reads a MAC such as 805E00000009 as a number in exponent form, 805 "
    "times ten to the 9th, and writes 805000000000, so that different MACs may come out the "
    "same; check this MAC against the phone's label and, if it differs, " +
    TextColumn + ", enter the MAC again, and save the list again.";

// The line without its line end.
std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// The hint for a line that is wrong as a whole (a comment in quotes, a blank line, UTF-16 text),
// or empty when it is not.
std::string WholeLineHint(std::string_view line) {
    if (IsQuotedComment(line))
        return "Hint: the spreadsheet put this comment line in quotes because it holds a "
               "separator, and the quotes hide its \"#\" or \"$\"; remove the quotes around the "
               "line so that it starts with the \"#\" or \"$\" again.";
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return "Hint: the line is blank, which the list does not allow, though a spreadsheet "
               "skips an empty row; remove the line, or start it with # to make it a comment.";
    // UTF-16 without a byte order mark: a NUL byte beside each character.
    if (std::count(line.begin(), line.end(), '\0') * 3 >= static_cast<std::ptrdiff_t>(line.size()))
        return Utf16ListHint;
    return {};
}

// The field separator the spreadsheet used: semicolons or tabs where they outnumber commas (a
// decimal comma may stand in a number).
char FieldSeparator(std::string_view line) {
    char separator = ',';
    for (char other : {';', '\t'})
        if (std::count(line.begin(), line.end(), other) >
            std::count(line.begin(), line.end(), separator))
            separator = other;
    return separator;
}

std::string ExponentFormHint(std::string_view number) {
    return "Hint: the MAC address was turned into a number in exponent form (" +
           std::string(number) + ") and its digits are lost; " + TextColumn +
           ", enter them again, and save the list again.";
}

// Few digits are left of a MAC with an "E" read as a number: 000E00000001 is 0.
std::string LeadingZerosHint(std::string_view mac) {
    return "Hint: the MAC address " + std::string(mac) + " has " + std::to_string(mac.size()) +
           (mac.size() == 1 ? " digit" : " digits") +
           ": the spreadsheet took it for a number and dropped its leading zeros" +
           (mac.size() <= 2 ? ", or read an \"E\" in the MAC as an exponent "
                              "(000E00000001 becomes 0, as other MACs may)"
                            : "") +
           "; " + TextColumn + ", and write each MAC with all its 12 digits.";
}

// The hint for what a spreadsheet made of the line's MAC, if anything.
void AddMacHint(std::string_view line, char separator, std::vector<std::string>& hints) {
    const std::size_t end = line.find(separator);
    const std::string_view mac = line.substr(0, end);
    // "6,02E+15" written with a decimal comma reads, up to its comma, as "6".
    const std::string_view number = separator == ',' && end != std::string_view::npos
                                        ? line.substr(0, line.find(',', end + 1))
                                        : mac;
    // A MAC of 12 digits with an "E" among them (805E00000009) lost none.
    if (!IsMac(mac) && (IsExponentForm(mac) || IsExponentForm(number)))
        hints.push_back(ExponentFormHint(IsExponentForm(mac) ? mac : number));
    else if (HasMacSeparators(mac))
        hints.push_back("Hint: the MAC address " + std::string(mac) +
                        " has separators between its digits; in the spreadsheet, remove the \":\", "
                        "\"-\" or \".\" in "
                        "the MAC column (find and replace them with nothing) so that 12 "
                        "hexadecimal digits remain.");
    else if (LostLeadingZeros(mac))
        hints.push_back(LeadingZerosHint(mac));
}

// The hints for the fields of a line separated by commas: quoted values, fields missing, empty
// fields at its end.
void AddFieldHints(std::string_view line, std::vector<std::string>& hints) {
    const std::string_view mac = line.substr(0, line.find(','));
    const std::size_t quoted = hints.size();
    AddQuotedValueHint(line, hints);
    // A MAC and too few fields after it, or a line of one field: values are missing.
    const auto fields = static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
    if (hints.size() == quoted && (IsMac(mac) || fields == 1) &&
        (fields < 5 || (fields > 5 && fields < 9)))
        hints.push_back("Hint: the line has " + std::to_string(fields) +
                        (fields == 1 ? " field" : " fields") +
                        ", and a phone's line has 5 (MAC, display name, user name, register name, "
                        "password) or 9 (the same with line 2's four after them): in the "
                        "spreadsheet, fill in the missing cells, or join the line with the next if "
                        "a value holding a line break split it.");
    if (EndsInEmptyFields(line))
        hints.push_back("Hint: the line ends in empty fields, as a spreadsheet writes when other "
                        "rows have nine columns: remove the trailing commas, or save only the "
                        "columns used.");
}

} // namespace

// Looked at in place, never copied: a line may be very long.
std::vector<std::string> SpreadsheetHints(std::string_view rawLine, TParseOutcome::TKind kind) {
    // A line the run takes gets warnings, not hints.
    if (kind != TParseOutcome::Error)
        return {};
    const std::string_view line = WithoutLineEnd(rawLine);
    if (std::string whole = WholeLineHint(line); !whole.empty())
        return {std::move(whole)};
    std::vector<std::string> hints;
    const char separator = FieldSeparator(line);
    if (separator != ',')
        hints.push_back(
            std::string("Hint: the fields are separated by ") +
            (separator == ';' ? "semicolons" : "tabs") +
            "; save the list from the spreadsheet as \"CSV (comma delimited)\", with a comma as "
            "the field separator.");
    AddMacHint(line, separator, hints);
    if (separator == ',')
        AddFieldHints(line, hints);
    return hints;
}

std::vector<std::string> HeadedListHints(std::string_view line, TParseOutcome::TKind kind) {
    if (kind != TParseOutcome::Error)
        return {};
    // The MAC stands first; a fault in a later column leaves it whole. The other fields are not
    // read: a row may have millions.
    std::string first;
    if (!FirstCsvField(line, first))
        return {};
    const std::string_view mac = TrimBlanks(first);
    if (IsExponentForm(mac))
        return {ExponentFormHint(mac)};
    if (LostLeadingZeros(mac))
        return {LeadingZerosHint(mac)};
    return {};
}

std::vector<TListWarning> TListWarnings::Next(const TMacListReader& list, std::uint64_t n,
                                              std::string_view line, const std::string& mac) {
    std::vector<TListWarning> warnings;
    // Said only when there is a warning: most lines have none.
    const auto at = [n] { return "Warning on line:" + std::to_string(n) + " >>> "; };
    if (AllOf(mac, IsDigit)) {
        const auto [first, added] = FNumberLike.try_emplace(std::stoull(mac), n);
        const std::size_t zeros = TrailingZeros(mac);
        if (!added)
            warnings.push_back({at() + "the MAC address " + mac +
                                    " stands on line:" + std::to_string(first->second) +
                                    " too: a spreadsheet may have read an \"E\" in a MAC as an "
                                    "exponent, and this may not be the phone's MAC",
                                {ExponentHint}});
        else if (zeros >= 6)
            warnings.push_back({at() + "the MAC address " + mac + " ends in " +
                                    std::to_string(zeros) +
                                    " zeros: a spreadsheet may have read an \"E\" in it as an "
                                    "exponent, and this may not be the phone's MAC",
                                {ExponentHint}});
    }
    // A list with a header row is CSV, and UTF-8 or refused; its workbook's cells are taken
    // exactly.
    if (list.Header() != nullptr)
        return warnings;
    // A workbook's cells hold what they show: no quoting, no character set of a text file; but
    // the run trims its values as a text line's.
    if (list.IsWorkbook()) {
        if (!list.RowWarning().empty())
            warnings.push_back(
                {at() + list.RowWarning(),
                 {"Hint: a value of this list loses the blanks at its start, and the last value "
                  "of a line those at its end too; in the spreadsheet, take those blanks out of "
                  "the cells, so that each phone gets what its cells show."}});
        return warnings;
    }
    line = WithoutLineEnd(line);
    if (const std::vector<std::size_t> columns = NotUtf8Columns(line); !columns.empty())
        warnings.push_back(
            {at() + "the " + (columns.size() == 1 ? "value of " : "values of ") +
                 ColumnNames(columns) + (columns.size() == 1 ? " is" : " are") +
                 " not UTF-8 text, and the phone gets the bytes as they stand, which may not be "
                 "the letters the spreadsheet showed",
             {"Hint: the spreadsheet saved the list in another character set (such as "
              "Windows-1252); save it as \"CSV UTF-8\" (in Calc: Text CSV with the character set "
              "Unicode (UTF-8)) and use that list."}});
    if (line.find('"') == std::string_view::npos)
        return warnings;
    std::vector<std::size_t> whole;
    const std::vector<std::size_t> split = QuotedColumns(line, &whole);
    if (!split.empty()) {
        std::vector<std::string> hints;
        AddQuotedValueHint(line, hints);
        warnings.push_back(
            {at() + "the run takes the line, but splits its values in other places", hints});
    }
    if (!whole.empty()) {
        const bool one = whole.size() == 1;
        warnings.push_back(
            {at() + (one ? "the value of " : "the values of ") + ColumnNames(whole) +
                 (one ? " is" : " are") + " in quotes, as a spreadsheet writes " +
                 (one ? "a value that holds" : "values that hold") +
                 " a blank or a quote, and the run takes the quotes as part of " +
                 (one ? "the value" : "each value"),
             {"Hint: the list has no quoting, so the phone gets the quotes as part of the "
              "value, each quote inside it doubled; save the list from the spreadsheet without "
              "quotes around values "
              "(Gnumeric: quoting Never, or ssconvert -O quoting-mode=never), or take the "
              "quotes out of the list in a text editor."}});
    }
    return warnings;
}

std::vector<TListWarning> TListWarnings::End(TMacListReader& list) {
    const std::uint64_t cut = list.CutAt();
    if (cut == 0)
        return {};
    return {{"Warning on line:" + std::to_string(cut) +
                 " >>> a Ctrl-Z byte ends the list here, as in the text files of old, and the "
                 "text after it is not read",
             {"Hint: a list joined from parts (cat part1 part2), of which one ends in a Ctrl-Z "
              "byte (code 26), stops there; remove that byte (tr -d '\\032'), or save the list "
              "again from the spreadsheet, so that every line after it is read."}}};
}

} // namespace cadrelo
