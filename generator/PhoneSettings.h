#pragma once

#include "generator/MacList.h"
#include "generator/StandardFile.h"

#include <string>
#include <vector>

namespace cadrelo {

// A phone's settings (from the setting columns of a list with a header row) in its standard file.

// The standard file `tpl` as a phone's settings make it, in `phone`: every line that starts with
// "KEY=" takes the setting's value after its "=" (its line end kept), and a setting whose key
// starts no line of the file is added as "KEY=VALUE" and CR LF after each account block (at the
// start of each piece but the first), in the settings' order. A setting with an empty value
// changes nothing. False, with `why` in a few words naming the setting, when a setting would take
// ph1Realm1Active out of a line that the account lines follow.
bool ApplyPhoneSettings(const TTemplate& tpl, const std::vector<TPhoneSetting>& settings,
                        TTemplate& phone, std::string& why);

// The phone's text (ExpandPhoneText) from the standard file as the record's settings make it;
// a record without settings, as every record of a list without a header, gets exactly
// ExpandPhoneText's bytes. `scratch` holds the phone's standard file, kept for its room from
// phone to phone. False, with `why`, as ApplyPhoneSettings.
bool ExpandPhoneTextWithSettings(const TTemplate& tpl, const TMacRecord& rec, TTemplate& scratch,
                                 std::string& out, std::string& why);

} // namespace cadrelo
