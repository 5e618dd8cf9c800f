#include "generator/Export.h"

#include "generator/KeyText.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneText.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

#include <ostream>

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

bool Same(const TLineCredentials& a, const TLineCredentials& b) {
    return a.DisplayName == b.DisplayName && a.UserName == b.UserName &&
           a.RegisterName == b.RegisterName && a.RegisterPass == b.RegisterPass;
}

} // namespace

bool RecordFromText(std::string_view text, TMacRecord& rec, std::string& why) {
    const std::size_t key = text.find(AccountKey);
    const std::size_t lineEnd = key == std::string_view::npos ? key : text.find('\n', key);
    if (lineEnd == std::string_view::npos) {
        why = "no account block after its ph1Realm1Active line";
        return false;
    }
    std::size_t at = lineEnd + 1;
    if (!TakeAccount(text, at, "ph1Realm1", rec.Line1)) {
        why = "no account block after its ph1Realm1Active line";
        return false;
    }
    std::string active;
    std::size_t second = at;
    rec.HasLine2 = TakeSetting(text, second, "ph2Realm1Active", active) && active == "1" &&
                   TakeAccount(text, second, "ph2Realm1", rec.Line2);
    if (!rec.HasLine2)
        rec.Line2 = {};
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

TExportResult ExportList(const std::string& folder, bool encrypted, const std::string& keyText,
                         std::ostream& out, ExportLog& log) {
    TPhoneFileList names;
    ForEachFolderEntry(folder, [&](const std::string& name) { names.Add(name); });
    names.Sort();

    TKey64 key = KeyFromText(keyText);
    TDESContext decryption;
    TWipeGuard wipeKey(key), wipeContext(decryption);
    InitEncryptDES(key, decryption, false);

    TExportResult result;
    const auto leave = [&](const std::string& file, const std::string& why) {
        ++result.LeftOut;
        log.LeftOut(file, why);
    };
    std::string bytes, text, line, why;
    TWipeGuard wipeBytes(bytes), wipeText(text), wipeLine(line);
    TMacRecord rec;
    for (std::size_t i = 0; i < names.Size(); ++i) {
        const std::string file = JoinPath(folder, names.Name(i));
        if (const std::string why = ReadPhoneFile(file, EntryKind(file), bytes); !why.empty()) {
            leave(file, why);
            continue;
        }
        if (encrypted) {
            if (!DecryptsUnder(bytes, decryption, text)) {
                leave(file, "does not decrypt under the key");
                continue;
            }
        } else {
            text.swap(bytes);
        }
        rec.Mac = DecodeMac(names.Mac(i));
        if (!RecordFromText(text, rec, why) || !ListLine(rec, line, why)) {
            leave(file, why);
            continue;
        }
        out << line << '\n';
        ++result.Exported;
    }
    WipeMemory(rec.Line1.RegisterPass.data(), rec.Line1.RegisterPass.size());
    WipeMemory(rec.Line2.RegisterPass.data(), rec.Line2.RegisterPass.size());
    return result;
}

} // namespace cadrelo
