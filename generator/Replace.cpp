/*
 * Decides what a run does at a phone's name in two steps: JudgeName sorts the name by what stands
 * there, and for a name judged Compare, JudgeFile weighs the bytes read against the bytes
 * expected. TakenSince serves afterwards, when creating the file has failed, by looking at the
 * disk again. Nothing here changes a file on disk.
 */
#include "generator/Replace.h"

#include "generator/PhoneText.h"

namespace cadrelo {

const char* const NotUnderKey = "not under this key; rekey moves a deployment to a new key";
const char* const NotPlain = "not a plain phone's file; decrypt makes an encrypted one plain";

TFileStatus PhoneNameStatus(const std::string& name, bool replace) {
    return FileStatus(name, replace ? TLinks::Keep : TLinks::Follow);
}

TNameVerdict JudgeName(const TFileStatus& status, bool replace, bool otherSpelling) {
    if (otherSpelling)
        return replace ? TNameVerdict::Compare : TNameVerdict::Taken;
    if (status.Kind == TFileKind::Unknown)
        return TNameVerdict::CannotLook;
    if (!replace)
        return status.NameIsTaken() ? TNameVerdict::Taken : TNameVerdict::Free;
    return JudgeName(status.Kind);
}

TNameVerdict JudgeName(TFileKind found, bool otherSpelling) {
    if (otherSpelling)
        return TNameVerdict::Compare;
    switch (found) {
    case TFileKind::Missing:
        return TNameVerdict::Free;
    case TFileKind::Regular:
        return TNameVerdict::Compare;
    case TFileKind::Unknown:
        return TNameVerdict::CannotLook;
    default:
        return TNameVerdict::Taken;
    }
}

TFileVerdict JudgeFile(const std::string& readWhy, std::string& found, const std::string& expected,
                       const TRunKey* key, bool otherKeys, std::string& why) {
    why = readWhy;
    if (!why.empty())
        return TFileVerdict::Leave;
    // Compared before the key check, because that check decrypts found in place and the bytes as
    // read are then gone.
    if (found == expected)
        return TFileVerdict::Same;
    // Decrypted where it stands: a long file is held once beside the new text.
    if (!otherKeys && !IsRunPhoneFileInPlace(found, key)) {
        why = key ? NotUnderKey : NotPlain;
        return TFileVerdict::Leave;
    }
    return TFileVerdict::Replace;
}

bool TakenSince(const std::string& name, bool replacing, bool replace) {
    const TFileStatus status = PhoneNameStatus(name, replace);
    if (!replace)
        return status.NameIsTaken();
    // With replacing true, a regular file still there gives false and a link gives true; with
    // replacing false, the regular file counts as well.
    return status.Exists() && !(replacing && status.Kind == TFileKind::Regular);
}

} // namespace cadrelo
