#include "generator/HeadedList.h"

#include "generator/Blanks.h"
#include "generator/StandardFile.h"
#include "workbook/Workbook.h"

#include <algorithm>
#include <array>
#include <utility>

namespace cadrelo {

namespace {

std::string_view WithoutLf(std::string_view line) {
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    return line;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

struct TKnownTitle {
    THeadedField Field;
    std::string_view Title;
};

constexpr std::array<TKnownTitle, 10> KnownTitles = {{
    {THeadedField::Mac, "MAC"},
    {THeadedField::DisplayName1, "Display name 1"},
    {THeadedField::UserName1, "User name 1"},
    {THeadedField::RegisterName1, "Register name 1"},
    {THeadedField::Password1, "Password 1"},
    {THeadedField::DisplayName2, "Display name 2"},
    {THeadedField::UserName2, "User name 2"},
    {THeadedField::RegisterName2, "Register name 2"},
    {THeadedField::Password2, "Password 2"},
    {THeadedField::StandardFile, "Standard file"},
}};

std::string_view KnownTitle(THeadedField field) {
    for (const TKnownTitle& known : KnownTitles)
        if (known.Field == field)
            return known.Title;
    return {};
}

// The key of the lines that get the account block, and the keys of the lines of that block, each
// with the column that gives its value (none for the two Active keys).
struct TAccountKey {
    std::string_view Key;
    THeadedField GivenBy;
};

constexpr std::array<TAccountKey, 10> AccountKeys = {{
    {AccountKey, THeadedField::Unused},
    {"ph1Realm1DisplayName", THeadedField::DisplayName1},
    {"ph1Realm1UserName", THeadedField::UserName1},
    {"ph1Realm1RegisterName", THeadedField::RegisterName1},
    {"ph1Realm1RegisterPass", THeadedField::Password1},
    {"ph2Realm1Active", THeadedField::Unused},
    {"ph2Realm1DisplayName", THeadedField::DisplayName2},
    {"ph2Realm1UserName", THeadedField::UserName2},
    {"ph2Realm1RegisterName", THeadedField::RegisterName2},
    {"ph2Realm1RegisterPass", THeadedField::Password2},
}};

// A setting's key: letters, digits, "_", "." and "-", starting with a letter.
bool IsSettingKey(std::string_view title) {
    return !title.empty() && IsLetter(title.front()) &&
           std::all_of(title.begin(), title.end(), [](char c) {
               return IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '-';
           });
}

// A title in lower case without blanks, "_", "." or "-": "Password_1" and "password1" read alike.
std::string Squeezed(std::string_view title) {
    std::string squeezed;
    for (char c : title)
        if (!IsBlankOrTab(c) && c != '_' && c != '.' && c != '-')
            squeezed += Lower(c);
    return squeezed;
}

// The length of the valid UTF-8 text at the start of `text` (all of it when it is valid): no
// overlong form, no surrogate, nothing above U+10FFFF.
std::size_t ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else
            return i;
        if (i + length > text.size())
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return i;
}

const std::string NotUtf8 = " >>> the line is not UTF-8 text: a list with a header row is read as "
                            "UTF-8, so save it with the character set UTF-8";

} // namespace

// C0, DEL and C1 are control characters.
std::string ControlFault(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        unsigned code = c;
        if (c == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) <= 0x9F)
            code = static_cast<unsigned char>(value[i + 1]);
        else if (c >= 0x20 && c != 0x7F)
            continue;
        if (code == '\n' || code == '\r')
            return "a line break, which a value of this list cannot hold: keep the value on one "
                   "line";
        if (code == '\t')
            return "a tab, which a value of this list cannot hold: remove it";
        static const char hex[] = "0123456789ABCDEF";
        return std::string("the control character U+00") + hex[code >> 4] + hex[code & 15] +
               ", which a value of this list cannot hold: remove it";
    }
    return {};
}

namespace {

// A column's number from 1, or its letters in a workbook.
std::string ColumnNumber(bool workbook, std::size_t column) {
    return workbook ? ColumnName(column) : std::to_string(column + 1);
}

// "column 3 (\"User name 1\")", or "column C ..." in a workbook; without a title, the column alone.
std::string ColumnLabel(const TListHeader* header, std::size_t column) {
    std::string label = "column " + ColumnNumber(header && header->Workbook, column);
    if (header && column < header->Columns.size() && !header->Columns[column].Title.empty())
        label += " (\"" + header->Columns[column].Title + "\")";
    return label;
}

std::size_t ColumnOf(const TListHeader& header, THeadedField field) {
    for (std::size_t i = 0; i < header.Columns.size(); ++i)
        if (header.Columns[i].Field == field)
            return i;
    return header.Columns.size();
}

// As in a list without a header: blanks before the "#" or "$" are allowed. In a text line the
// first field may be in quotes.
bool StartsComment(std::string_view text, bool quoteAllowed) {
    std::size_t i = 0;
    const auto blanks = [&] {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32)
            ++i;
    };
    blanks();
    if (quoteAllowed && i < text.size() && text[i] == '"') {
        ++i;
        blanks();
    }
    return i < text.size() && (text[i] == '#' || text[i] == '$');
}

bool AllEmpty(const std::vector<std::string>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

THeaderLook LookAtFirst(std::string_view first, const std::vector<std::string>& cells) {
    if (SameNoCase(TrimBlanks(first), "MAC"))
        return THeaderLook::Header;
    return AllEmpty(cells) ? THeaderLook::Skip : THeaderLook::Plain;
}

// Why a title cannot stand in the header row (after the title is named), or empty when it can;
// its meaning in `column`.
std::string TitleFault(std::string_view title, THeadedColumn& column) {
    column.Title = title;
    column.Field = THeadedField::Unused;
    if (title.empty())
        return {};
    for (const TKnownTitle& known : KnownTitles)
        if (SameNoCase(title, known.Title)) {
            column.Field = known.Field;
            return {};
        }
    for (const TAccountKey& account : AccountKeys)
        if (SameNoCase(title, account.Key))
            return account.Key == AccountKey
                       ? "is the key of the standard file's lines that the account lines follow, "
                         "not a setting"
                   : account.GivenBy == THeadedField::Unused
                       ? "is a key the run sets itself for a phone with line 2, not a setting"
                       : "is a key of the account lines, which the column \"" +
                             std::string(KnownTitle(account.GivenBy)) + "\" gives";
    const std::string squeezed = Squeezed(title);
    for (const TKnownTitle& known : KnownTitles)
        if (squeezed == Squeezed(known.Title))
            return "reads as the column \"" + std::string(known.Title) +
                   "\" written another way: write it \"" + std::string(known.Title) + "\"";
    if (!IsSettingKey(title))
        return "is neither a column of the list nor a setting's key: a key has letters, digits, "
               "\"_\", \".\" and \"-\", and starts with a letter";
    column.Field = THeadedField::Setting;
    return {};
}

TParseOutcome Failure(std::string detail) {
    TParseOutcome outcome;
    outcome.Kind = TParseOutcome::Error;
    outcome.Detail = std::move(detail);
    return outcome;
}

// The MAC's 12 digits, as written, from a value that may hold ":", "-" or "." between them; empty
// when it is not such a MAC.
std::string MacDigits(std::string_view value) {
    std::string digits;
    bool afterDigit = false;
    for (char c : value) {
        if (IsHexDigit(c) && digits.size() < 12) {
            digits += c;
            afterDigit = true;
        } else if ((c == ':' || c == '-' || c == '.') && afterDigit) {
            afterDigit = false;
        } else {
            return {};
        }
    }
    return afterDigit && digits.size() == 12 ? digits : std::string();
}

std::string* FieldOf(TMacRecord& rec, THeadedField field) {
    switch (field) {
    case THeadedField::Mac:
        return &rec.Mac;
    case THeadedField::DisplayName1:
        return &rec.Line1.DisplayName;
    case THeadedField::UserName1:
        return &rec.Line1.UserName;
    case THeadedField::RegisterName1:
        return &rec.Line1.RegisterName;
    case THeadedField::Password1:
        return &rec.Line1.RegisterPass;
    case THeadedField::DisplayName2:
        return &rec.Line2.DisplayName;
    case THeadedField::UserName2:
        return &rec.Line2.UserName;
    case THeadedField::RegisterName2:
        return &rec.Line2.RegisterName;
    case THeadedField::Password2:
        return &rec.Line2.RegisterPass;
    case THeadedField::StandardFile:
        return &rec.StandardFile;
    case THeadedField::Setting:
    case THeadedField::Unused:
        break;
    }
    return nullptr;
}

// Takes one cell into the record; the detail of its refusal, or empty.
std::string TakeCell(const TListHeader& header, std::size_t column, std::string& value,
                     TMacRecord& rec) {
    if (value.empty())
        return {};
    // Named only when refused: most cells are not.
    const auto at = [&] { return " >>> " + ColumnLabel(&header, column); };
    if (ValidUtf8(value) != value.size())
        return at() + " is not UTF-8 text: save the list with the character set UTF-8";
    if (const std::string fault = ControlFault(value); !fault.empty())
        return at() + " holds " + fault;
    const THeadedField field =
        column < header.Columns.size() ? header.Columns[column].Field : THeadedField::Unused;
    if (field == THeadedField::Unused)
        return at() + " holds \"" + value +
               "\", but the header row gives the column no title: give it one, or empty the "
               "column";
    if (field == THeadedField::Setting) {
        rec.Settings.push_back({header.Columns[column].Title, std::move(value)});
        return {};
    }
    if (field == THeadedField::StandardFile)
        if (const std::string fault = StandardFileNameFault(value); !fault.empty())
            return at() + " names \"" + value + "\", " + fault;
    *FieldOf(rec, field) = std::move(value);
    return {};
}

// The detail for an empty password of line `n`, or empty when it has one.
std::string PasswordFault(const TListHeader& header, const std::string& password, char n,
                          std::string_view when) {
    if (!password.empty())
        return {};
    const THeadedField field = n == '1' ? THeadedField::Password1 : THeadedField::Password2;
    const std::size_t column = ColumnOf(header, field);
    if (column == header.Columns.size())
        return std::string(" >>> line ") + n + " needs a password " + std::string(when) +
               ", and the list has no \"" + std::string(KnownTitle(field)) + "\" column";
    return " >>> " + ColumnLabel(&header, column) + " is empty: line " + n + " needs a password " +
           std::string(when);
}

bool HasValue(const TLineCredentials& line) {
    return !line.DisplayName.empty() || !line.UserName.empty() || !line.RegisterName.empty() ||
           !line.RegisterPass.empty();
}

// Reads the field of `line` (without its LF) that starts at `from` into `cell`, as spreadsheets
// write it: quoted, kept exactly, a doubled quote standing for one; else trimmed of blanks. `from`
// then starts the next field, or is past the line's end after its last. False, with the detail
// that follows the column's name, for a quote the line does not close, text after a closing
// quote, or a quote inside an unquoted value.
bool ReadCsvField(std::string_view line, std::size_t& from, std::string& cell,
                  std::string& detail) {
    cell.clear();
    std::size_t i = from;
    while (i < line.size() && IsBlankOrTab(line[i]))
        ++i;
    if (i < line.size() && line[i] == '"') {
        for (++i;;) {
            const std::size_t quote = line.find('"', i);
            if (quote == std::string_view::npos) {
                detail = " opens a quote that the line does not close: a value cannot hold a line "
                         "break, so keep the value on one line, or close its quote";
                return false;
            }
            cell.append(line, i, quote - i);
            i = quote + 1;
            if (i < line.size() && line[i] == '"') {
                cell += '"';
                ++i;
            } else {
                break;
            }
        }
        while (i < line.size() && IsBlankOrTab(line[i]))
            ++i;
        if (i < line.size() && line[i] != ',') {
            detail = " has text after its closing quote: in a quoted value, write each quote twice "
                     "(\"\")";
            return false;
        }
    } else {
        i = std::min(line.find(',', from), line.size());
        const std::string_view value = TrimBlanks(line.substr(from, i - from));
        if (value.find('"') != std::string_view::npos) {
            detail = " holds a quote in a value that does not start with one: put the value in "
                     "quotes and write each quote in it twice (\"\")";
            return false;
        }
        cell = value;
    }
    from = i + 1;
    return true;
}

} // namespace

THeaderLook LookForHeader(std::string_view line) {
    line = WithoutLf(line);
    if (StartsComment(line, true))
        return THeaderLook::Skip;
    // Field by field, each let go before the next: a long line before any header (a list without
    // one) costs no copy of its fields. The first field is enough to know a header, whose fault
    // is said when it is read.
    std::string cell, detail;
    for (std::size_t from = 0, column = 0;; ++column) {
        if (!ReadCsvField(line, from, cell, detail))
            return THeaderLook::Plain;
        if (column == 0 && SameNoCase(TrimBlanks(cell), "MAC"))
            return THeaderLook::Header;
        if (!TrimBlanks(cell).empty())
            return THeaderLook::Plain;
        if (from > line.size())
            return THeaderLook::Skip;
    }
}

THeaderLook LookForHeader(const std::vector<std::string>& cells) {
    if (cells.empty())
        return THeaderLook::Skip;
    if (StartsComment(cells[0], false))
        return THeaderLook::Skip;
    return LookAtFirst(cells[0], cells);
}

namespace {

bool ReadTitles(const std::vector<std::string>& titles, TListHeader& header, std::string& detail) {
    header.Columns.assign(titles.size(), {});
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string_view title = TrimBlanks(titles[i]);
        if (const std::string fault = TitleFault(title, header.Columns[i]); !fault.empty()) {
            detail = " >>> the title \"" + std::string(title) + "\" of column " +
                     ColumnNumber(header.Workbook, i) + " " + fault;
            return false;
        }
    }
    for (std::size_t i = 0; i < titles.size(); ++i)
        for (std::size_t j = i + 1; j < titles.size(); ++j)
            if (header.Columns[i].Field != THeadedField::Unused &&
                SameNoCase(header.Columns[i].Title, header.Columns[j].Title)) {
                detail = " >>> the title \"" + header.Columns[j].Title + "\" stands in columns " +
                         ColumnNumber(header.Workbook, i) + " and " +
                         ColumnNumber(header.Workbook, j) + ": give each title once";
                return false;
            }
    if (ColumnOf(header, THeadedField::Mac) == header.Columns.size()) {
        detail = " >>> the header row has no \"MAC\" column: give the MACs' column the title "
                 "\"MAC\"";
        return false;
    }
    return true;
}

} // namespace

bool ReadListHeader(std::string_view line, TListHeader& header, std::string& detail) {
    header.Workbook = false;
    line = WithoutLf(line);
    if (ValidUtf8(line) != line.size()) {
        detail = NotUtf8;
        return false;
    }
    std::vector<std::string> titles;
    return SplitCsvLine(line, nullptr, titles, detail) && ReadTitles(titles, header, detail);
}

bool ReadListHeader(const std::vector<std::string>& titles, TListHeader& header,
                    std::string& detail) {
    header.Workbook = true;
    return ReadTitles(titles, header, detail);
}

bool SplitCsvLine(std::string_view line, const TListHeader* header, std::vector<std::string>& cells,
                  std::string& detail) {
    line = WithoutLf(line);
    cells.clear();
    for (std::size_t from = 0;;) {
        std::string& cell = cells.emplace_back();
        if (!ReadCsvField(line, from, cell, detail)) {
            detail = " >>> " + ColumnLabel(header, cells.size() - 1) + detail;
            return false;
        }
        if (from > line.size())
            return true;
    }
}

bool EndsInQuote(std::string_view line, bool inside) {
    line = WithoutLf(line);
    if (!inside && StartsComment(line, true))
        return false;
    std::size_t i = 0;
    for (;;) {
        if (!inside) {
            while (i < line.size() && IsBlankOrTab(line[i]))
                ++i;
            inside = i < line.size() && line[i] == '"';
            if (inside)
                ++i;
        }
        if (inside) {
            // A doubled quote stands for one; a single one closes the value.
            for (;; i += 2) {
                i = line.find('"', i);
                if (i == std::string_view::npos)
                    return true;
                if (i + 1 >= line.size() || line[i + 1] != '"')
                    break;
            }
            inside = false;
        }
        i = line.find(',', i);
        if (i == std::string_view::npos)
            return false;
        ++i;
    }
}

namespace {

// A row's cells: those of the header's columns, in their order, and of the columns past them only
// the first that holds a value (its column in `extraColumn`, none when `extra` is empty), for
// such a value is refused and the cells after it are not looked at.
struct TRowCells {
    std::vector<std::string> Cells;
    std::size_t ExtraColumn = 0;
    std::string Extra;
};

// Splits a line as SplitCsvLine does, keeping the cells TRowCells holds: a run of empty cells past
// the header's columns costs nothing.
bool SplitHeadedLine(std::string_view line, const TListHeader& header, TRowCells& row,
                     std::string& detail) {
    const std::size_t titled = header.Columns.size();
    std::string cell;
    for (std::size_t from = 0, column = 0;; ++column) {
        std::string& into = column < titled ? row.Cells.emplace_back() : cell;
        if (!ReadCsvField(line, from, into, detail)) {
            detail = " >>> " + ColumnLabel(&header, column) + detail;
            return false;
        }
        if (column >= titled && row.Extra.empty() && !cell.empty()) {
            row.ExtraColumn = column;
            row.Extra = std::move(cell);
        }
        if (from > line.size())
            return true;
    }
}

TParseOutcome MakeRecord(const TListHeader& header, TRowCells row) {
    std::vector<std::string>& cells = row.Cells;
    if ((AllEmpty(cells) && row.Extra.empty()) ||
        (!cells.empty() && StartsComment(cells[0], false)))
        return TParseOutcome{};
    TParseOutcome outcome;
    outcome.Kind = TParseOutcome::Record;
    TMacRecord& rec = outcome.Rec;
    for (std::size_t column = 0; column < cells.size(); ++column)
        if (std::string detail = TakeCell(header, column, cells[column], rec); !detail.empty())
            return Failure(std::move(detail));
    if (!row.Extra.empty())
        return Failure(TakeCell(header, row.ExtraColumn, row.Extra, rec));

    const auto macAt = [&] {
        return " >>> " + ColumnLabel(&header, ColumnOf(header, THeadedField::Mac));
    };
    if (rec.Mac.empty())
        return Failure(macAt() + " is empty: every phone's row needs its MAC address");
    std::string digits = MacDigits(rec.Mac);
    if (digits.empty())
        return Failure(macAt() + " holds \"" + rec.Mac +
                       "\", which is not a MAC address: 12 hexadecimal digits, with \":\", \"-\" "
                       "or \".\" between them or nothing");
    rec.Mac = std::move(digits);

    rec.HasLine2 = HasValue(rec.Line2);
    std::string fault = rec.HasLine2 ? PasswordFault(header, rec.Line2.RegisterPass, '2',
                                                     "when any of its four columns holds a value")
                                     : PasswordFault(header, rec.Line1.RegisterPass, '1',
                                                     "when line 2's columns are empty");
    if (!fault.empty())
        return Failure(std::move(fault));
    return outcome;
}

} // namespace

TParseOutcome ParseHeadedLine(const TListHeader& header, std::string_view line) {
    line = WithoutLf(line);
    if (ValidUtf8(line) != line.size())
        return Failure(NotUtf8);
    // A comment is not split: its quotes need not pair.
    if (StartsComment(line, true))
        return TParseOutcome{};
    TRowCells row;
    std::string detail;
    if (!SplitHeadedLine(line, header, row, detail))
        return Failure(std::move(detail));
    return MakeRecord(header, std::move(row));
}

TParseOutcome MakeHeadedRecord(const TListHeader& header, std::vector<std::string> cells) {
    TRowCells row;
    const std::size_t titled = header.Columns.size();
    for (std::size_t column = titled; column < cells.size() && row.Extra.empty(); ++column)
        if (!cells[column].empty()) {
            row.ExtraColumn = column;
            row.Extra = std::move(cells[column]);
        }
    cells.resize(std::min(cells.size(), titled));
    row.Cells = std::move(cells);
    return MakeRecord(header, std::move(row));
}

bool FirstCsvField(std::string_view line, std::string& cell) {
    std::size_t from = 0;
    std::string detail;
    return ReadCsvField(WithoutLf(line), from, cell, detail);
}

std::string JoinCsvLine(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& cell = cells[i];
        if (i > 0)
            line += ',';
        const bool quoted =
            cell.find_first_of(",\"\r\n") != std::string::npos ||
            (!cell.empty() && (IsBlankOrTab(cell.front()) || IsBlankOrTab(cell.back())));
        if (!quoted) {
            line += cell;
            continue;
        }
        line += '"';
        for (char c : cell)
            line.append(c == '"' ? 2 : 1, c);
        line += '"';
    }
    return line;
}

std::string StandardFileNameFault(std::string_view name) {
    const std::string plainly =
        ": name a file in the folder of the standard file, by its name alone";
    if (name.find_first_of("/\\") != std::string_view::npos)
        return "which holds a folder separator" + plainly;
    if (name.find("..") != std::string_view::npos)
        return "which holds \"..\"" + plainly;
    if (name.find(':') != std::string_view::npos)
        return "which holds a \":\", as a drive or a stream of a file does" + plainly;
    if (name == ".")
        return "which names a folder" + plainly;
    return {};
}

} // namespace cadrelo
