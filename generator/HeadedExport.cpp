#include "generator/HeadedExport.h"

#include "generator/Blanks.h"
#include "generator/HeadedList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSettings.h"
#include "generator/PhoneText.h"
#include "generator/ReadAhead.h"
#include "generator/Staging.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "workbook/WorkbookWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

namespace cadrelo {

namespace {

// The list ExportList writes, held until it is known to be the one: in pieces of a fixed size,
// so that no copy of it (it holds every password) is left behind as it grows; wiped at the end.
class THeldList : public std::ostream {
public:
    THeldList() : std::ostream(nullptr) { rdbuf(&FBuffer); }

    // Stops where `out` takes no more.
    void WriteTo(std::ostream& out) const {
        for (const std::string& piece : FBuffer.Pieces)
            if (out)
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }

private:
    class TBuffer : public std::streambuf {
    public:
        ~TBuffer() override {
            for (std::string& piece : Pieces)
                WipeText(piece);
        }
        std::vector<std::string> Pieces;

    protected:
        std::streamsize xsputn(const char* text, std::streamsize count) override {
            for (std::size_t left = static_cast<std::size_t>(count); left > 0;) {
                if (Pieces.empty() || Pieces.back().size() == PieceSize)
                    Pieces.emplace_back().reserve(PieceSize);
                std::string& piece = Pieces.back();
                const std::size_t taken = std::min(left, PieceSize - piece.size());
                piece.append(text, taken);
                text += taken;
                left -= taken;
            }
            return count;
        }
        int_type overflow(int_type c) override {
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                const char one = traits_type::to_char_type(c);
                xsputn(&one, 1);
            }
            return traits_type::not_eof(c);
        }

    private:
        static constexpr std::size_t PieceSize = 64 * 1024;
    };
    TBuffer FBuffer;
};

// What ExportList tells of the files it leaves out, held until it is known to be what is said;
// its progress goes through, and so does a wish to stop.
class THeldReport : public TReport {
public:
    explicit THeldReport(TReport& report) : FReport(report) {}
    void Heard(const TEvent& event) override { FHeld.push_back(event); }
    void Progress(std::uint64_t done, std::uint64_t total) override {
        FReport.Progress(done, total);
    }
    bool Cancelled() override { return FReport.Cancelled(); }
    void Tell() const {
        for (const TEvent& event : FHeld)
            FReport.Heard(event);
    }

private:
    TReport& FReport;
    std::vector<TEvent> FHeld;
};

// The text before a line's first "=", or empty when it has none.
std::string_view KeyOf(std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
}

// A line's end: CR LF, LF, or none (the last line of a text).
std::string_view EndOf(std::string_view line) {
    if (line.ends_with("\r\n"))
        return line.substr(line.size() - 2);
    return line.ends_with('\n') ? line.substr(line.size() - 1) : std::string_view();
}

// The lines of `text`, each with its line end.
void SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
}

// A standard file as lines, each piece's apart, to compare a phone's text with line by line.
struct TStandardLines {
    explicit TStandardLines(const TExportStandard& standard) : Standard(&standard) {
        for (const std::string& piece : standard.Text->Pieces) {
            SplitLines(piece, Pieces.emplace_back());
            Lines += Pieces.back().size();
            for (std::string_view line : Pieces.back())
                if (const std::string_view key = KeyOf(line); !key.empty())
                    Keys.push_back(key);
        }
        std::sort(Keys.begin(), Keys.end());
    }
    // Whether a line starts with `key` and "=": a setting of that key sets such lines, and is
    // added after the account block only where the standard file has none.
    bool SetsKey(std::string_view key) const {
        return std::binary_search(Keys.begin(), Keys.end(), key);
    }

    const TExportStandard* Standard;
    std::vector<std::vector<std::string_view>> Pieces;
    std::size_t Lines = 0;
    std::vector<std::string_view> Keys; // sorted
};

// Whether a key can be a setting's column: the list's reader says, once for each key.
class TSettingKeys {
public:
    bool CanBeColumn(std::string_view key) {
        auto [known, added] = FKnown.try_emplace(std::string(key), false);
        if (added) {
            TListHeader header;
            std::string detail;
            known->second =
                ReadListHeader({std::string("MAC"), std::string(key)}, header, detail) &&
                header.Columns[1].Field == THeadedField::Setting;
        }
        return known->second;
    }

private:
    std::map<std::string, bool, std::less<>> FKnown;
};

// What a phone's text holds, as a standard file and settings made it: its record, its settings
// in the order the text meets them, and the keys of those added after the account block, in
// their order there.
struct TFound {
    TMacRecord Rec;
    std::vector<std::string> Added;
};

void WipeRecord(TMacRecord& rec) {
    for (TLineCredentials* line : {&rec.Line1, &rec.Line2})
        for (std::string* value :
             {&line->DisplayName, &line->UserName, &line->RegisterName, &line->RegisterPass})
            WipeText(*value);
    for (TPhoneSetting& setting : rec.Settings)
        WipeText(setting.Value);
    rec.Settings.clear();
}

// The keys of the account block's lines, in the run's order, and the values they give.
constexpr std::array<std::string_view, 9> AccountLines = {
    "ph1Realm1DisplayName",  "ph1Realm1UserName",     "ph1Realm1RegisterName",
    "ph1Realm1RegisterPass", "ph2Realm1Active",       "ph2Realm1DisplayName",
    "ph2Realm1UserName",     "ph2Realm1RegisterName", "ph2Realm1RegisterPass"};

std::array<std::string*, 9> AccountValues(TMacRecord& rec) {
    return {&rec.Line1.DisplayName,
            &rec.Line1.UserName,
            &rec.Line1.RegisterName,
            &rec.Line1.RegisterPass,
            nullptr,
            &rec.Line2.DisplayName,
            &rec.Line2.UserName,
            &rec.Line2.RegisterName,
            &rec.Line2.RegisterPass};
}

// The value of `line` when it is `key`, "=", the value and CR LF.
bool ValueOf(std::string_view line, std::string_view key, std::string_view& value) {
    if (!line.ends_with("\r\n") || KeyOf(line) != key)
        return false;
    value = line.substr(key.size() + 1, line.size() - key.size() - 3);
    return true;
}

// The text of `count` lines from `at`, which follow each other in the text.
std::string_view Span(const std::vector<std::string_view>& lines, std::size_t at,
                      std::size_t count) {
    const std::string_view last = lines[at + count - 1];
    return {lines[at].data(),
            static_cast<std::size_t>(last.data() + last.size() - lines[at].data())};
}

// Reads a phone's text against one standard file, line by line.
class TReading {
public:
    TReading(const TStandardLines& standard, const std::vector<std::string_view>& lines,
             TSettingKeys& keys, TFound& found)
        : FStandard(standard), FLines(lines), FKeys(keys), FFound(found) {}

    // False, with `why`, when the text is not the standard file with the same account block
    // after each key line, some settings added after it, and some of its lines' values set.
    bool Read(std::string& why) {
        WipeRecord(FFound.Rec);
        FFound.Added.clear();
        const std::size_t blocks = FStandard.Pieces.size() - 1;
        why = "does not match the standard file";
        if (FLines.size() < FStandard.Lines || (FLines.size() - FStandard.Lines) % blocks != 0)
            return false;
        // Each block's lines: the account lines and the settings added. Line 2 is the phone's
        // only when its lines are there; an added setting is never an account line, so that a
        // line 2 of the standard file's own is never taken for the phone's.
        const std::size_t block = (FLines.size() - FStandard.Lines) / blocks;
        const std::size_t first = FStandard.Pieces[0].size();
        const std::size_t accounts =
            block >= 9 && FLines[first + 4] == "ph2Realm1Active=1\r\n" ? 9 : 4;
        if (block < accounts) {
            why = "no account block after its ph1Realm1Active line";
            return false;
        }
        std::size_t at = 0, own = 0;
        std::string_view firstBlock;
        for (std::size_t i = 0; i < FStandard.Pieces.size(); ++i) {
            if (i == 1) {
                firstBlock = Span(FLines, at, block);
                if (!TakeAccount(at, accounts)) {
                    why = "no account block after its ph1Realm1Active line";
                    return false;
                }
                if (!TakeAdded(at + accounts, block - accounts, why))
                    return false;
            } else if (i > 1 && Span(FLines, at, block) != firstBlock) {
                why = "its account blocks are not all the same";
                return false;
            }
            if (i > 0)
                at += block;
            for (std::string_view mine : FStandard.Pieces[i])
                if (!TakeLine(mine, at++, ++own, why))
                    return false;
        }
        why.clear();
        return true;
    }

private:
    bool TakeAccount(std::size_t at, std::size_t count) {
        TMacRecord& rec = FFound.Rec;
        const std::array<std::string*, 9> values = AccountValues(rec);
        rec.HasLine2 = count == 9;
        rec.Line2 = {};
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view value;
            if (!ValueOf(FLines[at + i], AccountLines[i], value))
                return false;
            if (!values[i] && value != "1")
                return false;
            if (values[i])
                *values[i] = value;
        }
        return true;
    }

    // The settings added after the first account block: "KEY=VALUE" and CR LF each, of keys
    // that start no line of the standard file, each once.
    bool TakeAdded(std::size_t at, std::size_t count, std::string& why) {
        for (std::size_t i = at; i < at + count; ++i) {
            const std::string_view key = KeyOf(FLines[i]);
            std::string_view value;
            if (key.empty() || !ValueOf(FLines[i], key, value) || value.empty() ||
                FStandard.SetsKey(key) || Setting(key) || !FKeys.CanBeColumn(key)) {
                why = "its line " + std::to_string(i + 1) +
                      " follows the account block and is no setting a list adds there";
                return false;
            }
            FFound.Rec.Settings.push_back({std::string(key), std::string(value)});
            FFound.Added.emplace_back(key);
        }
        return true;
    }

    // The text's line `at` against the standard file's line `mine` (its `own`th): the same, or
    // its key with another value that a setting gives every line of that key.
    bool TakeLine(std::string_view mine, std::size_t at, std::size_t own, std::string& why) {
        const std::string_view line = FLines[at];
        if (line == mine)
            return true;
        const std::string_view key = KeyOf(mine), end = EndOf(mine);
        if (!key.empty() && KeyOf(line) == key && EndOf(line) == end) {
            const std::string_view value =
                line.substr(key.size() + 1, line.size() - key.size() - 1 - end.size());
            if (!value.empty() && value.find_first_of("\r\n") == std::string_view::npos &&
                FKeys.CanBeColumn(key)) {
                if (const TPhoneSetting* setting = Setting(key)) {
                    if (setting->Value == value)
                        return true;
                    why = "its lines that start with " + std::string(key) +
                          "= hold different values, where a setting gives them one";
                    return false;
                }
                FFound.Rec.Settings.push_back({std::string(key), std::string(value)});
                return true;
            }
        }
        why = "its line " + std::to_string(at + 1) + " differs from the standard file's line " +
              std::to_string(own) + " otherwise than a setting of a list changes it";
        return false;
    }

    const TPhoneSetting* Setting(std::string_view key) const {
        for (const TPhoneSetting& setting : FFound.Rec.Settings)
            if (setting.Key == key)
                return &setting;
        return nullptr;
    }

    const TStandardLines& FStandard;
    const std::vector<std::string_view>& FLines;
    TSettingKeys& FKeys;
    TFound& FFound;
};

// Why a list with a header row cannot hold `value`, or empty: its reader takes UTF-8 text
// without a control character (C0, the tab and line breaks among them, DEL, C1).
std::string ValueFault(std::string_view value) {
    for (std::size_t i = 0; i < value.size();) {
        const auto lead = static_cast<unsigned char>(value[i]);
        if (lead < 0x20 || lead == 0x7F)
            return "holds a control character";
        const std::size_t more = lead < 0x80                    ? 0
                                 : lead >= 0xC2 && lead <= 0xDF ? 1
                                 : lead >= 0xE0 && lead <= 0xEF ? 2
                                 : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                                : 4;
        if (more == 4 || more >= value.size() - i)
            return "is not UTF-8 text";
        std::uint32_t code = more == 0 ? lead : lead & (0x3Fu >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(value[i + k]);
            if ((next & 0xC0) != 0x80)
                return "is not UTF-8 text";
            code = (code << 6) | (next & 0x3F);
        }
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return "is not UTF-8 text";
        if (code >= 0x80 && code <= 0x9F)
            return "holds a control character";
        i += more + 1;
    }
    return {};
}

// Why a list with a header row cannot hold one of a row's cells (each under its title), or
// empty: its reader takes UTF-8 text without a control character, and a workbook's cell exactly,
// a comma too, up to the size a cell holds.
std::string CellsFault(const std::vector<std::string>& titles,
                       const std::vector<std::string>& cells, bool workbook) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (const std::string problem = ValueFault(cells[i]); !problem.empty())
            return "its \"" + titles[i] + "\" " + problem +
                   ", which a list with a header row cannot hold";
        if (const std::string problem = workbook ? CellTextProblem(cells[i]) : ""; !problem.empty())
            return "its \"" + titles[i] + "\" cannot be a workbook's cell: " + problem;
    }
    return {};
}

// The columns of the list: MAC and line 1's always; line 2's, the standard file's and the
// settings' as its phones need them.
struct TColumns {
    bool LineTwo = false;
    bool Standard = false;
    std::vector<std::string> Settings; // in the order the files meet them

    std::vector<std::string> Titles() const {
        std::vector<std::string> titles = {"MAC", "Display name 1", "User name 1",
                                           "Register name 1", "Password 1"};
        if (LineTwo)
            titles.insert(titles.end(),
                          {"Display name 2", "User name 2", "Register name 2", "Password 2"});
        if (Standard)
            titles.emplace_back("Standard file");
        titles.insert(titles.end(), Settings.begin(), Settings.end());
        return titles;
    }

    // The cells of `rec`'s row, in the columns' order.
    std::vector<std::string> Cells(const TMacRecord& rec) const {
        // Room made first: no copy of a value is left behind unwiped.
        std::vector<std::string> cells;
        cells.reserve(10 + Settings.size());
        cells.push_back(rec.Mac);
        for (const TLineCredentials* line : {&rec.Line1, &rec.Line2}) {
            if (line == &rec.Line2 && !LineTwo)
                break;
            for (const std::string* value :
                 {&line->DisplayName, &line->UserName, &line->RegisterName, &line->RegisterPass})
                cells.push_back(*value);
        }
        if (Standard)
            cells.push_back(rec.StandardFile);
        for (const std::string& key : Settings) {
            std::string& cell = cells.emplace_back();
            for (const TPhoneSetting& setting : rec.Settings)
                if (setting.Key == key)
                    cell = setting.Value;
        }
        return cells;
    }
};

void WipeCells(std::vector<std::string>& cells) {
    for (std::string& cell : cells)
        WipeText(cell);
}

bool SameNoCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The phones' files of a folder read against several standard files, each phone's record kept
// with the name of the standard file that makes it and its settings, until the list is written.
class THeadedFolder {
public:
    THeadedFolder(const TDeployment& deployment, const std::vector<TExportStandard>& standards,
                  std::optional<TWorkbookKind> workbook)
        : FDeployment(deployment), FWorkbook(workbook) {
        for (const TExportStandard& standard : standards)
            FStandards.emplace_back(standard);
    }
    ~THeadedFolder() {
        for (TMacRecord& rec : FRows)
            WipeRecord(rec);
        WipeRecord(FFound.Rec);
        WipeRecord(FBest.Rec);
    }
    THeadedFolder(const THeadedFolder&) = delete;
    THeadedFolder& operator=(const THeadedFolder&) = delete;

    // Reads every phone's file, `report` hearing the progress.
    void Read(TReport& report);
    // True when a phone kept needs a column beyond the nine fields, or when more phones are kept
    // than the list of the nine fields gives back (`nine`): some hold a value it cannot (a comma,
    // a blank at an end), which a list with a header row puts in quotes or a cell.
    bool Needed(std::uint64_t nine) const {
        return FColumns.Standard || !FColumns.Settings.empty() || FRows.size() > nine;
    }
    // Writes the list and tells `report` of the files left out.
    TExportResult Write(std::ostream& out, TReport& report) const;

private:
    void Examine(const std::string& file, TMacCode mac, std::string_view text);
    bool Choose(std::string_view text, std::string& why);
    bool ReadAgainst(const TStandardLines& standard, std::string_view text, std::string& why);
    bool MakesAgain(const TMacRecord& rec, std::string_view text);
    std::string ColumnsFault(const TFound& found, TColumns& columns) const;
    std::string RowFault(const TMacRecord& rec, const TColumns& columns, std::string_view text);
    void Leave(const std::string& file, std::string why) {
        FLeft.emplace_back(file, std::move(why));
    }

    const TDeployment& FDeployment;
    const std::optional<TWorkbookKind> FWorkbook;
    std::vector<TStandardLines> FStandards;
    TSettingKeys FKeys;
    TColumns FColumns;
    std::vector<TMacRecord> FRows;
    std::vector<std::pair<std::string, std::string>> FLeft;
    std::size_t FFiles = 0;
    // Room reused from phone to phone.
    std::vector<std::string_view> FLines;
    TFound FFound, FBest;
    TTemplate FScratch;
    std::string FAgain;
};

void THeadedFolder::Read(TReport& report) {
    const std::string& folder = FDeployment.Folder();
    const TPhoneFileList names(folder, FDeployment.FilePrefix());
    FFiles = names.Size();
    // Room for every row, so that no password is left behind where the rows were before.
    FRows.reserve(names.Size());
    std::string bytes, decrypted;
    TWipeGuard wipeBytes(bytes), wipeDecrypted(decrypted), wipeAgain(FAgain);
    TReadAhead files([&](std::size_t i) { return JoinPath(folder, names.Name(i)); }, names.Size());
    for (std::size_t i = 0; i < names.Size(); ++i) {
        report.Progress(i, names.Size());
        const TReadAhead::TFile read = files.Next(bytes);
        if (const std::optional<TMacCode> beside =
                FileBeside(names, names.Mac(i), FDeployment.MacCase()))
            Leave(read.Path,
                  "a second file of its phone, beside " + JoinPath(folder, names.NameOf(*beside)));
        else if (!read.Why.empty())
            Leave(read.Path, read.Why);
        else if (FDeployment.Encrypted() &&
                 !DecryptsUnder(bytes, FDeployment.Key().Decryption(), decrypted))
            Leave(read.Path, "does not decrypt under the key");
        else
            Examine(read.Path, names.Mac(i), FDeployment.Encrypted() ? decrypted : bytes);
    }
    report.Progress(names.Size(), names.Size());
}

// The phone's record from the standard file that makes its text again with the fewest settings,
// the first given of those that need as few: a phone the run's own standard file makes without
// a setting stays a line of the nine fields, and a choice needs nothing but the order given.
void THeadedFolder::Examine(const std::string& file, TMacCode mac, std::string_view text) {
    std::string why;
    if (!Choose(text, why)) {
        Leave(file, why);
        return;
    }
    TMacRecord& rec = FBest.Rec;
    rec.Mac = DecodeMac(mac);
    TColumns columns = FColumns;
    why = ColumnsFault(FBest, columns);
    if (why.empty())
        why = RowFault(rec, columns, text);
    if (!why.empty()) {
        Leave(file, why);
        return;
    }
    FColumns = std::move(columns);
    FColumns.LineTwo = FColumns.LineTwo || rec.HasLine2;
    FColumns.Standard = FColumns.Standard || !rec.StandardFile.empty();
    FRows.push_back(std::move(rec));
    // What a move leaves of short values is wiped.
    WipeRecord(rec);
}

bool THeadedFolder::Choose(std::string_view text, std::string& why) {
    bool chosen = false;
    std::string whys;
    for (const TStandardLines& standard : FStandards) {
        std::string fault;
        if (!ReadAgainst(standard, text, fault)) {
            whys += (whys.empty() ? "" : "; ") + standard.Standard->Name + ": " + fault;
            if (FStandards.size() == 1)
                whys = fault;
            continue;
        }
        if (!chosen || FFound.Rec.Settings.size() < FBest.Rec.Settings.size()) {
            std::swap(FFound, FBest);
            chosen = true;
        }
        if (FBest.Rec.Settings.empty())
            break;
    }
    if (!chosen)
        why =
            FStandards.size() == 1 ? whys : "no standard file given makes it again (" + whys + ")";
    return chosen;
}

// Reads `text` against one standard file into FFound, as it is or, encrypted, without the
// padding it may end with, and makes it again from what was read. When neither holds, `why` is
// the fault of the text without the longest padding it may end with: the run's, for a file the
// run made, so that a file says the same encrypted or plain.
bool THeadedFolder::ReadAgainst(const TStandardLines& standard, std::string_view text,
                                std::string& why) {
    std::string fault;
    for (std::size_t pad = 0; pad <= 9 && pad <= text.size(); ++pad) {
        if (pad > 0 && (!FDeployment.Encrypted() || !EndsPadded(text, pad)))
            continue;
        SplitLines(text.substr(0, text.size() - pad), FLines);
        TReading reading(standard, FLines, FKeys, FFound);
        if (reading.Read(fault)) {
            FFound.Rec.StandardFile.clear();
            if (&standard != &FStandards.front())
                FFound.Rec.StandardFile = standard.Standard->Name;
            if (MakesAgain(FFound.Rec, text))
                return true;
            fault = "the run would not write it again byte for byte";
        }
        why = fault;
    }
    return false;
}

// Whether the run makes the phone's `text` again from `rec` and its standard file. Under the
// key, its padded text must be the one decrypted, with a length block of no bytes: the same as
// its encrypted bytes being the file's, as each block decrypts to one text.
bool THeadedFolder::MakesAgain(const TMacRecord& rec, std::string_view text) {
    const TTemplate* tpl = FStandards.front().Standard->Text;
    for (const TStandardLines& standard : FStandards)
        if (!rec.StandardFile.empty() && standard.Standard->Name == rec.StandardFile)
            tpl = standard.Standard->Text;
    std::string why;
    if (!ExpandPhoneTextWithSettings(*tpl, rec, FScratch, FAgain, why))
        return false;
    if (FDeployment.Encrypted())
        PadStagedText(FAgain);
    return FAgain == text;
}

// Why the list's columns cannot take the phone's settings, or empty, with `columns` taking them:
// a title is one whatever its letter case, and the settings added after the account block come
// in the columns' order.
std::string THeadedFolder::ColumnsFault(const TFound& found, TColumns& columns) const {
    for (const TPhoneSetting& setting : found.Rec.Settings) {
        const auto same = std::find(columns.Settings.begin(), columns.Settings.end(), setting.Key);
        if (same != columns.Settings.end())
            continue;
        for (const std::string& key : columns.Settings)
            if (SameNoCase(key, setting.Key))
                return "its setting " + setting.Key + " and the setting " + key +
                       " of another column differ in letter case alone, which a list's titles "
                       "do not tell apart";
        columns.Settings.push_back(setting.Key);
    }
    std::size_t before = 0;
    for (std::size_t i = 0; i < found.Added.size(); ++i) {
        const std::size_t column =
            std::find(columns.Settings.begin(), columns.Settings.end(), found.Added[i]) -
            columns.Settings.begin();
        if (i > 0 && column < before)
            return "it adds " + found.Added[i - 1] + " before " + found.Added[i] +
                   " after its account block, where an earlier phone's file has them the other "
                   "way round: a list adds every phone's settings in the order of its columns";
        before = column;
    }
    return {};
}

// Why the phone's row cannot give its file back, or empty: its values must be the list's, and
// the row, read back as the list's reader reads it, must make the file again.
std::string THeadedFolder::RowFault(const TMacRecord& rec, const TColumns& given,
                                    std::string_view text) {
    TColumns columns = given;
    columns.LineTwo = true;
    columns.Standard = true;
    const std::vector<std::string> titles = columns.Titles();
    std::vector<std::string> cells = columns.Cells(rec);
    std::string fault = CellsFault(titles, cells, FWorkbook.has_value());
    if (fault.empty()) {
        TListHeader header;
        std::string detail;
        TParseOutcome back;
        if (!FWorkbook) {
            std::string line = JoinCsvLine(cells);
            if (ReadListHeader(JoinCsvLine(titles), header, detail))
                back = ParseHeadedLine(header, line);
            WipeText(line);
        } else if (ReadListHeader(titles, header, detail)) {
            back = MakeHeadedRecord(header, cells);
        }
        if (back.Kind != TParseOutcome::Record)
            fault = "a list with a header row would not give its values back";
        else if (!MakesAgain(back.Rec, text))
            fault = "the run would not write it again byte for byte from its row";
        WipeRecord(back.Rec);
    }
    WipeCells(cells);
    return fault;
}

TExportResult THeadedFolder::Write(std::ostream& out, TReport& report) const {
    for (const auto& [file, why] : FLeft)
        report.Heard({.Kind = TEvent::LeftOut, .Text = why, .File = file});
    const std::vector<std::string> titles = FColumns.Titles();
    if (!FWorkbook) {
        out << JoinCsvLine(titles) << '\n';
        std::string line;
        TWipeGuard wipeLine(line);
        for (std::size_t i = 0; i < FRows.size() && out; ++i) {
            std::vector<std::string> cells = FColumns.Cells(FRows[i]);
            line = JoinCsvLine(cells);
            WipeCells(cells);
            out << line << '\n';
        }
    } else {
        TTextSheet sheet{"MAC list", {titles}, titles.size()};
        // Its cells hold passwords: wiped when the scope ends, also when an exception passes.
        const struct TWipeRows {
            TTextSheet& Sheet;
            ~TWipeRows() {
                for (auto& row : Sheet.Rows)
                    WipeCells(row);
            }
        } wipeRows{sheet};
        sheet.Rows.reserve(FRows.size() + 1);
        for (const TMacRecord& rec : FRows)
            sheet.Rows.push_back(FColumns.Cells(rec));
        WriteWorkbook(*FWorkbook, sheet, out);
    }
    return {FFiles, FRows.size(), FLeft.size()};
}

} // namespace

TExportResult ExportDeploymentList(const TDeployment& deployment,
                                   const std::vector<TExportStandard>& standards, std::ostream& out,
                                   TReport& report, std::optional<TWorkbookKind> workbook) {
    THeldReport held(report);
    THeldList list;
    const TExportResult plain =
        ExportList(deployment, *standards.front().Text, list, held, workbook);
    // Every file given back without a setting by the run's own standard file: no other can do
    // better.
    if (plain.LeftOut > 0) {
        THeadedFolder folder(deployment, standards, workbook);
        folder.Read(report);
        if (folder.Needed(plain.Exported))
            return folder.Write(out, report);
    }
    held.Tell();
    list.WriteTo(out);
    return plain;
}

} // namespace cadrelo
