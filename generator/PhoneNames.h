#pragma once

#include "generator/MacCase.h"
#include "platform/FileStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// The names of phones' files, kept small: a deployment's folder may hold a hundred thousand of
// them, and the runs over it keep their memory flat in that number.

// A MAC of 12 hexadecimal digits packed in 60 bits, each digit as its rank among "0-9", "A-F",
// "a-f" (their order in ASCII) in 5 bits, the first digit highest: codes sort as the MACs do,
// and letter case is kept.
using TMacCode = std::uint64_t;

// False unless `mac` is 12 hexadecimal digits.
bool EncodeMac(std::string_view mac, TMacCode& code);
std::string DecodeMac(TMacCode code);

// The code with its letters in capitals: the phone, however its MAC is written. Generate, plan,
// check and prune tell phones apart by this alone, on every host, whether or not its file names
// differ in letter case.
TMacCode FoldCase(TMacCode code);

// The phone of a list's MAC: its code, letter case folded. False unless `mac` is 12 hexadecimal
// digits.
bool PhoneOfMac(std::string_view mac, TMacCode& phone);

// True when the file name `name` (no folder) is `prefix`, 12 hexadecimal digits and ".dat": a
// phone's file of a run with that prefix. `code` is its MAC.
bool IsPhoneFileName(std::string_view name, std::string_view prefix, TMacCode& code);

// Reads a phone's file into `bytes`, its name looked at as itself (ReadFileAsItself): empty when it
// is read, else why it is left as it is ("does not exist"; "not a regular file": a link, a folder
// or a pipe is never followed nor opened; or what reading said). `kind` is what stood at the name:
// Missing for none.
std::string ReadPhoneFile(const std::string& path, std::string& bytes, TFileKind& kind);
std::string ReadPhoneFile(const std::string& path, std::string& bytes);

// The phones' files of a folder: the names `prefix`, 12 hexadecimal digits and ".dat", sorted by
// name; 16 bytes each.
class TPhoneFileList {
public:
    // Reads the names of `folder` (empty for the current one). Raises an open error naming the
    // folder when it cannot be read.
    TPhoneFileList(const std::string& folder, std::string prefix);
    // No files.
    TPhoneFileList() = default;
    std::size_t Size() const { return FCodes.size(); }
    std::string Name(std::size_t i) const { return NameOf(FCodes[i]); }
    TMacCode Mac(std::size_t i) const { return FCodes[i]; }
    // The name of the file of the MAC `code` (no folder).
    std::string NameOf(TMacCode code) const;
    // The MACs of the files of the phone of `code` (the same MAC in any letter case) spelt
    // otherwise than `code`, sorted.
    std::vector<TMacCode> OtherSpellings(TMacCode code) const;
    // The path of the first of them that stands as a regular file (a link unfollowed) in place of
    // the file `path` of `code`: where nothing stands at `path`, or where the file there is that
    // one (a file system blind to letter case). The phone's file, where the list spells its MAC
    // otherwise; empty for none.
    std::string OtherSpelling(TMacCode code, const std::string& path) const;

    const std::string& Folder() const { return FFolder; }

private:
    std::string FFolder;
    std::string FPrefix;
    std::vector<TMacCode> FCodes;   // sorted: as the names are
    std::vector<TMacCode> FByPhone; // sorted by phone (FoldCase), then as the names are
};

// The phone's file that the one of `mac` in `names` stands beside, when it is not that file: of a
// phone's files in several letter cases, the one whose MAC is in `macCase`, else the first by
// name. Export gives a phone one line, from that file.
std::optional<TMacCode> FileBeside(const TPhoneFileList& names, TMacCode mac, TMacCase macCase);

// The orphans of `folder`: its regular files named like a phone's file (`prefix`, 12 hexadecimal
// digits, ".dat") whose phone is not among `macs` (the list's MACs as it spells them, each phone
// once, in any order), and those whose phone the list spells otherwise while the list's spelling
// names another regular file there (a second file of the phone), sorted by name. A link, a folder
// or anything else at such a name is no orphan.
// The second form takes the names as `files` read them: a run that writes nothing reads its folder
// once.
std::vector<TMacCode> OrphanFiles(const std::string& folder, std::string_view prefix,
                                  std::vector<TMacCode> macs);
std::vector<TMacCode> OrphanFiles(const TPhoneFileList& files, std::vector<TMacCode> macs);

} // namespace cadrelo
