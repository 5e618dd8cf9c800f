#include "generator/GenerationRun.h"
#include "generator/FileWriter.h"

#include "generator/ListHints.h"
#include "generator/MacList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSet.h"
#include "generator/PhoneText.h"
#include "generator/Replace.h"
#include "generator/RunLogReport.h"
#include "generator/TemplateCipher.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Folder.h"
#include "platform/NewFile.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace cadrelo {

namespace {

// A phone whose text is made, waiting to be encrypted with others and written.
struct TWaitingPhone {
    std::uint64_t N = 0; // its line
    std::string Name;    // its file
    bool Replacing = false;
    std::string RenameFrom; // under Replace, its file under another spelling, renamed to Name
    std::uint64_t Position = 0, Size = 0; // the list's progress after its line
    std::string Text;
};

// The phones' files of a run, written through a TFileWriter: each event and progress report
// reaches the report after the files of the lines before it have taken their names, so the report
// hears it as if every file had been written when its line was read. The writer's events are
// TEvent's kinds.
class TBatch : public TFileWriter {
public:
    // `deployment` must outlive the batch.
    TBatch(TReport& report, TRunResult& result, const TRunOptions& options,
           const TDeployment& deployment)
        : TFileWriter(true), FReport(report), FResult(result), FReplace(options.Replace),
          FReplaceOtherKeys(options.ReplaceOtherKeys),
          FKey(deployment.Encrypted() ? &deployment.Key() : nullptr) {}

    // A phone's file made from its text, written to wait for its flush. A file it would replace is
    // left as it is when it already holds the run's bytes (its time stamp too), and when it cannot
    // be read or is not this run's phone's file (JudgeFile).
    void Write(const TWaitingPhone& phone) {
        if (phone.Replacing) {
            const std::string& old = phone.RenameFrom.empty() ? phone.Name : phone.RenameFrom;
            std::string why;
            const TFileVerdict verdict =
                JudgeFile(ReadPhoneFile(old, FOld), FOld, phone.Text, FKey, FReplaceOtherKeys, why);
            if (verdict == TFileVerdict::Same) {
                if (Renamed(phone))
                    Event({TEvent::Unchanged, phone.Name});
                Progress(phone.Position, phone.Size);
                return;
            }
            // The old file is not held beside the next phone's: a long one is let go.
            if (FOld.capacity() > LongLine) {
                WipeText(FOld);
                std::string().swap(FOld);
            }
            if (verdict == TFileVerdict::Leave || !Renamed(phone)) {
                if (verdict == TFileVerdict::Leave)
                    Event({TEvent::Left, old, 0, std::move(why)});
                Progress(phone.Position, phone.Size);
                return;
            }
        }
        std::unique_ptr<TNewFile> file;
        try {
            file = std::make_unique<TNewFile>(phone.Name, phone.Replacing
                                                              ? TNewFileMode::ReplaceRegular
                                                              : TNewFileMode::CreateOnly);
        } catch (const ECreateError& e) {
            Event(NotMade(phone.Name, phone.N, phone.Replacing, e.Reason()));
        }
        if (file) {
            file->WriteBuffer(phone.Text.data(), static_cast<std::int64_t>(phone.Text.size()));
            // Starts the group's flush when it is full.
            Add(std::move(file), {TEvent::Written, phone.Name, phone.N, {}, phone.Replacing},
                phone.Text.size());
        }
        Progress(phone.Position, phone.Size);
    }

    // The phone's file under another spelling takes the list's, in one step, before it is
    // replaced: a kill leaves the old file whole under one name or the other. False, the file
    // left as it is and said, when it cannot.
    bool Renamed(const TWaitingPhone& phone) {
        if (phone.RenameFrom.empty())
            return true;
        try {
            RenameToFreeName(phone.RenameFrom, phone.Name);
        } catch (const EFileError& e) {
            Event({TEvent::Left, phone.RenameFrom, 0,
                   "cannot be renamed to " + phone.Name + ": " + e.Reason()});
            return false;
        }
        Event({TEvent::Renamed, phone.Name, 0, phone.RenameFrom});
        return true;
    }

    // A line rejected (its detail moved into the event), or one whose phone's file exists: heard
    // with the files.
    void Rejected(std::uint64_t n, std::string detail) {
        Event({TEvent::Rejected, {}, n, std::move(detail)});
    }
    void Exists(std::uint64_t n) { Event({TEvent::Exists, {}, n}); }

private:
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
    bool FReplace, FReplaceOtherKeys;
    const TRunKey* FKey; // none for plain files
    std::string FOld;    // a replaced file's bytes, then its text, wiped
    TWipeGuard FWipeOld{FOld};
};

// The phones waiting, in the list's order. Their places and texts are kept from one turn to the
// next; their texts are wiped at the end, plain ones among them when a run is abandoned.
class TWaitingPhones {
public:
    ~TWaitingPhones() {
        for (TWaitingPhone& phone : FPhones)
            WipeText(phone.Text);
    }

    TWaitingPhone& Add() {
        if (FCount == FPhones.size())
            FPhones.emplace_back();
        return FPhones[FCount++];
    }

    // Sixteen phones' account blocks about fill one turn of the widest bulk cipher; the texts of a
    // large standard file wait fewer at a time.
    bool Full() const {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < FCount; ++i)
            bytes += FPhones[i].Text.size();
        return FCount >= 16 || bytes >= (1u << 20);
    }

    // The phones waiting, no longer waiting: valid until the next Add.
    std::span<TWaitingPhone> Take() { return {FPhones.data(), std::exchange(FCount, 0)}; }

    std::span<std::string* const> Texts(std::span<TWaitingPhone> phones) {
        FTexts.clear();
        for (TWaitingPhone& phone : phones)
            FTexts.push_back(&phone.Text);
        return FTexts;
    }

private:
    std::vector<TWaitingPhone> FPhones;
    std::size_t FCount = 0;
    std::vector<std::string*> FTexts;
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

// The phones' files found at the start: a phone's file in another letter case is its file. A
// folder whose names cannot be read (one the run may enter but not list) has none known, and each
// file that cannot be made there says why.
TPhoneFileList FilesFound(const TDeployment& deployment) {
    try {
        return TPhoneFileList(deployment.Folder(), deployment.FilePrefix());
    } catch (const EFileError&) {
        return {};
    }
}

// One run over a deployment whose standard file and list are open: each line read, its phone's
// text made, and the texts encrypted and written together, in the list's order.
class TGeneration {
public:
    // Every argument must outlive the run.
    TGeneration(const TDeployment& deployment, const TRunOptions& options, TReport& report,
                TRunResult& result, const TTemplate& tpl, TMacListReader& list)
        : FDeployment(deployment), FOptions(options), FReport(report), FResult(result),
          FTemplate(tpl), FList(list), FFiles(FilesFound(deployment)),
          FBatch(report, result, options, deployment) {
        if (deployment.Encrypted())
            FCipher.emplace(tpl, deployment.Key().Encryption());
    }

    // Reads the list to its end, or until the run is stopped. Abandoned by a failure, the files
    // written whole before it keep their place, and the log hears what came before it.
    void Run() {
        try {
            while (!FReport.Cancelled() && ReadLine())
                Take();
            if (!FReport.Cancelled())
                WriteWaiting();
        } catch (...) {
            try {
                WriteWaiting();
            } catch (...) {
            }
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
            Doubt(FListWarnings.End(FList), FResult);
            HoldOrPrune();
        }
        FReport.Heard({.Kind = TEvent::Done});
    }

private:
    using TClock = std::chrono::steady_clock;

    // The next line of the list into FLine. A list from a slow pipe is written as it comes: when
    // its next line is not there, the files of the lines read are named once a fifth of a second
    // has passed without one, or at once when the oldest of them has waited most of a second. A
    // list that keeps up keeps its groups.
    bool ReadLine() {
        using std::chrono::milliseconds;
        if (FUnnamed) {
            const auto left = std::chrono::duration_cast<milliseconds>(
                FUnnamedSince + milliseconds(800) - TClock::now());
            if (!FList.LineWithin(std::clamp(left, milliseconds(0), milliseconds(200)))) {
                WriteWaiting();
                FBatch.Publish();
                FUnnamed = false;
            }
        }
        return FList.Next(FLine, FN);
    }

    // The line read: its phone waits to be written, or the log hears of it once the files of the
    // lines before are written.
    void Take() {
        if (FDeployment.ListIsStream() && !FUnnamed) {
            FUnnamed = true;
            FUnnamedSince = TClock::now();
        }
        TParseOutcome outcome = FList.Parse(FLine);
        if (FOptions.Replace && FOptions.Prune && outcome.Kind == TParseOutcome::Record)
            Doubt(FListWarnings.Next(FList, FN, FLine, outcome.Rec.Mac), FResult);
        // A long line is let go once parsed: the outcome holds what the run needs of it.
        if (FLine.capacity() > LongLine)
            std::string().swap(FLine);
        if (outcome.Kind == TParseOutcome::Record && Waits(outcome.Rec))
            return;
        WriteWaiting();
        if (outcome.Kind == TParseOutcome::Comment) {
            ++FResult.Comments;
        } else if (outcome.Kind == TParseOutcome::Error) {
            ++FResult.Rejected;
            FBatch.Rejected(FN, std::move(outcome.Detail));
        } else {
            ++FResult.Existing;
            FBatch.Exists(FN);
        }
        FBatch.Progress(FList.Position(), FList.Size());
    }

    // Whether the phone of `rec` is to be written (JudgeName): its text is then made and waits,
    // and the record is let go. False when its file exists (an earlier line's, or what stands at
    // its name).
    bool Waits(TMacRecord& rec) {
        const std::string name = FDeployment.FileName(rec.Mac);
        TMacCode code = 0;
        const bool coded = EncodeMac(rec.Mac, code);
        const bool twice = coded && !FPhones.Add(code);
        std::string spelt; // the phone's file under another spelling of its MAC
        if (!twice && coded)
            spelt = FFiles.OtherSpelling(code, name);
        const TNameVerdict verdict = twice ? TNameVerdict::Taken
                                           : JudgeName(PhoneNameStatus(name, FOptions.Replace),
                                                       FOptions.Replace, !spelt.empty());
        if (verdict == TNameVerdict::Taken)
            return false;
        TWaitingPhone& waiter = FWaiting.Add();
        waiter.N = FN;
        waiter.Name = name;
        waiter.Replacing = verdict == TNameVerdict::Compare;
        waiter.RenameFrom = std::move(spelt);
        waiter.Position = FList.Position();
        waiter.Size = FList.Size();
        ExpandPhoneText(FTemplate, rec, waiter.Text);
        // Let go before the text is encrypted: a very long value is held once. Moved out to be
        // dropped: a string given an empty one keeps its buffer.
        { const TMacRecord dropped = std::move(rec); }
        if (FWaiting.Full())
            WriteWaiting();
        return true;
    }

    // The waiting phones' texts encrypted together, and their files written in the list's order.
    // A failure drops the phones after the one it befell.
    void WriteWaiting() {
        const std::span<TWaitingPhone> phones = FWaiting.Take();
        if (FCipher && !phones.empty())
            FCipher->StageAndEncrypt(FWaiting.Texts(phones));
        for (TWaitingPhone& phone : phones)
            FBatch.Write(phone);
    }

    // A line the run rejected may be a phone's MAC that a spreadsheet damaged: its file is not an
    // orphan, and is kept; so may a line it warns of, or one a list cut short never gave. A list
    // without a phone is a doubt, not an order to remove every file.
    void HoldOrPrune() {
        if (FResult.Rejected > 0)
            FResult.PruneHeld = TRunResult::TPruneHeld::RejectedLine;
        else if (FResult.Warnings > 0)
            FResult.PruneHeld = TRunResult::TPruneHeld::Warning;
        else if (FPhones.Size() == 0)
            FResult.PruneHeld = TRunResult::TPruneHeld::NoPhone;
        else
            Prune(FDeployment, FPhones.TakeSpellings(), FReport, FResult);
    }

    const TDeployment& FDeployment;
    const TRunOptions& FOptions;
    TReport& FReport;
    TRunResult& FResult;
    const TTemplate& FTemplate;
    TMacListReader& FList;
    // The phones of the list so far: a phone's second line, in any letter case, finds its file
    // existing, on every host; and under Prune, a file whose phone is not among them once the run
    // is done is an orphan.
    TPhoneSet FPhones;
    const TPhoneFileList FFiles;
    TBatch FBatch;
    std::optional<TTemplateCipher> FCipher;
    TWaitingPhones FWaiting;
    TListWarnings FListWarnings;
    std::uint64_t FN = 0;  // the line read last
    bool FUnnamed = false; // lines read whose files are not named yet
    TClock::time_point FUnnamedSince;
    std::string FLine;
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
    // An input that cannot be used ends the run at once, its end after its message.
    auto fail = [&](const std::string& message, const std::string& reason) {
        result.Failure = message;
        result.FailureReason = reason;
        report.Heard({.Kind = TEvent::InputRefused, .Text = message, .Reason = reason});
        report.Heard({.Kind = TEvent::Done});
        return result;
    };

    TTemplate tpl;
    if (const TTemplateLoad load = LoadTemplate(deployment.TemplatePath(), tpl);
        load.Outcome != TTemplateOutcome::Loaded)
        return fail(load.Message, load.Reason);

    TMacListReader list;
    try {
        deployment.OpenList(list);
    } catch (const EInputRefused& e) {
        return fail(e.Message(), e.Reason());
    }

    // What a run of this tool killed in this folder left behind goes first.
    for (TLeftOver& settled :
         RemoveStaleTemporaries(JoinPath(deployment.Folder(), deployment.FilePrefix())))
        report.Heard({.Kind = TEvent::Settled, .LeftOver = std::move(settled)});
    TGeneration run(deployment, options, report, result, tpl, list);
    run.Run();
    run.Finish();
    return result;
}

} // namespace cadrelo
