#pragma once

#include "generator/MacCase.h"
#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace cadrelo {

class TWorkbookRows;
struct TWorkbookRow;
struct TListHeader;

// A list line (or a phone's text, or file) longer than this is let go as soon as it is no longer
// needed, so that a long line costs a small multiple of its length, not a copy more.
inline constexpr std::size_t LongLine = std::size_t{1} << 20;

// One line of the MAC list: a MAC address of 12 hexadecimal digits, then the display name, user
// name, register name and password of line 1 and, optionally, the same four of line 2. Values are
// separated by commas; there is no quoting. "$" and "#" begin comment lines.

struct TLineCredentials {
    std::string DisplayName;
    std::string UserName;
    std::string RegisterName;
    std::string RegisterPass;
};

// A setting of one phone, from a column of a list with a header row: the standard file's lines
// that start with "Key=" take its value (generator/PhoneSettings.h).
struct TPhoneSetting {
    std::string Key;
    std::string Value;
};

struct TMacRecord {
    // As written in the list, or in the letter case the reader was set to (SetMacCase); it names
    // the phone's file.
    std::string Mac;
    TLineCredentials Line1;
    bool HasLine2 = false;
    TLineCredentials Line2; // meaningful only when HasLine2 is set
    // Of a list with a header row (generator/HeadedList.h) only: the phone's settings that have a
    // value, in the order of their columns, and the name of its standard file (empty: the run's).
    std::vector<TPhoneSetting> Settings;
    std::string StandardFile;
};

struct TParseOutcome {
    enum TKind { Comment, Record, Error };
    TKind Kind = Comment;
    TMacRecord Rec;     // when Kind is Record
    std::string Detail; // when Kind is Error: the text shown after the line number
};

// Classifies one line as read from the list (its LF included, when it has one).
TParseOutcome ParseMacLine(const std::string& line);

// The run's message for a MAC list line it cannot use, without a line end: "Line parse error on
// line:", the line number, the detail.
std::string LineParseError(std::uint64_t n, const std::string& detail);

// An input the run cannot use, raised with the message the run gives for it.
class EInputRefused : public Exception {
public:
    using Exception::Exception;
};

// The list is UTF-16 text, which is read as single-byte text only.
class EListIsUtf16 : public EInputRefused {
public:
    using EInputRefused::EInputRefused;
};

// The MAC list as lines, whether it is text or a workbook (.xlsx or .ods, known by its content):
// a workbook's first visible worksheet gives one line a row that has a value, its cells A to I
// joined by commas (empty cells at its end left out), numbered by the row. A row whose cell cannot
// be taken (a number in column A, a formula, a comma) has a cell error instead, given by Parse.
// A workbook is read through once when it is opened, holding none of its rows, so that one that
// cannot be read is refused before its first row is taken; its rows are then read again as they
// are taken.
//
// A list with a header row (generator/HeadedList.h) is known when it is opened: its lines up to
// the first that is neither empty nor a comment are read then, and held until they are taken. It
// is read by its titles: Parse gives its lines' records as ParseHeadedLine does, and a workbook's
// rows give every titled column, the texts of their cells taken exactly (a comma is no fault
// there) and given to MakeHeadedRecord; the line of such a row is its cells written as CSV, for
// showing. The header row itself counts as a comment, and the lines keep their numbers. A value in
// quotes that a text line does not close is refused on its line, and so is every line after it up
// to the one that closes it, as a spreadsheet reads them into that value: none is a phone's row.
class TMacListReader {
public:
    TMacListReader();
    ~TMacListReader();

    // The next line, and its number in the list. False at the end. A failing read of a text list
    // raises a read error naming the file.
    bool Next(std::string& line, std::uint64_t& number);
    // TTextReader::LineWithin for a text list; a workbook, read from its file, always has its next
    // row.
    bool LineWithin(std::chrono::milliseconds wait);
    // ParseMacLine's outcome for the line Next gave last, or its row's cell error; a record's MAC
    // in the letter case SetMacCase chose.
    TParseOutcome Parse(const std::string& line) const;
    // The letter case of the MACs of the records Parse gives from now on (AsWritten until then).
    void SetMacCase(TMacCase macCase) { FMacCase = macCase; }
    // True when the line Next gave last is a workbook row refused for a cell: the line's own
    // hints do not apply.
    bool CellRefused() const;
    // For the workbook row Next gave last: what the row loses of what its cells show (the blanks
    // at the start of a value, and at the end of the last), after "Warning on line:N >>> ", or
    // empty; and a hint for a row refused for a cell, or empty.
    const std::string& RowWarning() const;
    const std::string& RowHint() const;
    // True when the list is a workbook: its lines are rows of cells, not text a spreadsheet wrote.
    bool IsWorkbook() const { return FWorkbook; }
    // The columns of a list with a header row, and that row's line; null and 0 for a list
    // without one.
    const TListHeader* Header() const { return FHeader.get(); }
    std::uint64_t HeaderLine() const { return FHeaderLine; }
    // The line on which a Ctrl-Z byte ended a text list that holds more than line ends after it
    // (TTextReader::TextAfterCtrlZ), once Next has given false; 0 when none did.
    std::uint64_t CutAt();
    // Bytes of a text list, or rows of a workbook, consumed so far and in all, for progress.
    std::uint64_t Position() const;
    std::uint64_t Size() const;

private:
    friend void OpenMacList(TMacListReader& list, const std::string& path);
    friend void OpenMacList(TMacListReader& list, std::istream& in, const std::string& name);
    void ReadWorkbookRows(const std::string& path);
    // The line of a workbook's row, or its cell error: a comment's first cell alone, else the
    // row's cells (TakeRow, or TakeHeadedRow below a header row).
    void TakeAnyRow(const TWorkbookRow& row, std::string& line);
    // The line of a row that is no comment, or its cell error.
    void TakeRow(const TWorkbookRow& row, std::string& line);
    // The same for a row of a workbook with a header row: its cells' texts in FCells.
    void TakeHeadedRow(const TWorkbookRow& row, std::string& line);
    // Notes, of a headed text list's line `number`, whether it is inside a value in quotes that
    // an earlier line opened, and whether its own quotes leave one open.
    void FollowQuotes(const std::string& line, std::uint64_t number);
    // Reads a text list's lines up to the first that is neither empty nor a comment, and its
    // header when that line is one; they wait in FAhead.
    void ReadHead();
    // A workbook's header row `number`, found among columns A to I: all its columns are read
    // from now on, the rows counted again, and the header read.
    void ReadWorkbookHeader(std::uint64_t number);

    TTextReader FText;
    TMacCase FMacCase = TMacCase::AsWritten;
    bool FLastLineEnded = true; // the last line of a text list Next gave had its LF
    bool FWorkbook = false;
    std::string FWorkbookBytes;
    std::string FWorkbookWords; // "Workbook PATH ", which a refusal of it follows
    std::unique_ptr<TWorkbookRows> FRows;
    std::uint64_t FRowCount = 0; // rows of the workbook in all
    std::uint64_t FNext = 0;     // rows taken so far
    std::string FCellError;      // the detail of the row taken last when refused for a cell
    std::string FRowWarning;     // RowWarning of the row taken last
    std::string FRowHint;        // RowHint of the row taken last
    // The last row number seen in column A as a table's index, while they go up.
    std::int64_t FIndexBefore = -1;
    std::uint64_t FLines = 0;             // lines of a text list read so far
    std::uint64_t FGiven = 0;             // and given
    std::deque<std::string> FAhead;       // lines read when the list was opened, not given yet
    std::exception_ptr FReadFault;        // a read that failed then, raised after them
    std::unique_ptr<TListHeader> FHeader; // a list with a header row
    std::uint64_t FHeaderLine = 0;
    bool FAtHeader = false; // the line Next gave last is the header row
    // Of a headed text list: the line whose value in quotes goes on past its line end (0: none),
    // and the one the line Next gave last is part of.
    std::uint64_t FQuoteOpenOn = 0;
    std::uint64_t FInQuoteOf = 0;
    std::vector<std::string> FCells; // the texts of the headed workbook's row taken last
};

// Opens the MAC list for reading line by line, past a UTF-8 byte order mark, or reads a workbook's
// first visible worksheet through once. Otherwise raises EInputRefused whose message is the one the
// run gives (without its line end), and whose reason, when the system or the workbook gave one,
// names the file and says why ("Cannot open file X: Permission denied"): the list cannot be opened,
// it is UTF-16 text (EListIsUtf16), or a workbook that cannot be read. A header row that cannot be
// read (ReadListHeader, or a workbook's title cell that cannot be taken) refuses the list too, its
// message naming the line and the title or cell.
void OpenMacList(TMacListReader& list, const std::string& path);
// The same for a list read from a stream as it comes (standard input); `name` names it in
// messages. A workbook is refused there: it is read from a file only.
void OpenMacList(TMacListReader& list, std::istream& in, const std::string& name);

} // namespace cadrelo
