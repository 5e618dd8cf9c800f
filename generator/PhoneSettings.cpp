#include "generator/PhoneSettings.h"

#include "generator/PhoneText.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace cadrelo {

namespace {

// Whether `line` starts with `key` and "=".
bool SetsKey(std::string_view line, std::string_view key) {
    return line.size() > key.size() && line[key.size()] == '=' && line.starts_with(key);
}

// Calls `take` with each line of `text` (its line end included) and where it starts, until
// `take` says true; true when it did.
template <typename TTake> bool AnyLine(std::string_view text, TTake take) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        if (take(text.substr(at, end - at), at))
            return true;
        at = end;
    }
    return false;
}

// Where the value of `line`, which starts with `key` and "=", ends: before its line end.
std::size_t ValueEnd(std::string_view line) {
    if (line.ends_with("\r\n"))
        return line.size() - 2;
    if (line.ends_with('\n'))
        return line.size() - 1;
    return line.size();
}

// The line "KEY=VALUE" of a setting, which the account lines may follow only when it holds the
// key.
bool HoldsAccountKey(const TPhoneSetting& setting) {
    return (setting.Key + "=" + setting.Value).find(AccountKey) != std::string::npos;
}

std::string TakesAccountKey(const TPhoneSetting& setting) {
    return "the setting \"" + setting.Key + "\" would take " + std::string(AccountKey) +
           " out of the standard file's line that the account lines follow";
}

bool StartsAnyLine(const TTemplate& tpl, std::string_view key) {
    for (const std::string& piece : tpl.Pieces)
        if (AnyLine(piece,
                    [key](std::string_view line, std::size_t) { return SetsKey(line, key); }))
            return true;
    return false;
}

// The setting that `line` takes, or none.
const TPhoneSetting* SettingOf(std::string_view line, const std::vector<TPhoneSetting>& settings) {
    for (const TPhoneSetting& setting : settings)
        if (!setting.Value.empty() && SetsKey(line, setting.Key))
            return &setting;
    return nullptr;
}

// One piece of the standard file with its lines' values set; false, with `why`, as
// ApplyPhoneSettings.
bool SetValues(std::string_view from, const std::vector<TPhoneSetting>& settings, std::string& to,
               std::string& why) {
    std::size_t copied = 0; // `from` is in `to` up to here
    AnyLine(from, [&](std::string_view line, std::size_t at) {
        const TPhoneSetting* setting = SettingOf(line, settings);
        if (!setting)
            return false;
        to.append(from, copied, at - copied);
        const std::size_t lineAt = to.size();
        to.append(setting->Key).append(1, '=').append(setting->Value);
        copied = at + ValueEnd(line);
        if (line.find(AccountKey) != std::string_view::npos &&
            std::string_view(to).substr(lineAt).find(AccountKey) == std::string_view::npos) {
            why = TakesAccountKey(*setting);
            return true;
        }
        return false;
    });
    if (!why.empty())
        return false;
    to.append(from, copied);
    return true;
}

} // namespace

bool ApplyPhoneSettings(const TTemplate& tpl, const std::vector<TPhoneSetting>& settings,
                        TTemplate& phone, std::string& why) {
    why.clear();
    std::string added;
    for (const TPhoneSetting& setting : settings)
        if (!setting.Value.empty() && !StartsAnyLine(tpl, setting.Key))
            added.append(setting.Key).append(1, '=').append(setting.Value).append("\r\n");
    phone.Pieces.resize(tpl.Pieces.size());
    for (std::size_t i = 0; i < tpl.Pieces.size(); ++i) {
        std::string& to = phone.Pieces[i];
        to.clear();
        if (i > 0)
            to += added;
        if (!SetValues(tpl.Pieces[i], settings, to, why))
            return false;
    }
    return true;
}

bool ExpandPhoneTextWithSettings(const TTemplate& tpl, const TMacRecord& rec, TTemplate& scratch,
                                 std::string& out, std::string& why) {
    why.clear();
    if (rec.Settings.empty()) {
        ExpandPhoneText(tpl, rec, out);
        return true;
    }
    if (!ApplyPhoneSettings(tpl, rec.Settings, scratch, why))
        return false;
    ExpandPhoneText(scratch, rec, out);
    return true;
}

const std::vector<TSettingLines::TValueAt>& TSettingLines::LinesOf(const TTemplate& tpl,
                                                                   const std::string& key) {
    // A list has a few setting columns: looked for in turn, with no hash made per phone.
    for (const auto& [known, lines] : FLines)
        if (known == key)
            return lines;
    std::vector<TValueAt>& lines = FLines.emplace_back(key, std::vector<TValueAt>()).second;
    for (std::size_t p = 0; p < tpl.Pieces.size(); ++p)
        AnyLine(tpl.Pieces[p], [&](std::string_view line, std::size_t at) {
            if (SetsKey(line, key))
                lines.push_back({p, at + key.size() + 1, at + ValueEnd(line),
                                 line.find(AccountKey) != std::string_view::npos});
            return false;
        });
    return lines;
}

void TSettingLines::Edits(const TTemplate& tpl, const TMacRecord& rec) {
    FEdits.clear();
    FAdded.clear();
    for (const TPhoneSetting& setting : rec.Settings) {
        if (setting.Value.empty())
            continue;
        const std::vector<TValueAt>& lines = LinesOf(tpl, setting.Key);
        if (lines.empty())
            FAdded.push_back(&setting);
        for (const TValueAt& at : lines)
            FEdits.push_back({&at, &setting});
    }
    // In the standard file's order, a line taking the first setting that names its key: sorted
    // in place (a phone has few), the later of two edits of one line dropped.
    const auto before = [](const TEdit& a, const TEdit& b) {
        return a.At->Piece != b.At->Piece ? a.At->Piece < b.At->Piece : a.At->From < b.At->From;
    };
    for (std::size_t i = 1; i < FEdits.size(); ++i)
        for (std::size_t j = i; j > 0 && before(FEdits[j], FEdits[j - 1]); --j)
            std::swap(FEdits[j], FEdits[j - 1]);
    FEdits.erase(std::unique(FEdits.begin(), FEdits.end(),
                             [](const TEdit& a, const TEdit& b) { return a.At == b.At; }),
                 FEdits.end());
}

bool TSettingLines::Fit(const TTemplate& tpl, const TMacRecord& rec, std::string& why) {
    why.clear();
    Edits(tpl, rec);
    for (const TEdit& edit : FEdits)
        if (edit.At->HoldsAccountKey && !HoldsAccountKey(*edit.Setting)) {
            why = TakesAccountKey(*edit.Setting);
            return false;
        }
    return true;
}

void TSettingLines::Expand(const TTemplate& tpl, const TMacRecord& rec, std::string& out,
                           std::vector<TPieceCopy>& copies) {
    Edits(tpl, rec);
    // Made in a string of its final size, with room for what an encrypted file adds, as
    // ExpandPhoneText's.
    std::size_t added = 0;
    for (const TPhoneSetting* setting : FAdded)
        added += setting->Key.size() + setting->Value.size() + 3;
    std::size_t size = 17 + (tpl.Pieces.size() - 1) * (AccountBlockSize(rec) + added);
    for (const std::string& piece : tpl.Pieces)
        size += piece.size();
    for (const TEdit& edit : FEdits)
        size += edit.Setting->Value.size() - (edit.At->To - edit.At->From);
    out.clear();
    out.reserve(size);
    copies.clear();
    const auto copy = [&](std::size_t piece, std::size_t from, std::size_t to) {
        if (to > from) {
            copies.push_back({piece, from, to - from, out.size()});
            out.append(tpl.Pieces[piece], from, to - from);
        }
    };
    // The account block and the lines added after it are made in place once and repeated.
    std::size_t blockAt = 0, blockSize = 0;
    auto edit = FEdits.begin();
    for (std::size_t i = 0; i < tpl.Pieces.size(); ++i) {
        if (i == 1) {
            blockAt = out.size();
            AppendAccountBlock(out, rec);
            for (const TPhoneSetting* setting : FAdded)
                out.append(setting->Key).append(1, '=').append(setting->Value).append("\r\n");
            blockSize = out.size() - blockAt;
        } else if (i > 1) {
            out.append(out, blockAt, blockSize);
        }
        std::size_t at = 0; // the piece is in `out` up to here
        for (; edit != FEdits.end() && edit->At->Piece == i; ++edit) {
            copy(i, at, edit->At->From);
            out += edit->Setting->Value;
            at = edit->At->To;
        }
        copy(i, at, tpl.Pieces[i].size());
    }
}

} // namespace cadrelo
