/*
 * Packs the 12 digits in a phone file's name into a 60-bit code and back, and uses the codes to
 * sort names, find files of unlisted phones and name them again. Names reach EncodeMac through
 * IsPhoneFileName, which cuts the digits out. Codes keep letter case so that DecodeMac gives back
 * the name as it stands in the folder; FoldCase is applied where phones are compared.
 */
#include "generator/PhoneNames.h"

#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Folder.h"
#include "platform/Paths.h"

#include <algorithm>
#include <new>

namespace cadrelo {

namespace {

// The digits in the order of their codes, which is their order in ASCII.
constexpr std::string_view Digits = "0123456789ABCDEFabcdef";
constexpr std::string_view Extension = ".dat";
constexpr std::size_t MacLength = 12;

} // namespace

bool EncodeMac(std::string_view mac, TMacCode& code) {
    if (mac.size() != MacLength)
        return false;
    code = 0;
    for (char c : mac) {
        const std::size_t rank = Digits.find(c);
        if (rank == std::string_view::npos)
            return false;
        // "Af" has ranks 10 and 21, so it packs to 10 * 32 + 21 = 341. On a bad digit the caller
        // is left with a partial code, of use only after true.
        code = code << 5 | rank;
    }
    return true;
}

std::string DecodeMac(TMacCode code) {
    std::string mac(MacLength, '0');
    // The last digit sits in the lowest five bits, so the text is filled from its end. Each group
    // must be a rank below 22, as EncodeMac makes them.
    for (std::size_t i = MacLength; i-- > 0; code >>= 5)
        mac[i] = Digits[code & 31];
    return mac;
}

TMacCode FoldCase(TMacCode code) {
    TMacCode folded = 0;
    for (int shift = 55; shift >= 0; shift -= 5) {
        TMacCode rank = code >> shift & 31;
        // "a" (16) becomes "A" (10), and "f" (21) becomes "F" (15).
        folded = folded << 5 | (rank >= 16 ? rank - 6 : rank);
    }
    return folded;
}

bool PhoneOfMac(std::string_view mac, TMacCode& phone) {
    if (!EncodeMac(mac, phone))
        return false;
    phone = FoldCase(phone);
    return true;
}

bool IsPhoneFileName(std::string_view name, std::string_view prefix, TMacCode& code) {
    return name.size() == prefix.size() + MacLength + Extension.size() &&
           name.starts_with(prefix) && name.ends_with(Extension) &&
           EncodeMac(name.substr(prefix.size(), MacLength), code);
}

bool TPhoneFileList::Add(std::string_view name) {
    // Keeps the unsigned subtraction below from wrapping around.
    if (name.size() < MacLength + Extension.size())
        return false;
    const std::string_view prefix = name.substr(0, name.size() - MacLength - Extension.size());
    TMacCode code;
    if (!IsPhoneFileName(name, prefix, code))
        return false;
    // Mostly one prefix for a whole folder: the last one is looked at first.
    auto found = std::find(FPrefixes.rbegin(), FPrefixes.rend(), prefix);
    if (found == FPrefixes.rend()) {
        FPrefixes.emplace_back(prefix);
        found = FPrefixes.rbegin();
    }
    // Turns the reverse position into an index from the front: the last of three prefixes gives 3
    // - 0 - 1 = 2.
    FEntries.push_back({static_cast<std::uint32_t>(FPrefixes.rend() - found - 1), code});
    return true;
}

void TPhoneFileList::Sort() {
    std::sort(FEntries.begin(), FEntries.end(), [this](const TEntry& a, const TEntry& b) {
        if (a.Prefix == b.Prefix)
            return a.Code < b.Code;
        // Whole names are compared because one prefix may begin another, as "a" does "a0".
        return Name(a) < Name(b);
    });
}

std::string TPhoneFileList::Name(const TEntry& entry) const {
    return FPrefixes[entry.Prefix] + DecodeMac(entry.Code) + std::string(Extension);
}

std::vector<TMacCode> OrphanFiles(const std::string& folder, std::string_view prefix,
                                  std::vector<TMacCode> phones) {
    for (TMacCode& phone : phones)
        phone = FoldCase(phone);
    std::sort(phones.begin(), phones.end());
    std::vector<TMacCode> orphans;
    ForEachFolderEntry(folder, [&](const std::string& name) {
        TMacCode code;
        // The file's status is asked last, only for names whose phone is unlisted.
        if (IsPhoneFileName(name, prefix, code) &&
            !std::binary_search(phones.begin(), phones.end(), FoldCase(code)) &&
            FileStatus(JoinPath(folder, name), TLinks::Keep).Kind == TFileKind::Regular)
            orphans.push_back(code);
    });
    // Their codes sort as their names do.
    std::sort(orphans.begin(), orphans.end());
    return orphans;
}

std::string ReadPhoneFile(const std::string& path, std::string& bytes, TFileKind& kind) {
    try {
        kind = ReadFileAsItself(path, bytes);
    } catch (const EFileError& e) {
        // Anything but Missing, so that plan counts the file as unreadable and not as new.
        kind = TFileKind::Regular;
        return e.Reason().empty() ? e.Message() : e.Reason();
    } catch (const std::bad_alloc&) {
        // A file of gigabytes is no phone's: it is left, and the rest go on.
        bytes = {};
        kind = TFileKind::Regular;
        return "too large to read into memory";
    }
    // A missing file gets this text too; `kind` tells the two apart.
    return kind == TFileKind::Regular ? std::string() : "not a regular file";
}

std::string ReadPhoneFile(const std::string& path, std::string& bytes) {
    TFileKind kind;
    return ReadPhoneFile(path, bytes, kind);
}

} // namespace cadrelo
