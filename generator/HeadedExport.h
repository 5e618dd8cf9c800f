#pragma once

#include "generator/Deployment.h"
#include "generator/Export.h"
#include "generator/Report.h"
#include "generator/StandardFile.h"
#include "workbook/WorkbookKind.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace cadrelo {

// A deployment's MAC list rebuilt from its phones' files when its phones may have been made from
// several standard files and with settings of their own: a list with a header row
// (generator/HeadedList.h) when the folder needs one, else the list ExportList writes.

// A standard file a phone's file may have been made from: its name alone, in the folder of the
// first, as the list's "Standard file" column gives it (the first, the run's own, is an empty
// cell), and what the run keeps of it.
struct TExportStandard {
    std::string Name;
    const TTemplate* Text = nullptr;
};

// Writes to `out` the list of the phones' files in the deployment's folder, read against
// `standards` (one at least; the first is the run's own). A folder whose every file the first
// standard file makes again without settings gets ExportList's list with it, byte for byte, and
// so does one whose files need nothing more than its nine fields and for which a list with a
// header row would give back no more phones. Otherwise (a phone that such a list gives back needs
// a column beyond the nine, or it gives back more phones, ExportList's list leaving out values it
// cannot hold, such as a comma) each file is matched to the standard file that makes it again with
// the fewest settings (the first given of those that need as few): its record from its account
// block, its settings from the lines whose value differs from that standard file's and the lines
// added after each account block; and the list gets a header row with exactly the columns its
// phones need ("MAC", line 1's four, line 2's four when a phone has line 2, "Standard file" when a
// phone has another than the first, then one column per setting in the order the files meet them),
// as text (CSV, a field in quotes where it must be) or a workbook of text cells. Each row is read
// back as the list's reader reads it and the phone's file made again from it: a file whose bytes
// that does not give back, that no standard file makes again, or whose values or settings a list
// with a header row cannot hold, is left out and told to `report`. What is told to `report` is told
// at the end, once the list is known; its progress goes through as it comes, the folder read once
// more when ExportList left files out. Stops where `out` takes no more.
TExportResult ExportDeploymentList(const TDeployment& deployment,
                                   const std::vector<TExportStandard>& standards, std::ostream& out,
                                   TReport& report,
                                   std::optional<TWorkbookKind> workbook = std::nullopt);

} // namespace cadrelo
