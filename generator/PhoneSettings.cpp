#include "generator/PhoneSettings.h"

#include "generator/PhoneText.h"

#include <string_view>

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
        std::size_t valueEnd = at + line.size();
        if (line.ends_with("\r\n"))
            valueEnd -= 2;
        else if (line.ends_with('\n'))
            valueEnd -= 1;
        copied = valueEnd;
        if (line.find(AccountKey) != std::string_view::npos &&
            std::string_view(to).substr(lineAt).find(AccountKey) == std::string_view::npos) {
            why = "the setting \"" + setting->Key + "\" would take " + std::string(AccountKey) +
                  " out of the standard file's line that the account lines follow";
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

} // namespace cadrelo
