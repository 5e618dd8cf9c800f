#include "generator/GenerationRun.h"

#include "generator/DeploymentPass.h"
#include "generator/FileWriter.h"
#include "generator/ListHints.h"
#include "generator/MacList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSet.h"
#include "generator/Replace.h"
#include "generator/RunLogReport.h"
#include "platform/Exception.h"
#include "platform/Folder.h"
#include "platform/NewFile.h"
#include "platform/Paths.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace cadrelo {

namespace {

// The phones' files of a run, written through a TFileWriter: each event and progress report
// reaches the report after the files of the lines before it have taken their names, so the report
// hears it as if every file had been written when its line was read. The writer's events are
// TEvent's kinds.
class TBatch : public TFileWriter {
public:
    TBatch(TReport& report, TRunResult& result, const TRunOptions& options)
        : TFileWriter(true), FReport(report), FResult(result), FReplace(options.Replace) {}

    // What the pass judged of a line, acted on: its file written to wait for its flush, or what
    // the log hears of it; its progress after it.
    void Write(TLineVerdict& line) {
        switch (line.Kind) {
        case TLineVerdict::Comment:
            ++FResult.Comments;
            break;
        case TLineVerdict::Rejected:
            ++FResult.Rejected;
            Event({TEvent::Rejected, {}, line.Line, std::move(line.Detail)});
            break;
        case TLineVerdict::Taken:
            if (line.TakenBy == TLineVerdict::TTakenBy::CannotLook) {
                Create(line, false); // creating the file there says why it cannot be
                break;
            }
            ++FResult.Existing;
            Event({TEvent::Exists, {}, line.Line});
            break;
        case TLineVerdict::New:
            Create(line, false);
            break;
        default:
            Replace(line);
        }
        Progress(line.Position, line.Size);
    }

private:
    // Under Replace, a phone whose file was compared (JudgeFile): a file that already holds the
    // run's bytes is left as it is (its time stamp too), and one that cannot be read or is not
    // this run's phone's file is left as it is and said; else the file is replaced.
    void Replace(TLineVerdict& line) {
        if (line.Kind == TLineVerdict::Same || line.RenamedAlone) {
            if (Renamed(line))
                Event({TEvent::Unchanged, line.File});
        } else if (line.Kind == TLineVerdict::NotRuns) {
            Event({TEvent::Left, line.Spelt.empty() ? line.File : line.Spelt, 0,
                   std::move(line.Detail)});
        } else if (Renamed(line)) {
            Create(line, true);
        }
    }

    // A phone's file made from its text, created (or renamed over the file there when
    // `replacing`), and written to wait for its flush.
    void Create(const TLineVerdict& line, bool replacing) {
        std::unique_ptr<TNewFile> file;
        try {
            file = std::make_unique<TNewFile>(line.File, replacing ? TNewFileMode::ReplaceRegular
                                                                   : TNewFileMode::CreateOnly);
        } catch (const ECreateError& e) {
            Event(NotMade(line.File, line.Line, replacing, e.Reason()));
            return;
        }
        file->WriteBuffer(line.Expected.data(), static_cast<std::int64_t>(line.Expected.size()));
        // Starts the group's flush when it is full.
        Add(std::move(file), {TEvent::Written, line.File, line.Line, {}, replacing},
            line.Expected.size());
    }

    // The phone's file under another spelling takes the list's, in one step, before it is
    // replaced: a kill leaves the old file whole under one name or the other. False, the file
    // left as it is and said, when it cannot.
    bool Renamed(const TLineVerdict& line) {
        if (line.Spelt.empty())
            return true;
        try {
            RenameToFreeName(line.Spelt, line.File);
        } catch (const EFileError& e) {
            Event({TEvent::Left, line.Spelt, 0,
                   "cannot be renamed to " + line.File + ": " + e.Reason()});
            return false;
        }
        Event({TEvent::Renamed, line.File, 0, line.Spelt});
        return true;
    }

    // Each event told as it was queued, its strings moved: Name is the file (Renamed: the new
    // name), Text the old name (Renamed), the system's reason (CannotCreate), why (Left) or the
    // detail (Rejected).
    void Heard(TFileEvent& event) override {
        FResult.Unchanged += event.Kind == TEvent::Unchanged ? 1 : 0;
        FResult.Left += event.Kind == TEvent::Left ? 1 : 0;
        TEvent told{
            .Kind = TEvent::TKind(event.Kind), .Line = event.Line, .File = std::move(event.Name)};
        std::string& text = event.Kind == TEvent::Renamed        ? told.From
                            : event.Kind == TEvent::CannotCreate ? told.Reason
                                                                 : told.Text;
        text = std::move(event.Text);
        FReport.Heard(told);
    }

    void Named(TFileEvent& event) override {
        ++FResult.Written;
        FResult.Replaced += event.Replacing ? 1 : 0;
        FReport.Heard(
            {.Kind = TEvent::Written, .File = std::move(event.Name), .Replaced = event.Replacing});
    }

    // The name was taken since the line was read (by another program): reported as the existence
    // test would have.
    void Failed(TFileEvent& event, const ECreateError& e) override {
        TFileEvent told = NotMade(event.Name, event.Line, event.Replacing, e.Reason());
        Heard(told);
    }

    // What a phone's file that could not be made or named is told as, counted: its line's
    // duplicate when its name was taken since it was looked at, else the failure.
    TFileEvent NotMade(const std::string& name, std::uint64_t n, bool replacing,
                       std::string reason) {
        if (TakenSince(name, replacing, FReplace)) {
            ++FResult.Existing;
            return {TEvent::Exists, {}, n};
        }
        ++FResult.Rejected;
        return {TEvent::CannotCreate, name, n, std::move(reason)};
    }

    void Progressed(std::uint64_t done, std::uint64_t total) override {
        FReport.Progress(done, total);
    }

    bool Cancelled() override { return FReport.Cancelled(); }

    TReport& FReport;
    TRunResult& FResult;
    bool FReplace;
};

// Removes the orphans of the output folder (OrphanFiles) of the list's MACs `macs`, in the order of
// their names.
void Prune(const TDeployment& deployment, std::vector<TMacCode> macs, TReport& report,
           TRunResult& result) {
    for (TMacCode code :
         OrphanFiles(deployment.Folder(), deployment.FilePrefix(), std::move(macs))) {
        std::string name = deployment.FileName(DecodeMac(code));
        if (RemoveRegularFile(name)) {
            ++result.Removed;
            report.Heard({.Kind = TEvent::Removed, .File = std::move(name)});
        }
    }
}

// Under Prune, each warning on the list is a doubt that holds it back: counted, the first kept.
void Doubt(const std::vector<TListWarning>& warnings, TRunResult& result) {
    if (!warnings.empty() && result.Warnings == 0)
        result.FirstWarning = warnings.front().Text;
    result.Warnings += warnings.size();
}

// One run over a deployment: the pass reads each line, makes its phone's file and looks at its
// name on a thread of its own; the run encrypts the files together and writes them, in the list's
// order.
class TGeneration {
public:
    // Every argument must outlive the run.
    TGeneration(const TDeployment& deployment, const TRunOptions& options, TReport& report,
                TRunResult& result, TDeploymentPass& pass)
        : FDeployment(deployment), FOptions(options), FReport(report), FResult(result), FPass(pass),
          FBatch(report, result, options) {}

    // Goes over the list to its end, or until the run is stopped. The log is asked before each
    // line, and at the list's end as before a line; then once more, before the last files go, as
    // a run always has asked it. Abandoned by a failure, the files written whole before it keep
    // their place, and the log hears what came before it.
    void Run() {
        try {
            if (GoOver() || FReport.Cancelled())
                FPass.Stop();
            FReport.Cancelled();
        } catch (...) {
            try {
                FBatch.Publish();
            } catch (...) {
            }
            throw;
        }
    }

    // A stopped run returns at once: what it has not named is dropped, never half written.
    // Else every file is named, and under Prune the orphans are removed unless a doubt holds it
    // back.
    void Finish() {
        if (FReport.Cancelled()) {
            FBatch.Drop();
            return;
        }
        FBatch.Publish();
        if (FReport.Cancelled())
            return;
        if (FOptions.Replace && FOptions.Prune) {
            Doubt(FPass.EndWarnings(), FResult);
            HoldOrPrune();
        }
        FReport.Heard({.Kind = TEvent::Done});
    }

private:
    // Each line the pass judged, acted on until the log stops the run: true then. A list from a
    // slow pipe is written as it comes.
    bool GoOver() {
        std::span<TLineVerdict> lines;
        while (FPass.Next(lines)) {
            for (TLineVerdict& line : lines) {
                if (FReport.Cancelled())
                    return true;
                Take(line);
            }
            if (FPass.StoppedComing())
                FBatch.Publish();
        }
        return false;
    }

    // A line judged: under Prune its warnings are doubts, and its phone's file is written, or the
    // log hears of it once the files of the lines before are written.
    void Take(TLineVerdict& line) {
        if (FOptions.Replace && FOptions.Prune)
            Doubt(line.Warnings, FResult);
        FBatch.Write(line);
    }

    // A line the run rejected may be a phone's MAC that a spreadsheet damaged: its file is not an
    // orphan, and is kept; so may a line it warns of, or one a list cut short never gave. A list
    // without a phone is a doubt, not an order to remove every file.
    void HoldOrPrune() {
        TPhoneSet& phones = FPass.Phones();
        if (FResult.Rejected > 0)
            FResult.PruneHeld = TRunResult::TPruneHeld::RejectedLine;
        else if (FResult.Warnings > 0)
            FResult.PruneHeld = TRunResult::TPruneHeld::Warning;
        else if (phones.Size() == 0)
            FResult.PruneHeld = TRunResult::TPruneHeld::NoPhone;
        else
            Prune(FDeployment, phones.TakeSpellings(), FReport, FResult);
    }

    const TDeployment& FDeployment;
    const TRunOptions& FOptions;
    TReport& FReport;
    TRunResult& FResult;
    TDeploymentPass& FPass;
    TBatch FBatch;
};

} // namespace

void FinishStoppedRuns() {
    FinishDroppedFiles();
}

TRunResult GenerateConfigurations(const TRunSettings& settings, TReport& report) {
    return GenerateConfigurations(TDeployment(settings), settings, report);
}

TRunResult GenerateConfigurations(const TRunSettings& settings, RunLog& log) {
    TRunLogReport report(log);
    return GenerateConfigurations(settings, report);
}

TRunResult GenerateConfigurations(const TDeployment& deployment, const TRunOptions& options,
                                  TReport& report) {
    TRunResult result;
    TPassNeeds needs;
    needs.Replace = options.Replace;
    needs.ReplaceOtherKeys = options.ReplaceOtherKeys;
    needs.Warnings = options.Replace && options.Prune;
    TDeploymentPass pass(deployment, needs);
    // An input that cannot be used ends the run at once, its end after its message.
    if (const TInputFailure* failure = pass.Failure()) {
        result.Failure = failure->Message;
        result.FailureReason = failure->Reason;
        report.Heard(
            {.Kind = TEvent::InputRefused, .Text = failure->Message, .Reason = failure->Reason});
        report.Heard({.Kind = TEvent::Done});
        return result;
    }
    // What a run of this tool killed in this folder left behind goes first.
    for (TLeftOver& settled :
         RemoveStaleTemporaries(JoinPath(deployment.Folder(), deployment.FilePrefix())))
        report.Heard({.Kind = TEvent::Settled, .LeftOver = std::move(settled)});
    pass.Start();
    TGeneration run(deployment, options, report, result, pass);
    run.Run();
    run.Finish();
    return result;
}

} // namespace cadrelo
