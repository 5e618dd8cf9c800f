#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace cadrelo {

// The standard configuration file: what a run keeps of it, and whether a run can use it. Every
// deployment command reads it so; `check` only asks.

// The line that gets a phone's accounts holds this key.
inline constexpr std::string_view AccountKey = "ph1Realm1Active";

// The standard file, read once per run as text mode reads it and kept in the form every output
// needs: the text between the places where a phone's account block goes, line ends already CR LF.
struct TTemplate {
    std::vector<std::string> Pieces; // the block goes between each two pieces
};

// Whether a run can use a standard file, and if not why.
enum class TTemplateOutcome { Loaded, Unreadable, Utf16, NoKeyLine };
struct TTemplateLoad {
    TTemplateOutcome Outcome = TTemplateOutcome::Loaded;
    std::string Message;  // the run's message when it cannot use the file (no line end)
    std::error_code Code; // the system's error, for an unreadable file
    std::string Reason;   // and its words, naming the file ("Cannot open file X: Is a directory")
};

// Reads the standard file into `tpl`, and says whether a run can use it.
TTemplateLoad LoadTemplate(const std::string& path, TTemplate& tpl);

// What a run would say of a standard file.
struct TTemplateCheck {
    TTemplateLoad Load;
    std::size_t KeyLines = 0; // the lines that get the accounts
};
TTemplateCheck InspectTemplate(const std::string& path);

} // namespace cadrelo
