#pragma once

#include "generator/Deployment.h"
#include "generator/Report.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// What a run with Replace would do to a deployment's folder, found without writing anything.

struct TPlanResult {
    std::uint64_t New = 0;        // phones without a file
    std::uint64_t Changed = 0;    // phones whose file would get other bytes
    std::uint64_t Same = 0;       // phones whose file is already what the run would write
    std::uint64_t Unreadable = 0; // a file that is not the run's (IsRunPhoneFile), is not a
                                  // regular file, or cannot be read: Replace leaves them all
    std::uint64_t Orphans = 0;    // phones' files whose MAC the list does not hold
    std::uint64_t Errors = 0;     // lines the run would report
    // As TRunResult's: the standard file or the MAC list could not be read; nothing else was told
    // but that (InputRefused).
    std::string Failure;
};

// Tells `report`, for each phone of the deployment's list in its order, what the run would do:
// New (no file at its name), Changed (its file would get other bytes: Names, the settings whose
// lines differ, never their values, and From, its file under another letter case of its MAC, when
// it would be renamed first), Same, or Unreadable (what stands there is not the run's file, is no
// regular file or cannot be read), each with Mac as the line gives it; for each line the run would
// report, Rejected (Line, Text) or Exists (a MAC twice in the list: Line, Mac); each warning on a
// line the run takes (TListWarnings), with its hints, as Warning before that line's event; then the
// list's end warnings, and Orphan (File) for each regular file in the folder named like a phone's
// file of the run (the prefix, 12 hexadecimal digits, ".dat") whose MAC the list does not hold,
// sorted by name. An input that cannot be used is InputRefused, and nothing else is told. The list
// is read once, a line at a time, so that a stream serves as a file does; Progress hears, before
// each line, how far it has been read in bytes, and Waiting where a list from a slow pipe stops
// coming. The report is asked before each line whether to go on (Cancelled), and stops the plan
// there, its orphans untold. Raises a file error when the output folder cannot be read.
TPlanResult PlanDeployment(const TDeployment& deployment, TReport& report);

// The names of the settings whose lines differ between two texts of a phone: the text before a
// line's "=", each once, in the order of the lines; "line N" for a line without "=". Blank lines,
// such as the padding of an encrypted file, are passed over.
std::vector<std::string> ChangedSettings(std::string_view expected, std::string_view actual);

} // namespace cadrelo
