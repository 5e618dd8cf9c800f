#include "generator/Export.h"

#include "generator/PhoneNames.h"
#include "generator/PhoneText.h"
#include "generator/ReadAhead.h"
#include "generator/Staging.h"
#include "platform/FileStatus.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "workbook/WorkbookWriter.h"

#include <iterator>
#include <optional>
#include <ostream>
#include <vector>

namespace cadrelo {

namespace {

// Takes the line `name` + "=" + value + CR LF at `at` and moves past it.
bool TakeSetting(std::string_view text, std::size_t& at, std::string_view name,
                 std::string& value) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos)
        return false;
    const std::string_view line = text.substr(at, end - at);
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != '=')
        return false;
    value = line.substr(name.size() + 1);
    at = end + 2;
    return true;
}

bool TakeAccount(std::string_view text, std::size_t& at, const char* line,
                 TLineCredentials& account) {
    const std::string prefix = line;
    return TakeSetting(text, at, prefix + "DisplayName", account.DisplayName) &&
           TakeSetting(text, at, prefix + "UserName", account.UserName) &&
           TakeSetting(text, at, prefix + "RegisterName", account.RegisterName) &&
           TakeSetting(text, at, prefix + "RegisterPass", account.RegisterPass);
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Why the list cannot hold the record's values, in the order a reader would meet them.
std::string WhyNot(const TMacRecord& rec) {
    const TLineCredentials* lines[] = {&rec.Line1, &rec.Line2};
    const std::string* last = rec.HasLine2 ? &rec.Line2.RegisterPass : &rec.Line1.RegisterPass;
    for (int i = 0; i < (rec.HasLine2 ? 2 : 1); ++i)
        for (const std::string* value : {&lines[i]->DisplayName, &lines[i]->UserName,
                                         &lines[i]->RegisterName, &lines[i]->RegisterPass}) {
            if (value->find_first_of("\r\n\x1A") != std::string::npos)
                return "a value holds a line break or a Ctrl-Z";
            if (value->find(',') != std::string::npos && value != last)
                return "a value holds a comma";
            if (!value->empty() && IsBlank(value->front()))
                return "a value starts with a blank";
        }
    if (last->empty())
        return "the last value is empty";
    if (IsBlank(last->back()))
        return "the last value ends with a blank";
    return "a value holds a comma";
}

// The text the run put between the standard file's pieces in `text`: the same between each two.
// Its length follows from the text's, so that no setting of the block is looked for in the
// standard file's own lines.
bool InsertedBlock(const TTemplate& tpl, std::string_view text, std::string_view& block,
                   std::string& why) {
    const std::size_t blocks = tpl.Pieces.size() - 1;
    std::size_t fixed = 0;
    for (const std::string& piece : tpl.Pieces)
        fixed += piece.size();
    why = "does not match the standard file";
    if (blocks == 0 || text.size() < fixed || (text.size() - fixed) % blocks != 0)
        return false;
    const std::size_t size = (text.size() - fixed) / blocks;
    bool differ = false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < tpl.Pieces.size(); ++i) {
        if (i > 0) {
            const std::string_view here = text.substr(at, size);
            differ = differ || (i > 1 && here != block);
            block = here;
            at += size;
        }
        if (text.substr(at, tpl.Pieces[i].size()) != tpl.Pieces[i])
            return false;
        at += tpl.Pieces[i].size();
    }
    if (differ) {
        why = "its account blocks are not all the same";
        return false;
    }
    why.clear();
    return true;
}

bool Same(const TLineCredentials& a, const TLineCredentials& b) {
    return a.DisplayName == b.DisplayName && a.UserName == b.UserName &&
           a.RegisterName == b.RegisterName && a.RegisterPass == b.RegisterPass;
}

// The columns' titles of an exported workbook: a comment row to a reader of the list.
const char* const WorkbookTitles[9] = {"# MAC",           "Display name 1",  "User name 1",
                                       "Register name 1", "Password 1",      "Display name 2",
                                       "User name 2",     "Register name 2", "Password 2"};

// The row of cells a workbook holds for `rec`: the MAC, then the values of line 1 and those of
// line 2 when it has them. False, with `why`, when a value cannot be a cell that gives the list
// its line back.
bool WorkbookRow(const TMacRecord& rec, std::vector<std::string>& row, std::string& why) {
    // Each value copied once, into room made first: no copy is left behind unwiped.
    row.clear();
    row.reserve(9);
    row.push_back(rec.Mac);
    for (int i = 0; i < (rec.HasLine2 ? 2 : 1); ++i) {
        const TLineCredentials& account = i == 0 ? rec.Line1 : rec.Line2;
        for (const std::string* value : {&account.DisplayName, &account.UserName,
                                         &account.RegisterName, &account.RegisterPass})
            row.push_back(*value);
    }
    for (const std::string& cell : row) {
        if (cell.find(',') != std::string::npos)
            why = "a value holds a comma, which a workbook's cell may not";
        else if (const std::string problem = CellTextProblem(cell); !problem.empty())
            why = "a value cannot be a workbook's cell: " + problem;
        else
            continue;
        for (std::string& value : row)
            WipeText(value);
        return false;
    }
    return true;
}

// Wipes a sheet's cells when the scope ends, also when an exception passes: they hold passwords.
class TWipeSheet {
public:
    explicit TWipeSheet(TTextSheet& sheet) : FSheet(sheet) {}
    ~TWipeSheet() {
        for (auto& cells : FSheet.Rows)
            for (std::string& cell : cells)
                WipeText(cell);
    }
    TWipeSheet(const TWipeSheet&) = delete;
    TWipeSheet& operator=(const TWipeSheet&) = delete;

private:
    TTextSheet& FSheet;
};

} // namespace

bool RecordFromText(const TTemplate& tpl, std::string_view text, TMacRecord& rec,
                    std::string& why) {
    std::string_view block;
    if (!InsertedBlock(tpl, text, block, why))
        return false;
    std::size_t at = 0;
    rec.HasLine2 = false;
    bool whole = TakeAccount(block, at, "ph1Realm1", rec.Line1);
    if (whole && at < block.size()) {
        std::string active;
        rec.HasLine2 = TakeSetting(block, at, "ph2Realm1Active", active) && active == "1" &&
                       TakeAccount(block, at, "ph2Realm1", rec.Line2);
        whole = rec.HasLine2;
    }
    if (!rec.HasLine2)
        rec.Line2 = {};
    if (!whole || at != block.size()) {
        why = "no account block after its ph1Realm1Active line";
        return false;
    }
    return true;
}

bool ListLine(const TMacRecord& rec, std::string& line, std::string& why) {
    line = rec.Mac;
    const auto add = [&](const TLineCredentials& account) {
        for (const std::string* value : {&account.DisplayName, &account.UserName,
                                         &account.RegisterName, &account.RegisterPass}) {
            line += ',';
            line += *value;
        }
    };
    add(rec.Line1);
    if (rec.HasLine2)
        add(rec.Line2);
    // The list's own reader is the judge: the line must give the record back as it is. Line
    // breaks and Ctrl-Z never reach it, so they are looked for first.
    const std::string* values[] = {&rec.Line1.DisplayName,  &rec.Line1.UserName,
                                   &rec.Line1.RegisterName, &rec.Line1.RegisterPass,
                                   &rec.Line2.DisplayName,  &rec.Line2.UserName,
                                   &rec.Line2.RegisterName, &rec.Line2.RegisterPass};
    bool readable = true;
    for (const std::string* value : values)
        readable = readable && value->find_first_of("\r\n\x1A") == std::string::npos;
    const TParseOutcome back = ParseMacLine(line + "\n");
    if (readable && back.Kind == TParseOutcome::Record && back.Rec.Mac == rec.Mac &&
        back.Rec.HasLine2 == rec.HasLine2 && Same(back.Rec.Line1, rec.Line1) &&
        (!rec.HasLine2 || Same(back.Rec.Line2, rec.Line2)))
        return true;
    why = WhyNot(rec);
    line.clear();
    return false;
}

namespace {

// The record a phone's text holds: the text as it is, else without the padding an encrypted text
// ends with. When neither holds one, `why` is the first one's fault.
bool RecordOfText(const TTemplate& tpl, std::string_view text, bool encrypted, TMacRecord& rec,
                  std::string& why) {
    std::string firstWhy;
    for (std::size_t pad = 0; pad <= 9 && pad <= text.size(); ++pad) {
        if (pad > 0 && (!encrypted || !EndsPadded(text, pad)))
            continue;
        if (RecordFromText(tpl, text.substr(0, text.size() - pad), rec, why))
            return true;
        if (firstWhy.empty())
            firstWhy = why;
    }
    why = std::move(firstWhy);
    return false;
}

// Whether the run makes the phone's `text` again from `rec`. Under the key, its padded text must
// be the one decrypted, with a length block of no bytes: the same as its encrypted bytes being
// the file's, as each block decrypts to one text.
bool MadeAgain(const TTemplate& tpl, const TMacRecord& rec, bool encrypted, std::string_view text,
               std::string& again) {
    ExpandPhoneText(tpl, rec, again);
    if (encrypted)
        PadStagedText(again);
    return again == text;
}

} // namespace

TExportResult ExportList(const TDeployment& deployment, const TTemplate& tpl, std::ostream& out,
                         TReport& report, std::optional<TWorkbookKind> workbook) {
    const std::string& folder = deployment.Folder();
    const bool encrypted = deployment.Encrypted();
    const TPhoneFileList names(folder, deployment.FilePrefix());

    TExportResult result;
    result.Files = names.Size();
    // A folder without a phone's file gives no list, not even an empty workbook: it is not the
    // deployment's.
    if (names.Size() == 0)
        return result;
    const auto leave = [&](const std::string& file, std::string why) {
        ++result.LeftOut;
        report.Heard({.Kind = TEvent::LeftOut, .Text = std::move(why), .File = file});
    };
    std::string bytes, decrypted, again, line, why;
    TWipeGuard wipeBytes(bytes), wipeDecrypted(decrypted), wipeAgain(again), wipeLine(line);
    TMacRecord rec;
    TTextSheet sheet{"MAC list",
                     {{std::begin(WorkbookTitles), std::end(WorkbookTitles)}},
                     std::size(WorkbookTitles)};
    TWipeSheet wipeSheet(sheet);
    // Room for every row, so that no password is left behind where the rows were before.
    if (workbook)
        sheet.Rows.reserve(names.Size() + 1);
    std::vector<std::string> row;
    TReadAhead files([&](std::size_t i) { return JoinPath(folder, names.Name(i)); }, names.Size());
    // An output that has failed takes no more: the export stops there.
    for (std::size_t i = 0; i < names.Size() && out; ++i) {
        report.Progress(i, names.Size());
        const TReadAhead::TFile read = files.Next(bytes);
        const std::string& file = read.Path;
        // One phone, one line: its file in the deployment's letter case, else the first of its
        // files by name.
        if (const std::optional<TMacCode> beside =
                FileBeside(names, names.Mac(i), deployment.MacCase())) {
            leave(file,
                  "a second file of its phone, beside " + JoinPath(folder, names.NameOf(*beside)));
            continue;
        }
        if (!read.Why.empty()) {
            leave(file, read.Why);
            continue;
        }
        if (encrypted && !DecryptsUnder(bytes, deployment.Key().Decryption(), decrypted)) {
            leave(file, "does not decrypt under the key");
            continue;
        }
        const std::string_view text = encrypted ? decrypted : bytes;
        const bool found = RecordOfText(tpl, text, encrypted, rec, why);
        rec.Mac = DecodeMac(names.Mac(i));
        if (!found || !ListLine(rec, line, why)) {
            leave(file, why);
            continue;
        }
        // The judge is the run itself: the line's file, made again, must be this one.
        if (!MadeAgain(tpl, rec, encrypted, text, again)) {
            leave(file, "the run would not write it again byte for byte");
            continue;
        }
        if (!workbook) {
            out << line << '\n';
        } else if (WorkbookRow(rec, row, why)) {
            sheet.Rows.push_back(std::move(row));
        } else {
            leave(file, why);
            continue;
        }
        ++result.Exported;
    }
    if (workbook && out)
        WriteWorkbook(*workbook, sheet, out);
    if (out)
        report.Progress(names.Size(), names.Size());
    WipeMemory(rec.Line1.RegisterPass.data(), rec.Line1.RegisterPass.size());
    WipeMemory(rec.Line2.RegisterPass.data(), rec.Line2.RegisterPass.size());
    return result;
}

} // namespace cadrelo
