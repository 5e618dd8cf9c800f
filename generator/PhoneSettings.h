#pragma once

#include "generator/MacList.h"
#include "generator/StandardFile.h"
#include "generator/TemplateCipher.h"

#include <cstddef>
#include <string>
#include <utility>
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

// The lines of one standard file that set each key, found once per run, the first time a phone's
// setting names the key: a phone's text is then the standard file's pieces with its values spliced
// in at those lines, made in one pass, with no copy of the standard file and no line searched per
// phone. Used on one thread only.
class TSettingLines {
public:
    // Whether the record's settings may be made into `tpl` (the standard file this one always
    // is): false, with `why` as ApplyPhoneSettings's, when one would take ph1Realm1Active out of
    // a line.
    bool Fit(const TTemplate& tpl, const TMacRecord& rec, std::string& why);

    // The phone's text, exactly as ExpandPhoneTextWithSettings makes it, for a record with
    // settings that Fit; and `copies`, the stretches of the standard file's pieces that the text
    // holds as they stand, in order (TTemplateCipher).
    void Expand(const TTemplate& tpl, const TMacRecord& rec, std::string& out,
                std::vector<TPieceCopy>& copies);

private:
    // A line that sets a key: its value runs from `From` to `To` (before its line end) in piece
    // `Piece`.
    struct TValueAt {
        std::size_t Piece, From, To;
        bool HoldsAccountKey; // the line holds ph1Realm1Active
    };
    // What a phone's setting puts at one of those lines.
    struct TEdit {
        const TValueAt* At;
        const TPhoneSetting* Setting;
    };
    const std::vector<TValueAt>& LinesOf(const TTemplate& tpl, const std::string& key);
    // The phone's edits in the standard file's order, and the lines it adds after each account
    // block.
    void Edits(const TTemplate& tpl, const TMacRecord& rec);

    // Each key met, with its lines: a pointer to a line stays good as keys are added.
    std::vector<std::pair<std::string, std::vector<TValueAt>>> FLines;
    std::vector<TEdit> FEdits;                // the phone's, in the standard file's order
    std::vector<const TPhoneSetting*> FAdded; // the phone's settings whose keys start no line
};

} // namespace cadrelo
