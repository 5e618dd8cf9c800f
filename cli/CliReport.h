#pragma once

#include "cli/CliCommon.h"
#include "cli/ProgressBar.h"
#include "generator/Report.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace cadrelo {

// The command line's one report of a command's events: standard output and error with the
// progress bar taken off the line before each write, the bar itself (on a terminal, not with
// --quiet), --verbose, the count of each kind of event heard, the summary and the exit status.
// What each event says is the command's words; what the commands say alike is SayCommon.
class TCliReport : public TReport {
public:
    // The command's words for an event, ending in SayCommon for what it does not word itself.
    using TWords = std::function<void(const TEvent& event, TCliReport& report)>;
    // `io` must outlive the report. `stopOnFailedOut`: the command stops at the first line
    // standard output does not take (check, plan); generate never does (its files matter more than
    // its log).
    TCliReport(TCliIO& io, bool quiet, bool verbose, TWords words, bool stopOnFailedOut = false);
    // A command cut short by an exception leaves no bar before its message.
    ~TCliReport() override { FBar.Clear(); }

    void Heard(const TEvent& event) override;
    void Progress(std::uint64_t done, std::uint64_t total) override { FBar.Show(done, total); }
    bool Cancelled() override { return FStopOnFailedOut && !FIO.Out; }
    // Standard output's lines out now, while the command waits for a slow pipe's next line.
    void Waiting() override { FOut.flush(); }

    // How many events of `kind` were heard so far.
    std::uint64_t Count(TEvent::TKind kind) const { return FCounts[kind]; }
    TCliIO& IO() { return FIO; }
    TProgressBar& Bar() { return FBar; }
    // Standard output with the bar off its line, watched (TWatchedOut); and the error stream.
    std::ostream& Out() { return FOut; }
    std::ostream& Err();

    // What the commands say alike, on standard error: a file a killed run left settled, a file
    // left as it is ("cadrelo-cli: F: why; left as it is"), renamed or removed, always; a file
    // written, replaced, left unchanged, rekeyed or already on the new key under --verbose; the
    // system's reason why a file could not be created once for each reason, however many files
    // it stops. Nothing for the other kinds.
    void SayCommon(const TEvent& event);
    // The run log's line for an event (RunLogText) on standard output with a LF, the line's own
    // CR LF shown as a LF too; nothing for the kinds the run log does not say.
    void SayRunLog(const TEvent& event);

    // The bar cleared and standard output flushed, before the command's last words: false when a
    // write to standard output has failed.
    bool End();
    // `summary` on standard error unless --quiet; ExitReported when `reported`, else ExitOk.
    int Finish(const std::string& summary, bool reported);

private:
    void WriteOut(std::string_view text);

    TCliIO& FIO;
    bool FQuiet, FVerbose, FStopOnFailedOut;
    TWords FWords;
    TProgressBar FBar;
    TWatchedOut FOut;
    std::array<std::uint64_t, TEvent::Done + 1> FCounts{};
    std::set<std::string> FReasons; // the reasons said of files that could not be created
};

} // namespace cadrelo
