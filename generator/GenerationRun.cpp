#include "generator/GenerationRun.h"

#include "generator/DeploymentPass.h"
#include "generator/FileWriter.h"
#include "generator/ListHints.h"
#include "generator/MacList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSet.h"
#include "generator/Replace.h"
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

// The log's text for a MAC list line it rejects, its CR LF included, made in one piece: the line,
// which the text repeats, may be very long.
std::string RejectedLine(std::uint64_t n, const std::string& detail) {
    const std::string head = LineParseError(n, {});
    std::string text;
    text.reserve(head.size() + detail.size() + 2);
    text += head;
    text += detail;
    text += "\r\n";
    return text;
}

// The phones' files of a run, written through a TFileWriter: each message and progress report
// reaches the log after the files of the lines before it have taken their names, so the log reads
// as if every file had been written when its line was read.
class TBatch : public TFileWriter {
public:
    TBatch(RunLog& log, TRunResult& result, const TRunOptions& options)
        : TFileWriter(true), FLog(log), FResult(result), FReplace(options.Replace) {}

    // What the pass judged of a line, acted on: its file written to wait for its flush, or what
    // the log hears of it; its progress after it.
    void Write(TLineVerdict& line) {
        switch (line.Kind) {
        case TLineVerdict::Comment:
            ++FResult.Comments;
            break;
        case TLineVerdict::Rejected:
            ++FResult.Rejected;
            Message(RejectedLine(line.Line, line.Detail));
            break;
        case TLineVerdict::Taken:
            if (line.TakenBy == TLineVerdict::TTakenBy::CannotLook) {
                Create(line, false); // creating the file there says why it cannot be
                break;
            }
            ++FResult.Existing;
            Message(LineParseError(line.Line, ExistsDetail) + "\r\n");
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
                Event({Unchanged, line.File});
        } else if (line.Kind == TLineVerdict::NotRuns) {
            Event({Left, line.Spelt.empty() ? line.File : line.Spelt, 0, std::move(line.Detail)});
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
        Add(std::move(file), {File, line.File, line.Line, {}, replacing}, line.Expected.size());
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
            Event({Left, line.Spelt, 0, "cannot be renamed to " + line.File + ": " + e.Reason()});
            return false;
        }
        Event({RenamedFrom, line.File, 0, line.Spelt});
        return true;
    }

    // Messages wait with the files.
    void Message(std::string text) { Event({Said, std::move(text)}); }

    // The events' kinds: a message (Name), a file that could not be made (Name, Line, Text: why),
    // one left unchanged (Name), one left as it is (Name, Text: why), one renamed (Name, from
    // Text), and a file written (Name, Line, Replacing).
    enum TKind { Said, Refused, Unchanged, Left, RenamedFrom, File };

    void Heard(TFileEvent& event) override {
        switch (event.Kind) {
        case Said:
            FLog.AppendText(event.Name);
            break;
        case Refused:
            ReportCannotCreate(event.Line, event.Name, event.Text);
            break;
        case Unchanged:
            ++FResult.Unchanged;
            FLog.FileUnchanged(event.Name);
            break;
        case Left:
            ++FResult.Left;
            FLog.FileLeft(event.Name, event.Text);
            break;
        case RenamedFrom:
            FLog.FileRenamed(event.Text, event.Name);
            break;
        }
    }

    void Named(TFileEvent& event) override {
        ++FResult.Written;
        FResult.Replaced += event.Replacing ? 1 : 0;
        FLog.FileWritten(event.Name, event.Replacing);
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
            return {Said, LineParseError(n, ExistsDetail) + "\r\n"};
        }
        ++FResult.Rejected;
        return {Refused, name, n, std::move(reason)};
    }

    void Progressed(std::uint64_t done, std::uint64_t total) override {
        FLog.Progress(done, total);
    }

    bool Cancelled() override { return FLog.Cancelled(); }

    void ReportCannotCreate(std::uint64_t n, const std::string& name, const std::string& reason) {
        FLog.AppendText(
            LineParseError(n, " >>> Cannot create configuration file " + name + " !!!") + "\r\n");
        FLog.CreateFailed(name, reason);
    }

    RunLog& FLog;
    TRunResult& FResult;
    bool FReplace;
};

// Removes the orphans of the output folder (OrphanFiles) of the list's MACs `macs`, in the order of
// their names.
void Prune(const TDeployment& deployment, std::vector<TMacCode> macs, RunLog& log,
           TRunResult& result) {
    for (TMacCode code :
         OrphanFiles(deployment.Folder(), deployment.FilePrefix(), std::move(macs))) {
        const std::string name = deployment.FileName(DecodeMac(code));
        if (RemoveRegularFile(name)) {
            ++result.Removed;
            log.FileRemoved(name);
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
    TGeneration(const TDeployment& deployment, const TRunOptions& options, RunLog& log,
                TRunResult& result, TDeploymentPass& pass)
        : FDeployment(deployment), FOptions(options), FLog(log), FResult(result), FPass(pass),
          FBatch(log, result, options) {}

    // Goes over the list to its end, or until the run is stopped. The log is asked before each
    // line, and at the list's end as before a line; then once more, before the last files go, as
    // a run always has asked it. Abandoned by a failure, the files written whole before it keep
    // their place, and the log hears what came before it.
    void Run() {
        try {
            if (GoOver() || FLog.Cancelled())
                FPass.Stop();
            FLog.Cancelled();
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
        if (FLog.Cancelled()) {
            FBatch.Drop();
            return;
        }
        FBatch.Publish();
        if (FLog.Cancelled())
            return;
        if (FOptions.Replace && FOptions.Prune) {
            Doubt(FPass.EndWarnings(), FResult);
            HoldOrPrune();
        }
        FLog.AddLine("# Done ! ");
    }

private:
    // Each line the pass judged, acted on until the log stops the run: true then. A list from a
    // slow pipe is written as it comes.
    bool GoOver() {
        std::span<TLineVerdict> lines;
        while (FPass.Next(lines)) {
            for (TLineVerdict& line : lines) {
                if (FLog.Cancelled())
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
            Prune(FDeployment, phones.TakeSpellings(), FLog, FResult);
    }

    const TDeployment& FDeployment;
    const TRunOptions& FOptions;
    RunLog& FLog;
    TRunResult& FResult;
    TDeploymentPass& FPass;
    TBatch FBatch;
};

} // namespace

void FinishStoppedRuns() {
    FinishDroppedFiles();
}

TRunResult GenerateConfigurations(const TRunSettings& settings, RunLog& log) {
    return GenerateConfigurations(TDeployment(settings), settings, log);
}

TRunResult GenerateConfigurations(const TDeployment& deployment, const TRunOptions& options,
                                  RunLog& log) {
    TRunResult result;
    TPassNeeds needs;
    needs.Replace = options.Replace;
    needs.ReplaceOtherKeys = options.ReplaceOtherKeys;
    needs.Warnings = options.Replace && options.Prune;
    TDeploymentPass pass(deployment, needs);
    // An input that cannot be used ends the run at once, the end marker after its message.
    if (const TInputFailure* failure = pass.Failure()) {
        log.AppendText(failure->Message + "\r\n");
        log.AddLine("# Done ! ");
        result.Failure = failure->Message;
        result.FailureReason = failure->Reason;
        return result;
    }
    // What a run of this tool killed in this folder left behind goes first.
    for (const TLeftOver& settled :
         RemoveStaleTemporaries(JoinPath(deployment.Folder(), deployment.FilePrefix())))
        log.LeftOverSettled(settled);
    pass.Start();
    TGeneration run(deployment, options, log, result, pass);
    run.Run();
    run.Finish();
    return result;
}

} // namespace cadrelo
