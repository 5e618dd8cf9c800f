#pragma once

#include "generator/Deployment.h"
#include "generator/Report.h"

#include <cstdint>
#include <string>

namespace cadrelo {

// What a check counted of a MAC list.
struct TCheckResult {
    std::uint64_t Records = 0, Comments = 0;
    std::uint64_t Errors =
        0; // rejected lines, repeated MACs, and a standard file the run cannot use
    std::uint64_t Warnings = 0; // lines the run takes, perhaps not as the spreadsheet held them
    bool Failed = false;        // an input could not be read (InputRefused): nothing more was told
    bool Stopped = false;       // the report cancelled the check: the list's end was not looked at
};

// The MAC list of `deployment` read as the run reads it, writing no file and reading no folder:
// first, when `standardFile` is given, what the run would say of it (StandardFile, or
// InputRefused when it cannot be read); then each line the run rejects (Rejected, with its hints
// and, when the run's words tell nothing of it, the line itself), each MAC given again in any
// letter case (Exists, with its first line), each warning (Warning, TListWarnings) after its
// line's other events, and the list's own warnings at its end. A list that cannot be opened is
// InputRefused. The report is asked before each line whether to go on (Cancelled). The window
// could call it as the command line does. A list's header row is told as Header, before its
// later lines. With `standardFile`, a record whose "Standard file" (in that file's folder) the run
// cannot use (TStandardFiles::Named, each file looked at once) is Rejected in the run's words,
// a record and an error that takes no phone; a name of the phones' files is left to the run, as
// check knows no folder of them.
TCheckResult CheckList(const TDeployment& deployment, const std::string* standardFile,
                       TReport& report);

} // namespace cadrelo
