#pragma once

#include "generator/Deployment.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace cadrelo {

// What a run with Replace would do to a deployment's folder, found without writing anything.

// How far a plan has read the MAC list: bytes read, of the list's size (0 for a stream).
using TPlanProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct TPlanResult {
    std::uint64_t New = 0;        // phones without a file
    std::uint64_t Changed = 0;    // phones whose file would get other bytes
    std::uint64_t Same = 0;       // phones whose file is already what the run would write
    std::uint64_t Unreadable = 0; // a file that is not the run's (IsRunPhoneFile), is not a
                                  // regular file, or cannot be read: Replace leaves them all
    std::uint64_t Orphans = 0;    // phones' files whose MAC the list does not hold
    std::uint64_t Errors = 0;     // lines the run would report
    // As TRunResult's: the standard file or the MAC list could not be read; nothing else was said.
    std::string Failure;
};

// Says on `out`, one line for each phone of the deployment's list in its order, what the run would
// do: "new MAC", "changed MAC: NAME, NAME" (the settings whose lines differ, never their values),
// "same MAC", "unreadable MAC"; for each line the run would report, its message in the run log's
// words (a MAC twice in the list too); then "orphan FILE" for each regular file in the folder named
// like a phone's file of the run (the prefix, 12 hexadecimal digits, ".dat") whose MAC the list
// does not hold, sorted by name. The list is read once, a line at a time, so that a stream serves
// as a file does. Stops at the first line `out` does not take. Raises a file error when the output
// folder cannot be read. Each warning on a line the run takes (TListWarnings), with its hints,
// goes to `warnings` when given, as its line is read, `out` flushed before it. `progress` hears,
// before each line, how far the list has been read in bytes, as a run's log does.
TPlanResult PlanDeployment(const TDeployment& deployment, std::ostream& out,
                           std::ostream* warnings = nullptr, const TPlanProgress& progress = {});

// The names of the settings whose lines differ between two texts of a phone: the text before a
// line's "=", each once, in the order of the lines; "line N" for a line without "=". Blank lines,
// such as the padding of an encrypted file, are passed over.
std::vector<std::string> ChangedSettings(std::string_view expected, std::string_view actual);

} // namespace cadrelo
