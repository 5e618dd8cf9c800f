#include "generator/MacList.h"

#include "generator/HeadedList.h"
#include "platform/TextFile.h"
#include "workbook/Workbook.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

namespace cadrelo {

namespace {

// Any byte with a code of 32 or less counts as whitespace.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Trimmed in place: the rest of a line may be very long, and is never copied.
void LeftTrim(std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    text.erase(0, i);
}

void Trim(std::string& text) {
    LeftTrim(text);
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

TParseOutcome Failure(std::string detail) {
    TParseOutcome outcome;
    outcome.Kind = TParseOutcome::Error;
    outcome.Detail = std::move(detail);
    return outcome;
}

// " >>> " and `rest`, made in one piece.
std::string Quoted(const std::string& rest) {
    std::string detail;
    detail.reserve(5 + rest.size());
    detail += " >>> ";
    detail += rest;
    return detail;
}

// Takes the value before the first comma of `rest`. A value that is not the last before the
// password keeps the blanks before its comma; what follows is left-trimmed, or trimmed at both ends
// when the password comes next (which drops the line's LF). False when there is no comma.
bool TakeValue(std::string& rest, std::string& value, bool passwordNext) {
    std::size_t comma = rest.find(',');
    if (comma == std::string::npos)
        return false;
    value.assign(rest, 0, comma);
    rest.erase(0, comma + 1);
    if (passwordNext)
        Trim(rest);
    else
        LeftTrim(rest);
    return true;
}

bool TakeNames(std::string& rest, TLineCredentials& line) {
    return TakeValue(rest, line.DisplayName, false) && TakeValue(rest, line.UserName, false) &&
           TakeValue(rest, line.RegisterName, true);
}

} // namespace

TParseOutcome ParseMacLine(const std::string& line) {
    // Looked at in place: a line may be very long.
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    if (first < line.size() && (line[first] == '$' || line[first] == '#'))
        return TParseOutcome{};

    // The MAC is not trimmed: a blank before it makes the field too long.
    const std::size_t macComma = line.find(',');
    if (macComma == std::string::npos || macComma != 12)
        return Failure(Quoted(line));
    for (std::size_t i = 0; i < 12; ++i)
        if (!IsHexDigit(line[i]))
            return Failure(" >>> MAC address contain non digital character !!!");

    TParseOutcome outcome;
    outcome.Kind = TParseOutcome::Record;
    TMacRecord& rec = outcome.Rec;
    rec.Mac = line.substr(0, 12);
    std::string rest(line, 13);
    LeftTrim(rest);

    if (!TakeNames(rest, rec.Line1))
        return Failure(Quoted(rest));

    // Five fields: the password is the rest of the line and must not be empty.
    if (rest.find(',') == std::string::npos) {
        if (rest.empty())
            return Failure(" >>> ");
        rec.Line1.RegisterPass = std::move(rest);
        return outcome;
    }

    // Nine fields: line 1's password may be empty; line 2's takes the rest, commas included.
    rec.HasLine2 = true;
    TakeValue(rest, rec.Line1.RegisterPass, false);
    if (!TakeNames(rest, rec.Line2))
        return Failure(Quoted(rest));
    if (rest.empty())
        return Failure(" >>> ");
    rec.Line2.RegisterPass = std::move(rest);
    return outcome;
}

namespace {

const std::string CannotOpen = "MAC list file cannot be opened, please check it !!!";
// A workbook larger than this holds no MAC list.
constexpr std::int64_t LargestWorkbook = 64 << 20;

bool StartMacList(TTextReader& list) {
    // A list saved as UTF-16 would be read as lines of NUL bytes and garbage, every one an error.
    if (list.StartsWithUtf16Bom())
        throw EListIsUtf16("MAC list file is UTF-16 text, please save it as ANSI or UTF-8 !!!");
    // Known by its first bytes, whatever its name.
    for (std::string_view signature : WorkbookSignatures)
        if (list.StartsWith(signature))
            return true;
    // Spreadsheet programs start a list with a byte order mark; it is not part of the first line.
    list.SkipUtf8Bom();
    return false;
}

// As in a text line: blanks before the # or $ are allowed.
bool IsCommentCell(const TWorkbookCell& cell) {
    if (cell.Type != TWorkbookCell::Text)
        return false;
    for (char c : cell.Value)
        if (static_cast<unsigned char>(c) > 32)
            return c == '#' || c == '$';
    return false;
}

// "B7", "B7 and D7", "B7, C7 and D7".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            joined += i + 1 == names.size() ? " and " : ", ";
        joined += names[i];
    }
    return joined;
}

// What a row loses of what its cells show: the blanks at the start of the cells `leading`, and at
// the end of the cell `trailing` (its last value); empty when nothing.
std::string DroppedBlanks(const std::string& sheet, const std::vector<std::string>& leading,
                          const std::string& trailing) {
    if (leading.empty() && trailing.empty())
        return {};
    std::string where;
    if (!leading.empty())
        where = "at the start of " + std::string(leading.size() == 1 ? "cell " : "cells ") +
                JoinNames(leading);
    if (!trailing.empty())
        where += (where.empty() ? "" : " and ") + std::string("at the end of cell ") + trailing +
                 ", the row's last value";
    return "the run drops the blanks, in sheet " + sheet + ", " + where +
           ", and the phone gets the values without them";
}

// A MAC written as text, 12 hexadecimal digits.
bool IsMacText(const TWorkbookCell& cell) {
    return cell.Type == TWorkbookCell::Text && cell.Value.size() == 12 &&
           std::all_of(cell.Value.begin(), cell.Value.end(), IsHexDigit);
}

// A row refused for the number in column A, when that number is a table's row number (0, 1, 2,
// ..., each higher than the one before and below the row's own) and another column holds the MAC:
// a table written with its index, as pandas' to_excel does by default. `before` is the last such
// number, updated; a number out of that order ends the search.
std::string IndexColumnHint(const TWorkbookRow& row, std::int64_t& before) {
    const TWorkbookCell& first = row.Cells[0];
    const std::string whole =
        first.Type == TWorkbookCell::Number ? WholeNumberText(first.Value) : std::string();
    if (before == INT64_MAX || whole.empty() || whole.size() > 7 || whole[0] == '-')
        return {};
    const std::int64_t number = std::stoll(whole);
    if (number <= before || static_cast<std::uint64_t>(number) >= row.Number) {
        before = INT64_MAX;
        return {};
    }
    before = number;
    for (std::size_t column = 1; column < WorkbookColumns; ++column)
        if (IsMacText(row.Cells[column]))
            return "Hint: column A holds the row numbers 0, 1, 2, ... and column " +
                   ColumnName(column) +
                   " the MACs, as pandas writes a table with its index (DataFrame.to_excel): "
                   "write the workbook with index=False, or delete column A in the spreadsheet, "
                   "so that the MACs stand in column A.";
    return {};
}

// Lines of a text list held while its header is looked for: a list with more empty lines and
// comments at its start than this is a list without a header.
constexpr std::size_t LongestHead = 16u << 20;

// A header row that cannot be read refuses the whole list: no phone is written.
[[noreturn]] void RefuseHeader(std::uint64_t number, const std::string& detail) {
    throw EInputRefused("MAC list header row on line:" + std::to_string(number) +
                        " cannot be used, so no file is written" + detail);
}

// A CR that no LF follows is a line break within a line: in a header row, most likely the line
// end of a list that ends its lines in CR alone, which would read as one line.
const std::string LoneCrInHeader =
    " >>> the line holds a CR byte that no LF follows, a line break within the line (a list whose "
    "lines end in CR alone reads as one line): save the list as CSV with CR LF or LF line ends, "
    "each title on one line";

// A headed text list's line with the lone CRs text mode dropped from it put back where they
// stood, so that the value that holds one is refused as holding a line break.
void PutBackLoneCrs(const std::vector<std::size_t>& at, std::string& line) {
    for (auto i = at.rbegin(); i != at.rend(); ++i)
        line.insert(std::min(*i, line.size()), 1, '\r');
}

// LookForHeader for a workbook's row, of columns A to I, as the cells show: a formula that gives
// nothing is no empty cell, and in column A only a text is a comment or a title (an error's name,
// "#N/A", is neither).
THeaderLook LookAtRow(const TWorkbookRow& row) {
    const TWorkbookCell::TType first = row.Cells[0].Type;
    if (first != TWorkbookCell::Text && first != TWorkbookCell::Empty)
        return THeaderLook::Plain;
    std::vector<std::string> texts;
    for (const TWorkbookCell& cell : row.Cells)
        texts.push_back(cell.Formula && cell.Value.empty() ? "=" : cell.Value);
    return LookForHeader(texts);
}

} // namespace

void TMacListReader::ReadHead() {
    std::string line;
    std::size_t held = 0;
    while (held <= LongestHead) {
        // A failing read is raised where the list's reading meets it, after the lines before it.
        try {
            if (!FText.ReadLine(line))
                return;
        } catch (const EFileError&) {
            FReadFault = std::current_exception();
            return;
        }
        FLastLineEnded = line.ends_with('\n');
        ++FLines;
        held += line.size();
        const THeaderLook look = LookForHeader(line);
        FAhead.push_back(std::move(line));
        if (look == THeaderLook::Skip)
            continue;
        if (look == THeaderLook::Header) {
            if (!FText.LoneCrs().empty())
                RefuseHeader(FLines, LoneCrInHeader);
            auto header = std::make_unique<TListHeader>();
            std::string detail;
            if (!ReadListHeader(FAhead.back(), *header, detail))
                RefuseHeader(FLines, detail);
            FHeader = std::move(header);
            FHeaderLine = FLines;
        }
        return;
    }
}

void TMacListReader::ReadWorkbookHeader(std::uint64_t number) {
    FRows->ReadAllColumns();
    FRows->Restart();
    FRowCount = 0;
    TWorkbookRow row;
    std::vector<std::string> titles;
    while (FRows->Next(row)) {
        ++FRowCount;
        if (row.Number != number)
            continue;
        std::string value;
        for (std::size_t column = 0; column < row.Cells.size(); ++column) {
            const std::string refusal = CellRefusal(row.Cells[column], column, value, true);
            if (!refusal.empty())
                RefuseHeader(number, " >>> " + CellPlace(row.Sheet, column, row.Number) +
                                         " holds " + refusal);
            titles.push_back(value);
        }
    }
    auto header = std::make_unique<TListHeader>();
    std::string detail;
    if (!ReadListHeader(titles, *header, detail))
        RefuseHeader(number, detail);
    FHeader = std::move(header);
    FHeaderLine = number;
}

void TMacListReader::ReadWorkbookRows(const std::string& path) {
    FWorkbook = true;
    std::string bytes;
    try {
        // From the file the text reader opened: it is read once.
        FText.ReadRawFromStart(bytes, LargestWorkbook);
    } catch (const EFileError& e) {
        throw EInputRefused(CannotOpen, e.Describe(), e.Code());
    }
    FWorkbookWords = "Workbook " + path + " ";
    const std::string& workbook = FWorkbookWords;
    if (bytes.size() > static_cast<std::size_t>(LargestWorkbook))
        throw EInputRefused(CannotOpen, workbook + "is larger than " +
                                            std::to_string(LargestWorkbook >> 20) +
                                            " MiB, too large for a MAC list");
    FIndexBefore = -1;
    try {
        FWorkbookBytes = std::move(bytes);
        FRows = std::make_unique<TWorkbookRows>(FWorkbookBytes);
        TWorkbookRow row;
        THeaderLook look = THeaderLook::Skip;
        while (FRows->Next(row)) {
            if (look == THeaderLook::Skip)
                look = LookAtRow(row);
            if (look == THeaderLook::Header)
                break;
            ++FRowCount;
        }
        if (look == THeaderLook::Header)
            ReadWorkbookHeader(row.Number);
        FRows->Restart();
    } catch (const EWorkbookError& e) {
        throw EInputRefused(CannotOpen, workbook + e.Message());
    }
}

void TMacListReader::TakeAnyRow(const TWorkbookRow& row, std::string& line) {
    line.clear();
    FCells.clear();
    FCellError.clear();
    FRowWarning.clear();
    FRowHint.clear();
    // A comment's other cells are not looked at.
    if (IsCommentCell(row.Cells[0])) {
        line = row.Cells[0].Value;
        if (FHeader)
            FCells.push_back(line);
    } else if (FHeader) {
        TakeHeadedRow(row, line);
    } else {
        TakeRow(row, line);
    }
}

void TMacListReader::TakeRow(const TWorkbookRow& row, std::string& line) {
    std::string value;
    std::size_t kept = 0;             // the line's length up to its last value
    std::vector<std::string> leading; // the cells that start with a blank
    std::size_t last = 0;             // the column of the last value
    for (std::size_t column = 0; column < WorkbookColumns; ++column) {
        const std::string refusal = CellRefusal(row.Cells[column], column, value);
        if (!refusal.empty()) {
            FCellError = " >>> " + CellPlace(row.Sheet, column, row.Number) + " holds " + refusal;
            line.clear();
            if (column == 0)
                FRowHint = IndexColumnHint(row, FIndexBefore);
            return;
        }
        if (column > 0)
            line += ',';
        line += value;
        if (!value.empty()) {
            kept = line.size();
            last = column;
        }
        if (column > 0 && !value.empty() && IsBlank(value.front()))
            leading.push_back(CellName(column, row.Number));
    }
    line.resize(kept);
    const std::string& lastValue = row.Cells[last].Value;
    const bool trailing = last > 0 && row.Cells[last].Type == TWorkbookCell::Text &&
                          !lastValue.empty() && IsBlank(lastValue.back());
    FRowWarning =
        DroppedBlanks(row.Sheet, leading, trailing ? CellName(last, row.Number) : std::string());
}

namespace {

bool Titled(const TListHeader& header, std::size_t column) {
    return column < header.Columns.size() && header.Columns[column].Field != THeadedField::Unused;
}

} // namespace

void TMacListReader::TakeHeadedRow(const TWorkbookRow& row, std::string& line) {
    std::string value;
    for (std::size_t column = 0; column < row.Cells.size(); ++column) {
        std::string refusal = CellRefusal(row.Cells[column], column, value, true);
        if (refusal.empty())
            refusal = ControlFault(value);
        // A value no title names: its cell is said as the others are.
        if (refusal.empty() && !value.empty() && !Titled(*FHeader, column))
            refusal = "\"" + value + "\", but the header row gives the column no title: give it " +
                      "one, or empty the column";
        if (!refusal.empty()) {
            FCellError = " >>> " + CellPlace(row.Sheet, column, row.Number) + " holds " + refusal;
            FCells.clear();
            return;
        }
        FCells.push_back(std::move(value));
    }
    line = JoinCsvLine(FCells);
}

TMacListReader::TMacListReader() = default;
TMacListReader::~TMacListReader() = default;

bool TMacListReader::Next(std::string& line, std::uint64_t& number) {
    if (!FWorkbook) {
        if (!FAhead.empty()) {
            line = std::move(FAhead.front());
            FAhead.pop_front();
        } else if (FReadFault) {
            std::rethrow_exception(std::exchange(FReadFault, nullptr));
        } else if (FText.ReadLine(line)) {
            FLastLineEnded = line.ends_with('\n');
            ++FLines;
            if (FHeader)
                PutBackLoneCrs(FText.LoneCrs(), line);
        } else {
            return false;
        }
        number = ++FGiven;
        FAtHeader = FHeader && number == FHeaderLine;
        if (FHeader && number > FHeaderLine)
            FollowQuotes(line, number);
        return true;
    }
    TWorkbookRow row;
    // The workbook was read through once already: a second reading gives the same rows.
    try {
        if (FNext >= FRowCount || !FRows->Next(row))
            return false;
    } catch (const EWorkbookError& e) {
        throw EInputRefused(CannotOpen, FWorkbookWords + e.Message());
    }
    TakeAnyRow(row, line);
    number = row.Number;
    FAtHeader = FHeader && number == FHeaderLine;
    ++FNext;
    return true;
}

void TMacListReader::FollowQuotes(const std::string& line, std::uint64_t number) {
    FInQuoteOf = FQuoteOpenOn;
    if (!EndsInQuote(line, FQuoteOpenOn != 0))
        FQuoteOpenOn = 0;
    else if (FQuoteOpenOn == 0)
        FQuoteOpenOn = number;
}

bool TMacListReader::LineWithin(std::chrono::milliseconds wait) {
    return FWorkbook || !FAhead.empty() || FText.LineWithin(wait);
}

std::uint64_t TMacListReader::CutAt() {
    if (FWorkbook || !FText.IsOpen() || !FText.TextAfterCtrlZ())
        return 0;
    return FLastLineEnded ? FLines + 1 : FLines;
}

bool TMacListReader::CellRefused() const {
    return FWorkbook && FNext > 0 && !FCellError.empty();
}

const std::string& TMacListReader::RowWarning() const {
    return FRowWarning;
}

const std::string& TMacListReader::RowHint() const {
    return FRowHint;
}

TParseOutcome TMacListReader::Parse(const std::string& line) const {
    if (CellRefused()) {
        TParseOutcome outcome;
        outcome.Kind = TParseOutcome::Error;
        outcome.Detail = FCellError;
        return outcome;
    }
    // The header row names the columns: it is no phone.
    if (FAtHeader)
        return TParseOutcome{};
    if (FInQuoteOf != 0) {
        TParseOutcome outcome;
        outcome.Kind = TParseOutcome::Error;
        outcome.Detail = " >>> the line belongs to the value in quotes that line " +
                         std::to_string(FInQuoteOf) +
                         " opens and does not close: a value cannot hold a line break, so keep "
                         "that value on one line, or close its quote there";
        return outcome;
    }
    TParseOutcome outcome = !FHeader    ? ParseMacLine(line)
                            : FWorkbook ? MakeHeadedRecord(*FHeader, FCells)
                                        : ParseHeadedLine(*FHeader, line);
    if (outcome.Kind == TParseOutcome::Record)
        PutInCase(outcome.Rec.Mac, FMacCase);
    return outcome;
}

std::uint64_t TMacListReader::Position() const {
    return FWorkbook ? FNext : FText.Position();
}

std::uint64_t TMacListReader::Size() const {
    return FWorkbook ? FRowCount : FText.Size();
}

void OpenMacList(TMacListReader& list, const std::string& path) {
    try {
        list.FText.Open(path);
    } catch (const EFileError& e) {
        throw EInputRefused(CannotOpen, e.Describe(), e.Code());
    }
    if (StartMacList(list.FText))
        list.ReadWorkbookRows(path);
    else
        list.ReadHead();
}

void OpenMacList(TMacListReader& list, std::istream& in, const std::string& name) {
    list.FText.OpenStream(in, name);
    bool workbook = false;
    try {
        workbook = StartMacList(list.FText);
    } catch (const EFileError& e) {
        // A closed standard input, say.
        throw EInputRefused(CannotOpen, e.Describe(), e.Code());
    }
    if (workbook)
        throw EInputRefused(CannotOpen, "The workbook on " + name +
                                            " is read from a file only: give its file name "
                                            "instead of -");
    list.ReadHead();
}

std::string LineParseError(std::uint64_t n, const std::string& detail) {
    return "Line parse error on line:" + std::to_string(n) + detail;
}

} // namespace cadrelo
