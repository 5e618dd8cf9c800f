#pragma once

#include "generator/Deployment.h"
#include "generator/Report.h"
#include "platform/NewFile.h"

#include <cstdint>
#include <string>

namespace cadrelo {

// What a run does besides writing the deployment's phones' files: its own options.
struct TRunOptions {
    // A regular file at a phone's name is replaced by the new one, renamed over it, when it is this
    // run's phone's file (IsRunPhoneFile: under the run's key, or plain for a plain run); any other
    // file, or one that cannot be read, is left as it is. A name taken by anything else is still
    // reported as existing.
    bool Replace = false;
    // With Replace: a phone's file that is not this run's (under another key, say) is replaced too.
    bool ReplaceOtherKeys = false;
    // With Replace: the regular files in the output folder named like a phone's file of this run
    // (the prefix, 12 hexadecimal digits, ".dat") whose MAC the list does not hold are removed
    // after the run. Never a link, a folder or any other kind of file.
    bool Prune =
        false; // not when the run rejects a line or warns, nor when the list holds no phone
};

// What one run needs: the window's fields, read once when Start is clicked, and the letter case
// of the MACs in the file names (the settings file's MacCase, read then too), from which the run
// builds its deployment (TDeployment); and the run's options.
struct TRunSettings : TRunOptions {
    std::string MacListPath;
    std::string TemplatePath;
    std::string FilePrefix;
    std::string KeyText;
    bool Encrypt = true;
    TMacCase MacCase = TMacCase::AsWritten;
};

// Where a run's messages go, as the window's memo keeps them (TRunLogReport tells a run's events
// to it): AppendText for something the run could not use (a line it rejects, a file name it finds
// taken, an input it cannot read), each message ending with CR LF; AddLine for the end marker
// "# Done ! ".
class RunLog {
public:
    virtual ~RunLog() = default;
    // The log's text becomes its old text followed by `text`.
    virtual void AppendText(const std::string& text) = 0;
    // Adds `text` as a line of its own: after the old text when that is empty or ends with a line
    // break, followed by CR LF; otherwise after a CR LF that ends the user's unfinished line.
    virtual void AddLine(const std::string& text) = 0;
};

// What a run did, counted as it told it.
struct TRunResult {
    std::uint64_t Written = 0;   // phones' files written
    std::uint64_t Replaced = 0;  // of those, the ones that replaced an older file
    std::uint64_t Existing = 0;  // phones whose file name was already taken
    std::uint64_t Unchanged = 0; // under Replace, phones' files that already held the bytes
    std::uint64_t Left = 0;      // under Replace, files that were not the run's to replace
    std::uint64_t Removed = 0;   // under Prune, orphan files removed
    std::uint64_t Rejected = 0; // lines that did not parse, and phones whose file could not be made
    std::uint64_t Comments = 0;
    // Under Prune, why the run looked for no orphan and removed nothing: a line it rejected (it may
    // be a phone's damaged MAC), a warning on the list (TListWarnings: a line that may not be what
    // the spreadsheet held, a list cut short), or a list without a phone (every file would look
    // like an orphan).
    enum class TPruneHeld { No, RejectedLine, Warning, NoPhone } PruneHeld = TPruneHeld::No;
    // Under Prune, the warnings on the list, and the first of them ("Warning on line:N >>> ...").
    std::uint64_t Warnings = 0;
    std::string FirstWarning;
    // When the run could not read the standard file or the MAC list: the message it told,
    // without its line end. Nothing was written then and the counts are zero.
    std::string Failure;
    // What the system said of that input, naming it ("Cannot open file X: Permission denied");
    // empty when the input could be read but not used (UTF-16 text, say).
    std::string FailureReason;
};

// Writes one configuration file per good line of the deployment's MAC list, from its standard
// configuration file, telling `report` every line it cannot use and every file it writes, leaves
// or removes, and returns what it did. A write that fails (a full disk) raises an exception and
// abandons the run; files already written stay. A run the report cancels ends between two lines,
// without its end (Done). A phone's file takes its name only once its bytes are on disk; files are
// flushed in batches, and the report hears each event (and each progress report) after the files
// of earlier lines have taken their names.
TRunResult GenerateConfigurations(const TDeployment& deployment, const TRunOptions& options,
                                  TReport& report);
// The same for the window's fields: the deployment built from them first.
TRunResult GenerateConfigurations(const TRunSettings& settings, TReport& report);
// The same told to a run log (TRunLogReport).
TRunResult GenerateConfigurations(const TRunSettings& settings, RunLog& log);

// Waits until the files that stopped runs dropped are discarded: a flush the system was making of
// them ends first, in the background. A program whose runs can be stopped calls it before it
// ends, so that no temporary file of theirs is left behind.
void FinishStoppedRuns();

} // namespace cadrelo
