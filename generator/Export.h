#pragma once

#include "generator/MacList.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace cadrelo {

// A deployment's MAC list rebuilt from its phones' files, for a folder whose list is lost.

// What an export hears of a file it leaves out.
class ExportLog {
public:
    virtual ~ExportLog() = default;
    virtual void LeftOut(const std::string& file, const std::string& why) = 0;
};

struct TExportResult {
    std::uint64_t Exported = 0;
    std::uint64_t LeftOut = 0;
};

// The record a phone's text holds: the account block right after its first ph1Realm1Active
// line (the four values of line 1, then "ph2Realm1Active=1" and the four of line 2 when it has
// them). False, with `why` said in a few words, when there is none.
bool RecordFromText(std::string_view text, TMacRecord& rec, std::string& why);

// The MAC list line (without its line end) that gives `rec` back when read. False, with `why`,
// when the list's format cannot hold its values: a comma in a value, a value starting with a
// blank, a last value that is empty or ends with a blank, a line break or a Ctrl-Z in a value.
bool ListLine(const TMacRecord& rec, std::string& line, std::string& why);

// Writes to `out` one MAC list line (LF after each) for each phone's file in `folder` (empty for
// the current one; names of any prefix, 12 hexadecimal digits and ".dat", the MAC taken from the
// name), sorted by file name. Files are decrypted under the key text `keyText` unless `encrypted`
// is false. A file that is not a regular file, does not decrypt under the key (its length block
// agrees and its text holds a ph1Realm1Active line), has no account block or whose values the
// list cannot hold is left out and told to `log`. Raises a file error when the folder cannot be
// read.
TExportResult ExportList(const std::string& folder, bool encrypted, const std::string& keyText,
                         std::ostream& out, ExportLog& log);

} // namespace cadrelo
