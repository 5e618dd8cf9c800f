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
    // A digit of rank 16 or more is a small letter, 6 ranks above its capital: every such digit
    // of the twelve loses 6 at once. It is asked in every comparison of sorting and searching the
    // phones' files by phone.
    constexpr TMacCode Digits12 = (TMacCode{1} << 60) - 1;
    constexpr TMacCode SmallBits = 0x0842108421084210; // the rank-16 bit of each digit
    code &= Digits12;
    return code - ((code & SmallBits) >> 4) * 6;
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

namespace {

bool ByPhone(TMacCode a, TMacCode b) {
    const TMacCode phoneA = FoldCase(a), phoneB = FoldCase(b);
    return phoneA != phoneB ? phoneA < phoneB : a < b;
}

} // namespace

TPhoneFileList::TPhoneFileList(const std::string& folder, std::string prefix)
    : FFolder(folder), FPrefix(std::move(prefix)) {
    ForEachFolderEntry(folder, [&](const std::string& name) {
        if (TMacCode code; IsPhoneFileName(name, FPrefix, code))
            FCodes.push_back(code);
    });
    // Their codes sort as their names do.
    std::sort(FCodes.begin(), FCodes.end());
    FByPhone = FCodes;
    std::sort(FByPhone.begin(), FByPhone.end(), ByPhone);
}

std::string TPhoneFileList::NameOf(TMacCode code) const {
    return FPrefix + DecodeMac(code) + std::string(Extension);
}

std::vector<TMacCode> TPhoneFileList::OtherSpellings(TMacCode code) const {
    const TMacCode phone = FoldCase(code);
    std::vector<TMacCode> others;
    for (auto at = std::lower_bound(FByPhone.begin(), FByPhone.end(), phone, ByPhone);
         at != FByPhone.end() && FoldCase(*at) == phone; ++at)
        if (*at != code)
            others.push_back(*at);
    return others;
}

std::string TPhoneFileList::OtherSpelling(TMacCode code, const std::string& path) const {
    const std::vector<TMacCode> others = OtherSpellings(code);
    if (others.empty())
        return {};
    const TFileStatus listed = FileStatus(path, TLinks::Keep);
    for (TMacCode other : others) {
        std::string spelt = JoinPath(FFolder, NameOf(other));
        const TFileStatus found = FileStatus(spelt, TLinks::Keep);
        if (found.Kind == TFileKind::Regular &&
            (listed.Kind == TFileKind::Missing || IsSameFile(listed, found)))
            return spelt;
    }
    return {};
}

std::vector<TMacCode> OrphanFiles(const std::string& folder, std::string_view prefix,
                                  std::vector<TMacCode> macs) {
    return OrphanFiles(TPhoneFileList(folder, std::string(prefix)), std::move(macs));
}

std::vector<TMacCode> OrphanFiles(const TPhoneFileList& files, std::vector<TMacCode> macs) {
    std::sort(macs.begin(), macs.end(), ByPhone);
    const std::string& folder = files.Folder();
    const auto status = [&](TMacCode code) {
        return FileStatus(JoinPath(folder, files.NameOf(code)), TLinks::Keep);
    };
    std::vector<TMacCode> orphans;
    for (std::size_t i = 0; i < files.Size(); ++i) {
        const TMacCode code = files.Mac(i);
        const auto listed = std::lower_bound(macs.begin(), macs.end(), FoldCase(code), ByPhone);
        const bool phoneListed = listed != macs.end() && FoldCase(*listed) == FoldCase(code);
        if (phoneListed && *listed == code)
            continue;
        const TFileStatus file = status(code);
        if (file.Kind != TFileKind::Regular)
            continue;
        // A second file of a listed phone: only beside the file the list names, never in its
        // place (a name in another letter case may be that very file).
        if (phoneListed) {
            const TFileStatus named = status(*listed);
            if (named.Kind != TFileKind::Regular || !named.Id || IsSameFile(named, file))
                continue;
        }
        orphans.push_back(code);
    }
    return orphans;
}

std::string ReadPhoneFile(const std::string& path, std::string& bytes, TFileKind& kind) {
    try {
        kind = ReadFileAsItself(path, bytes);
    } catch (const EFileError& e) {
        kind = TFileKind::Regular;
        return e.Reason().empty() ? e.Message() : e.Reason();
    } catch (const std::bad_alloc&) {
        // A file of gigabytes is no phone's: it is left, and the rest go on.
        bytes = {};
        kind = TFileKind::Regular;
        return "too large to read into memory";
    }
    if (kind == TFileKind::Missing)
        return "does not exist";
    return kind == TFileKind::Regular ? std::string() : "not a regular file";
}

std::string ReadPhoneFile(const std::string& path, std::string& bytes) {
    TFileKind kind;
    return ReadPhoneFile(path, bytes, kind);
}

std::optional<TMacCode> FileBeside(const TPhoneFileList& names, TMacCode mac, TMacCase macCase) {
    const std::vector<TMacCode> others = names.OtherSpellings(mac);
    if (others.empty())
        return std::nullopt;
    const auto inCase = [macCase](TMacCode code) {
        std::string spelt = DecodeMac(code);
        const std::string asWritten = spelt;
        PutInCase(spelt, macCase);
        return macCase != TMacCase::AsWritten && spelt == asWritten;
    };
    if (inCase(mac))
        return std::nullopt;
    for (TMacCode other : others)
        if (inCase(other))
            return other;
    if (others.front() < mac)
        return others.front();
    return std::nullopt;
}

} // namespace cadrelo
