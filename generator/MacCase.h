#pragma once

#include <string>
#include <string_view>

namespace cadrelo {

// The letter case of the MACs in the phones' file names. Phones ask for their file in one letter
// case, and a list may write its MACs in another, or in both: in Lower or Upper every MAC of the
// list is read in that case, so that each phone's file is named with it, whatever the list
// writes. AsWritten (the default) takes each MAC as the list writes it.
enum class TMacCase { AsWritten, Lower, Upper };

// The words of the cases a user may choose, as the option --mac-case and the setting MacCase
// take them.
inline constexpr char MacCaseLower[] = "lower";
inline constexpr char MacCaseUpper[] = "upper";

// The case `word` names: "lower" or "upper", in exactly this letter case. False for any other.
bool MacCaseNamed(std::string_view word, TMacCase& macCase);

// `mac` in `macCase`: its letters (A to Z, a to z) made small or capital; nothing else changes.
void PutInCase(std::string& mac, TMacCase macCase);

} // namespace cadrelo
