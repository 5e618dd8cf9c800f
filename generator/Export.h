#pragma once

#include "generator/Deployment.h"
#include "generator/MacList.h"
#include "generator/PhoneText.h"
#include "generator/Report.h"
#include "workbook/WorkbookKind.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace cadrelo {

// A deployment's MAC list rebuilt from its phones' files, for a folder whose list is lost.

struct TExportResult {
    std::uint64_t Files = 0; // the phones' files found in the folder
    std::uint64_t Exported = 0;
    std::uint64_t LeftOut = 0;
};

// The record whose account block the run put into a phone's text (unencrypted, without padding):
// the text must be the standard file's pieces with the same block between each two of them, the
// four values of line 1, then "ph2Realm1Active=1" and the four of line 2 when it has them. What
// the standard file holds itself, such as a line 2 of its own after ph1Realm1Active, is never taken
// for the phone's. False, with `why` said in a few words, when the text is not made so.
bool RecordFromText(const TTemplate& tpl, std::string_view text, TMacRecord& rec, std::string& why);

// The MAC list line (without its line end) that gives `rec` back when read. False, with `why`,
// when the list's format cannot hold its values: a comma in a value, a value starting with a
// blank, a last value that is empty or ends with a blank, a line break or a Ctrl-Z in a value.
bool ListLine(const TMacRecord& rec, std::string& line, std::string& why);

// Writes to `out` one MAC list line (LF after each) for each phone's file in the deployment's
// folder (names of the deployment's prefix, 12 hexadecimal digits and ".dat", the MAC taken from
// the name), sorted by file name; a folder without one gets nothing written, not even a workbook.
// A phone has one line: of its files in several letter cases, the one whose MAC is in the
// deployment's letter case (TPhoneFolder::MacCase), else the first by name, is its file, and the
// others are left out; its line gives the MAC as the name writes it. Files are
// decrypted under the deployment's key unless it is a plain one, and read against the standard file
// `tpl`. A line is written only when the run on it with `tpl` writes the file's bytes again, byte
// for byte. A file that is not a regular file, does not decrypt under the key (its length block
// agrees and its text holds a ph1Realm1Active line), has no account block between the standard
// file's pieces, holds values the list cannot hold, or would not come back the same is left out and
// told to `report` (LeftOut: the file, and why in Text), with its Progress in files looked at.
// Stops at the first line `out` does not take. Raises a file error when the folder cannot be
// read. As a workbook (`workbook` given; none: the list's own text), the lines are rows
// of text cells under a row of titles, written at the end; a record is left out when a workbook
// cannot give its line back: a comma in any value (a cell's comma is refused when the list is
// read), a value that is not UTF-8 text, holds a control character or is longer than a cell holds.
TExportResult ExportList(const TDeployment& deployment, const TTemplate& tpl, std::ostream& out,
                         TReport& report, std::optional<TWorkbookKind> workbook = std::nullopt);

} // namespace cadrelo
