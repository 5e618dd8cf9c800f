#pragma once

#include "cipher/RunKey.h"
#include "platform/FileStatus.h"

#include <string>

namespace cadrelo {

// What a run does at a phone's name and with the file there: generate acts on it, plan says it.
// Both ask these functions alone, so that plan's line is what --replace does.

// The look a run takes, once, at a phone's name: under Replace the name itself, a link unfollowed
// (a link is moved as it is, never what it leads to).
TFileStatus PhoneNameStatus(const std::string& name, bool replace);

// What a run makes of a phone's name so looked at. Free: the file is created there; Compare:
// under Replace, the file there is read and judged (JudgeFile); Taken: the name is another's
// (the phone's file exists); CannotLook: the name could not be looked at, and creating the file
// there will say why. Without Replace a name is Taken when NameIsTaken, or when the phone's file
// stands under another spelling of its MAC (`otherSpelling`). Under Replace a regular file, or the
// phone's file under another spelling, is compared, and anything else there is Taken, a link
// (dangling too), a folder or a pipe: looked at, never opened, as a pipe would hold the run.
enum class TNameVerdict { Free, Compare, Taken, CannotLook };
TNameVerdict JudgeName(const TFileStatus& status, bool replace, bool otherSpelling);
// The same under Replace from what ReadPhoneFile found at the name (`found`, Missing for none),
// or at the phone's file under another spelling (`otherSpelling`), which is compared whatever it
// is: what cannot be read there is left as it is (JudgeFile).
TNameVerdict JudgeName(TFileKind found, bool otherSpelling = false);

// What --replace does with a regular file compared, whose bytes `found` were read (`readWhy`
// empty) or not (`readWhy` says why): Same when it holds `expected` already (it is left, its time
// stamp too); Leave, with `why`, when it could not be read, or when it is not this run's phone's
// file (IsRunPhoneFileInPlace: under another key, or encrypted in a plain run, whose phone could
// not read the new one) unless `otherKeys`; else Replace. Once asked whether it is the run's,
// `found` holds its text. `key` is the run's, none for plain files.
enum class TFileVerdict { Same, Replace, Leave };
TFileVerdict JudgeFile(const std::string& readWhy, std::string& found, const std::string& expected,
                       const TRunKey* key, bool otherKeys, std::string& why);

// Whether a phone's file that could not be made failed because its name was taken since it was
// looked at. Under Replace anything at the name but the regular file being replaced
// (`replacing`) counts, a dangling link too; the regular file itself still there means the system
// refused the replacement (a sticky folder, say), which is no duplicate.
bool TakenSince(const std::string& name, bool replacing, bool replace);

// Why Replace leaves a phone's file that is not this run's (JudgeFile).
extern const char* const NotUnderKey;
extern const char* const NotPlain;

} // namespace cadrelo
