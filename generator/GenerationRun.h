#pragma once

#include "generator/Deployment.h"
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

// Where a run's messages go. A run calls AppendText only for something it could not use (a line
// it rejects, a file name it finds taken, an input it cannot read), each message ending with CR LF;
// its only AddLine is the end marker "# Done ! ". So a log that got no AppendText tells of a run
// where every line was a comment or wrote its file, or under Replace left a file (FileLeft).
class RunLog {
public:
    virtual ~RunLog() = default;
    // The log's text becomes its old text followed by `text`.
    virtual void AppendText(const std::string& text) = 0;
    // Adds `text` as a line of its own: after the old text when that is empty or ends with a line
    // break, followed by CR LF; otherwise after a CR LF that ends the user's unfinished line.
    virtual void AddLine(const std::string& text) = 0;
    // How far the run has read the MAC list, in bytes; for a progress display. Does nothing unless
    // a log wants it.
    virtual void Progress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    // True when whoever reads the log wants the run to stop. Asked before each MAC list line,
    // before each file is named and while the disk is waited for; the run then returns at once,
    // without its end marker. The files named so far stay whole; those not yet named are dropped as
    // never written (FinishStoppedRuns), and the log hears nothing of them: a later run writes
    // them.
    virtual bool Cancelled() { return false; }
    // Why the phone's file `fileName` could not be created, in the system's words: heard right
    // after the "Cannot create configuration file" message for it, which it leaves as it is.
    // Does nothing unless a log wants it.
    virtual void CreateFailed(const std::string& /*fileName*/, const std::string& /*reason*/) {}
    // The phone's file `fileName` has been written (`replaced`: over an older one), heard once it
    // has its name. Does nothing unless a log wants it.
    virtual void FileWritten(const std::string& /*fileName*/, bool /*replaced*/) {}
    // Under Replace: the phone's file already held what the run would write and was left as it
    // is, its time stamp too. Does nothing unless a log wants it.
    virtual void FileUnchanged(const std::string& /*fileName*/) {}
    // Under Replace: the file at a phone's name is not this run's to replace, and was left as it
    // is; `reason` says why ("not under this key; ..."). Does nothing unless a log wants it.
    virtual void FileLeft(const std::string& /*fileName*/, const std::string& /*reason*/) {}
    // Under Replace: the phone's file `from`, named with its MAC in another letter case than the
    // list's, was renamed to `to`, the list's spelling (in the deployment's letter case, when it
    // has one), before it is replaced. Does nothing unless a log wants it.
    virtual void FileRenamed(const std::string& /*from*/, const std::string& /*to*/) {}
    // Under Prune: an orphan phone's file was removed. Does nothing unless a log wants it.
    virtual void FileRemoved(const std::string& /*fileName*/) {}
    // A file that a killed run left in the output folder was settled before this run began
    // (platform/NewFile.h, RemoveStaleTemporaries). Does nothing unless a log wants it.
    virtual void LeftOverSettled(const TLeftOver& /*settled*/) {}
};

// What a run did, counted as it logged it.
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
    // When the run could not read the standard file or the MAC list: the message it logged,
    // without its line end. Nothing was written then and the counts are zero.
    std::string Failure;
    // What the system said of that input, naming it ("Cannot open file X: Permission denied");
    // empty when the input could be read but not used (UTF-16 text, say).
    std::string FailureReason;
};

// Writes one configuration file per good line of the deployment's MAC list, from its standard
// configuration file, reporting every line it cannot use to `log`, and returns what it did. A write
// that fails (a full disk) raises an exception and abandons the run; files already written stay. A
// run the log cancels ends between two lines, without the end marker. A phone's file takes its name
// only once its bytes are on disk; files are flushed in batches, and the log hears each message
// (and each progress report) after the files of earlier lines have taken their names.
TRunResult GenerateConfigurations(const TDeployment& deployment, const TRunOptions& options,
                                  RunLog& log);
// The same for the window's fields: the deployment built from them first.
TRunResult GenerateConfigurations(const TRunSettings& settings, RunLog& log);

// Waits until the files that stopped runs dropped are discarded: a flush the system was making of
// them ends first, in the background. A program whose runs can be stopped calls it before it
// ends, so that no temporary file of theirs is left behind.
void FinishStoppedRuns();

} // namespace cadrelo
