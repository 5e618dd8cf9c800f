/*
 * Opens the bytes of a spreadsheet file, gives its rows one at a time, and decides which cells can
 * serve as values. The TWorkbookRows constructor tells .ods from .xlsx by the parts of the zip
 * archive and makes the matching reader, which Next and Restart then drive; zip errors on the way
 * are raised again through Refuse. CellRefusal works apart from the reading: it turns a cell into
 * a value or the words of a refusal, with WholeNumberText judging the digits of a number.
 */
#include "workbook/Workbook.h"

#include "workbook/SheetRows.h"

#include <memory>

#include <algorithm>

namespace cadrelo {

namespace {

constexpr std::string_view CompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view OdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

} // namespace

bool IsWorkbook(std::string_view head) {
    for (std::string_view signature : WorkbookSignatures)
        if (head.starts_with(signature))
            return true;
    return false;
}

std::string ColumnName(std::size_t column) {
    std::string name;
    // Letters count from 1, as there is none for zero, hence the c - 1. Column 27 starts with c =
    // 28 and gives B, then c = 27 / 26 = 1 puts A in front: AB.
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

std::string CellName(std::size_t column, std::uint64_t row) {
    return ColumnName(column) + std::to_string(row);
}

std::string CellPlace(const std::string& sheet, std::size_t column, std::uint64_t row) {
    return "sheet " + sheet + ", cell " + CellName(column, row);
}

namespace {

// The largest whole number a spreadsheet keeps every digit of, and one more: 2^53.
constexpr std::string_view FirstInexact = "9007199254740992";

bool PastExact(std::string_view whole) {
    if (whole.starts_with('-'))
        whole.remove_prefix(1);
    // Compares text, not numbers, which holds only without leading zeros, as WholeNumberText gives
    // it: more digits are larger, and at equal length the characters sort as the numbers do.
    // 9007199254740991 is still exact.
    return whole.size() > FirstInexact.size() ||
           (whole.size() == FirstInexact.size() && whole >= FirstInexact);
}

// The hint of a cell that is not text.
std::string TypeAgain(std::size_t column) {
    return ": format column " + ColumnName(column) + " as Text and type the " +
           (column == 0 ? "MAC" : "value") + " again";
}

// Why a number cannot be a value, or empty when its digits are what the cell shows.
std::string NumberRefusal(const TWorkbookCell& cell, std::size_t column, std::string& value) {
    const std::string again = TypeAgain(column);
    const std::string whole = WholeNumberText(cell.Value);
    // A MAC stored as a number has lost its form already: its leading zeros, its letters.
    if (column == 0)
        return "the number " + (whole.empty() ? cell.Value : whole) + ", not a MAC" + again;
    // Refused even when whole: "1.2E3" has given 1200 above. Tested before the fraction, so that
    // "1.5E-3" is described by its exponent.
    if (cell.Value.find_first_of("eE") != std::string::npos)
        return "the number " + cell.Value + ", stored in exponent form" + again;
    if (whole.empty())
        return "the fraction " + cell.Value + ", not text" + again;
    if (PastExact(whole))
        return "the number " + whole + ", too large for a spreadsheet to keep all its digits" +
               again;
    if (cell.Formatted)
        return "the number " + whole +
               " in a number format other than General, which may show it otherwise" + again;
    // The one way a number becomes a value: "42.0" in General format gives "42".
    value = whole;
    return {};
}

// A control character a phone's file cannot hold; a tab is a blank.
bool IsControl(char c) {
    // Without the cast, bytes of UTF-8 beyond ASCII would be negative where char is signed, and
    // would count as controls.
    return static_cast<unsigned char>(c) < 32 && c != '\t';
}

// "U+001A".
std::string UnicodeName(char c) {
    const char* const digits = "0123456789ABCDEF";
    const auto code = static_cast<unsigned char>(c);
    return std::string("U+00") + digits[code >> 4] + digits[code & 15];
}

} // namespace

std::string CellRefusal(const TWorkbookCell& cell, std::size_t column, std::string& value,
                        bool commas) {
    const std::string again = TypeAgain(column);
    // Cleared first, so that a refused or empty cell does not leave the caller an earlier cell's
    // value.
    value.clear();
    // Tested before the formula, since a failing formula is both and its error says more.
    if (cell.Type == TWorkbookCell::Error)
        return "the formula error " + cell.Value +
               ": correct the formula, or type the value as text";
    if (!cell.Unsure.empty())
        return "the code " + cell.Unsure +
               ", which one spreadsheet shows as a character and another as it stands: type "
               "the value again";
    // What a formula shows is worked out by the spreadsheet, and may not be what it stored.
    if (cell.Formula)
        return "a formula: type the value as text, or start it with an apostrophe";
    switch (cell.Type) {
    case TWorkbookCell::Empty:
    case TWorkbookCell::Error:
        return {};
    case TWorkbookCell::Text:
        if (!commas && cell.Value.find(',') != std::string::npos)
            return "a comma, which a value of this list cannot hold: remove it";
        // Tested before the control characters, which include CR and LF, so that a break gets
        // words of its own. An .ods cell of two paragraphs arrives joined by "\n".
        if (cell.Value.find_first_of("\r\n") != std::string::npos)
            return "a line break, which a value of this list cannot hold: keep the value on "
                   "one line";
        if (const auto control = std::find_if(cell.Value.begin(), cell.Value.end(), IsControl);
            control != cell.Value.end())
            return "the control character " + UnicodeName(*control) +
                   ", which a phone's file cannot hold: remove it from the cell";
        value = cell.Value;
        return {};
    case TWorkbookCell::Number:
        return NumberRefusal(cell, column, value);
    case TWorkbookCell::Date:
        return "a date, not text" + again;
    case TWorkbookCell::Time:
        return "a time, not text" + again;
    case TWorkbookCell::Boolean:
        return "the truth value " + cell.Value + ", not text" + again;
    }
    return {};
}

TWorkbookRows::TWorkbookRows(std::string_view bytes) {
    using workbook::Refuse;
    // Both kinds are compound files, not zip archives, so they are told before TZipReader opens
    // the bytes. The signature is the same for both, hence the double wording.
    if (bytes.starts_with(CompoundSignature))
        Refuse("is encrypted, or an old binary workbook (.xls): save it without a password as "
               ".xlsx or .ods");
    try {
        // The sheet reader keeps a reference to this archive, so it must live as long as FSheet.
        FZip = std::make_unique<TZipReader>(bytes);
        TZipReader& zip = *FZip;
        // A `mimetype` part settles the matter: an OpenDocument text is refused here, and
        // xl/workbook.xml is not looked for.
        if (zip.Has("mimetype")) {
            const std::string type = zip.Read("mimetype");
            if (type != OdsMimeType)
                Refuse("is an OpenDocument file but not a spreadsheet (" + type.substr(0, 80) +
                       ")");
            FSheet = workbook::OpenOdsRows(zip);
            FKind = TWorkbookKind::Ods;
            return;
        }
        if (zip.Has("xl/workbook.xml")) {
            FSheet = workbook::OpenXlsxRows(zip);
            FKind = TWorkbookKind::Xlsx;
            return;
        }
        // An .ods saved with a password does not get this far: OpenOdsRows refuses it by its
        // manifest.
        if (zip.AnyEncrypted())
            Refuse("is an encrypted zip archive, not a workbook");
        Refuse("is a zip archive but not a workbook (.xlsx or .ods)");
    } catch (const EZipError& e) {
        Refuse(e.Message());
    }
}

TWorkbookRows::~TWorkbookRows() = default;

bool TWorkbookRows::Next(TWorkbookRow& row) {
    // The sheet is inflated as its rows are read, so a damaged archive may show only here, after
    // some rows were given.
    try {
        return FSheet->Next(row);
    } catch (const EZipError& e) {
        workbook::Refuse(e.Message());
    }
}

void TWorkbookRows::Restart() {
    try {
        FSheet->Restart();
    } catch (const EZipError& e) {
        workbook::Refuse(e.Message());
    }
}

void TWorkbookRows::ReadAllColumns() {
    // Call Restart before the next row is read: the .ods reader sizes its column styles there, but
    // looks at FColumns at each cell.
    FSheet->ReadColumns(MostWorkbookColumns);
}

TWorkbookKind ReadWorkbook(std::string_view bytes,
                           const std::function<void(const TWorkbookRow&)>& take) {
    TWorkbookRows rows(bytes);
    // One row is refilled for each call, so `take` must copy what it keeps.
    TWorkbookRow row;
    while (rows.Next(row))
        take(row);
    return rows.Kind();
}

// Works on the decimal text, so no digit is rounded as in a double. The digits are gathered
// without their point, whose place is kept as a count and moved by the exponent: "1.25E+2" gives
// 125 with the point at 1, then 3, so "125". An empty result means no whole number could be
// written out.
std::string WholeNumberText(std::string_view stored) {
    std::size_t i = 0;
    std::string sign;
    if (i < stored.size() && (stored[i] == '-' || stored[i] == '+'))
        sign = stored[i++] == '-' ? "-" : "";
    std::string digits;
    std::int64_t point = -1; // digits before the decimal point
    for (; i < stored.size(); ++i) {
        const char c = stored[i];
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == '.' && point < 0)
            point = static_cast<std::int64_t>(digits.size());
        else
            break;
        if (digits.size() > 400)
            return {};
    }
    if (digits.empty())
        return {};
    if (point < 0)
        point = static_cast<std::int64_t>(digits.size());
    if (i < stored.size() && (stored[i] == 'E' || stored[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < stored.size() && (stored[i] == '-' || stored[i] == '+'))
            negative = stored[i++] == '-';
        std::int64_t exponent = 0;
        const std::size_t from = i;
        // The cap prevents overflow and changes no result: with at most 400 digits, such an
        // exponent puts the point far outside them.
        for (; i < stored.size() && stored[i] >= '0' && stored[i] <= '9'; ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (stored[i] - '0'), 10000);
        if (i == from)
            return {};
        point += negative ? -exponent : exponent;
    }
    // Anything left over, such as a second point or a letter, makes the text no number.
    if (i != stored.size())
        return {};
    // Whole when no digit after the point is other than zero.
    for (std::int64_t d = std::max<std::int64_t>(point, 0);
         d < static_cast<std::int64_t>(digits.size()); ++d)
        if (digits[static_cast<std::size_t>(d)] != '0')
            return {};
    // Bounds the zeros appended below: "1E39" puts the point at 40 and passes, "1E40" does not.
    if (point > 40)
        return {};
    std::string whole =
        point <= 0 ? ""
                   : digits.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(
                                          point, static_cast<std::int64_t>(digits.size()))));
    // "12E3" has 2 digits and the point at 5, so three zeros make it 12000.
    if (point > static_cast<std::int64_t>(digits.size()))
        whole.append(static_cast<std::size_t>(point) - digits.size(), '0');
    // Leading zeros go, as PastExact needs. With nothing else left the number is zero, and "-0.0"
    // loses its sign too.
    const std::size_t first = whole.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    return sign + whole.substr(first);
}

} // namespace cadrelo
