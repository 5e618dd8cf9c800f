#pragma once

#include "cipher/RunKey.h"
#include "generator/MacList.h"
#include "generator/StandardFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// The text of a phone's file: the standard file with the phone's account block after each line that
// holds the key ph1Realm1Active, line ends CR LF.

// The lines a phone's record puts after each key line, CR LF after each.
std::string AccountBlock(const TMacRecord& rec);
// The same appended to `out`, and its size.
void AppendAccountBlock(std::string& out, const TMacRecord& rec);
std::size_t AccountBlockSize(const TMacRecord& rec);

// The phone's configuration as the file holds it, before any encryption.
void ExpandPhoneText(const TTemplate& tpl, const TMacRecord& rec, std::string& out);

// Whether the encrypted `bytes` are a phone's file under the key of `decryption` (a schedule for
// decrypting), and its text when they are. The format has no checksum, so a file counts as
// decrypting under a key only when its length block agrees and its text holds a ph1Realm1Active
// line, as every phone's file does. Plan, rekey, export and replace all ask this one question.
bool DecryptsUnder(std::string_view bytes, const TDESContext& decryption, std::string& text);

// Whether the bytes of a phone's file belong to a run that writes files under `key` (none: plain
// files), and its text when they do: under that key (DecryptsUnder), or for plain files, a phone's
// text in the clear, which holds a ph1Realm1Active line as no encrypted file does. What plan calls
// unreadable and what replace leaves alone are the files this says no to.
bool IsRunPhoneFile(std::string_view bytes, const TRunKey* key, std::string& text);
// The same in place: `bytes` becomes the text, held once; it is of no use when the answer is no.
bool IsRunPhoneFileInPlace(std::string& bytes, const TRunKey* key);

} // namespace cadrelo
