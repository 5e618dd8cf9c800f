#include "generator/GenerationRun.h"
#include "generator/FileGroups.h"

#include "generator/KeyText.h"
#include "generator/MacList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneText.h"
#include "generator/TemplateCipher.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Folder.h"
#include "platform/NewFile.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <memory>
#include <span>
#include <unordered_set>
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

const std::string ExistsDetail =
    " >>> New Configuration File exist, Maybe duplicate MAC address in the input file !!!";

// What a run looks at, once, at a phone's name: under Replace the name itself, a link unfollowed.
TFileStatus PhoneNameStatus(const std::string& name, bool replace) {
    return FileStatus(name, replace ? TLinks::Keep : TLinks::Follow);
}

// Whether the phone's file may be written at a name so found, and whether it replaces the regular
// file there. Looked at, never opened: a pipe at the name would hold the run for ever. Under
// Replace, any link at the name is existing, a dangling one too.
bool MayWrite(const TFileStatus& status, bool replace, bool& replacing) {
    replacing = replace && status.Kind == TFileKind::Regular;
    return replacing || (replace ? !status.Exists() : !status.NameIsTaken());
}

// Whether a phone's file that could not be made failed because its name was taken since it was
// looked at. Under Replace anything at the name but the regular file being replaced counts, a
// dangling link too; the regular file itself still there means the system refused the
// replacement (a sticky folder, say), which is no duplicate.
bool TakenSince(const std::string& name, bool replacing, bool replace) {
    const TFileStatus status = PhoneNameStatus(name, replace);
    if (!replace)
        return status.NameIsTaken();
    return status.Exists() && !(replacing && status.Kind == TFileKind::Regular);
}

// Why Replace leaves a phone's file that is not this run's.
const std::string NotUnderKey = "not under this key; rekey moves a deployment to a new key";
const std::string NotPlain = "not a plain phone's file; decrypt makes an encrypted one plain";

// A phone whose text is made, waiting to be encrypted with others and written.
struct TWaitingPhone {
    std::uint64_t N = 0; // its line
    std::string Name;    // its file
    bool Replacing = false;
    std::uint64_t Position = 0, Size = 0; // the list's progress after its line
    std::string Text;
};

// The phones' files of a run that wait to be flushed together, and what the log is to hear
// meanwhile, in order. A file takes its name only after the flush; each message and progress
// report reaches the log after the files of the lines before it have taken their names, so the log
// reads as if every file had been written when its line was read. One group of files is flushed in
// the background while the next is written, so that the run waits for the disk only at its end.
class TBatch {
public:
    // `decryption`, a schedule for decrypting under the run's key, must outlive the batch.
    TBatch(RunLog& log, TRunResult& result, const TRunSettings& settings,
           const TDESContext& decryption)
        : FLog(log), FResult(result), FReplace(settings.Replace),
          FReplaceOtherKeys(settings.ReplaceOtherKeys), FEncrypt(settings.Encrypt),
          FDecryption(decryption),
          FGroups([this](auto& files, auto& events) { Settle(files, events); }) {}

    // A phone's file made from its text, written to wait for its flush. A file it would replace is
    // left as it is when it already holds the run's bytes (its time stamp too), and when it cannot
    // be read or is not this run's phone's file: under another key, say, whose phone could not
    // read the new one.
    void Write(const TWaitingPhone& phone) {
        if (phone.Replacing) {
            std::string why = ReadPhoneFile(phone.Name, TFileKind::Regular, FOld);
            if (why.empty() && FOld == phone.Text) {
                FGroups.Event({TEvent::Unchanged, phone.Name});
                Progress(phone.Position, phone.Size);
                return;
            }
            if (why.empty() && !FReplaceOtherKeys &&
                !IsRunPhoneFile(FOld, FEncrypt, FDecryption, FOldText))
                why = FEncrypt ? NotUnderKey : NotPlain;
            if (!why.empty()) {
                FGroups.Event({TEvent::Left, phone.Name, 0, 0, std::move(why)});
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
            if (TakenSince(phone.Name, phone.Replacing, FReplace)) {
                ++FResult.Existing;
                Message(LineParseError(phone.N, ExistsDetail) + "\r\n");
            } else {
                ++FResult.Rejected;
                FGroups.Note({TEvent::Refused, phone.Name, phone.N, 0, e.Reason()});
            }
        }
        if (file) {
            file->WriteBuffer(phone.Text.data(), static_cast<std::int64_t>(phone.Text.size()));
            // Starts the group's flush when it is full.
            FGroups.Add(std::move(file),
                        {TEvent::File, phone.Name, phone.N, 0, {}, phone.Replacing},
                        phone.Text.size());
        }
        Progress(phone.Position, phone.Size);
    }

    // Messages and progress wait with the files.
    void Message(std::string text) { FGroups.Event({TEvent::Message, std::move(text)}); }

    void Progress(std::uint64_t done, std::uint64_t total) {
        FGroups.Event({TEvent::ProgressMade, {}, done, total});
    }

    // Every waiting file flushed and named, and the log told all, in order.
    void Publish() { FGroups.Publish(); }

private:
    struct TEvent {
        enum TKind { Message, ProgressMade, Refused, File, Unchanged, Left } Kind;
        std::string Text;    // the message, or the file's name
        std::uint64_t N = 0; // the line, or the progress made
        std::uint64_t Total = 0;
        std::string Reason = {};
        bool Replacing = false; // the file is renamed over an older one
    };

    // Names a flushed group's files and tells the log, in order.
    void Settle(std::vector<std::unique_ptr<TNewFile>>& files, std::vector<TEvent>& events) {
        std::size_t next = 0;
        for (TEvent& event : events) {
            switch (event.Kind) {
            case TEvent::Message:
                FLog.AppendText(event.Text);
                break;
            case TEvent::ProgressMade:
                FLog.Progress(event.N, event.Total);
                break;
            case TEvent::Refused:
                ReportCannotCreate(event.N, event.Text, event.Reason);
                break;
            case TEvent::Unchanged:
                ++FResult.Unchanged;
                FLog.FileUnchanged(event.Text);
                break;
            case TEvent::Left:
                ++FResult.Left;
                FLog.FileLeft(event.Text, event.Reason);
                break;
            case TEvent::File:
                try {
                    files[next++]->Publish();
                    ++FResult.Written;
                    FResult.Replaced += event.Replacing ? 1 : 0;
                    FLog.FileWritten(event.Text, event.Replacing);
                } catch (const ECreateError& e) {
                    // The name was taken since the line was read (by another program): reported
                    // as the existence test would have.
                    if (TakenSince(event.Text, event.Replacing, FReplace)) {
                        ++FResult.Existing;
                        FLog.AppendText(LineParseError(event.N, ExistsDetail) + "\r\n");
                    } else {
                        ++FResult.Rejected;
                        ReportCannotCreate(event.N, event.Text, e.Reason());
                    }
                }
                break;
            }
        }
    }

    void ReportCannotCreate(std::uint64_t n, const std::string& name, const std::string& reason) {
        FLog.AppendText(
            LineParseError(n, " >>> Cannot create configuration file " + name + " !!!") + "\r\n");
        FLog.CreateFailed(name, reason);
    }

    RunLog& FLog;
    TRunResult& FResult;
    bool FReplace, FReplaceOtherKeys, FEncrypt;
    const TDESContext& FDecryption;
    std::string FOld, FOldText; // a replaced file's bytes and text, wiped
    TWipeGuard FWipeOld{FOld}, FWipeOldText{FOldText};
    TFileGroups<TEvent> FGroups;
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

// Removes the regular files of the output folder named like a phone's file of the run whose phone
// is not among `phones`, in the order of their names.
void Prune(const TRunSettings& settings, std::vector<TMacCode> phones, RunLog& log,
           TRunResult& result) {
    for (TMacCode code :
         OrphanFiles(OutputFolder(settings), settings.FilePrefix, std::move(phones))) {
        const std::string name = OutputFileName(settings, DecodeMac(code));
        if (RemoveRegularFile(name)) {
            ++result.Removed;
            log.FileRemoved(name);
        }
    }
}

} // namespace

std::size_t GroupFiles(std::size_t index, std::size_t openFileLimit) {
    // Each flush costs about the same whatever it carries; a group of 4096 phones' files (some 16
    // MB) already makes its cost small beside the writing.
    constexpr std::size_t First = 16;
    constexpr std::size_t Largest = 4096;
    std::size_t bound = Largest;
    // A waiting file holds a handle, and a second one while it replaces another; four groups
    // may be alive at once (being written, flushed, named and let go): they take no more than
    // half of the handles.
    if (openFileLimit > 0)
        bound = std::clamp<std::size_t>(openFileLimit / 16, 1, Largest);
    const std::size_t doubled = index < 16 ? First << index : Largest;
    return std::min(doubled, bound);
}

std::string OutputFolder(const TRunSettings& settings) {
    return settings.OutputFolder.empty() ? FolderOf(settings.TemplatePath) : settings.OutputFolder;
}

std::string OutputFileName(const TRunSettings& settings, const std::string& mac) {
    return JoinPath(OutputFolder(settings), settings.FilePrefix + mac + ".dat");
}

TTemplateCheck InspectTemplate(const std::string& path) {
    TTemplate tpl;
    TTemplateCheck check;
    check.Load = LoadTemplate(path, tpl);
    check.KeyLines = tpl.Pieces.empty() ? 0 : tpl.Pieces.size() - 1;
    return check;
}

TRunResult GenerateConfigurations(const TRunSettings& settings, RunLog& log) {
    TRunResult result;
    // An input that cannot be used ends the run at once, the end marker after its message.
    auto fail = [&](const std::string& message, const std::string& reason) {
        log.AppendText(message + "\r\n");
        log.AddLine("# Done ! ");
        result.Failure = message;
        result.FailureReason = reason;
        return result;
    };

    TTemplate tpl;
    if (const TTemplateLoad load = LoadTemplate(settings.TemplatePath, tpl);
        load.Outcome != TTemplateOutcome::Loaded)
        return fail(load.Message, load.Reason);

    TTextReader list;
    try {
        if (settings.MacListStream)
            OpenMacList(list, *settings.MacListStream, settings.MacListPath);
        else
            OpenMacList(list, settings.MacListPath);
    } catch (const EInputRefused& e) {
        return fail(e.Message(), e.Reason());
    }

    // The key and its round keys are wiped when the run ends, however it ends.
    TKey64 key = KeyFromText(settings.KeyText);
    TDESContext context, decryption;
    TWipeGuard wipeKey(key);
    TWipeGuard wipeContext(context), wipeDecryption(decryption);
    InitEncryptDES(key, context, true);
    InitEncryptDES(key, decryption, false);
    // What a run of this tool killed in this folder left behind goes first.
    for (const TLeftOver& settled :
         RemoveStaleTemporaries(JoinPath(OutputFolder(settings), settings.FilePrefix)))
        log.LeftOverSettled(settled);
    // The phones of the list so far (PhoneOfMac): a phone's second line, in any letter case, finds
    // its file existing, on every host; and under Prune, a file whose phone is not among them
    // once the run is done is an orphan.
    std::unordered_set<TMacCode> phones;

    TBatch batch(log, result, settings, decryption);
    TTemplateCipher cipher(tpl, context);
    TWaitingPhones waiting;

    // The waiting phones' texts encrypted together, and their files written in the list's order.
    // A failure drops the phones after the one it befell.
    auto writeWaiting = [&] {
        const std::span<TWaitingPhone> phones = waiting.Take();
        if (settings.Encrypt && !phones.empty())
            cipher.StageAndEncrypt(waiting.Texts(phones));
        for (TWaitingPhone& phone : phones)
            batch.Write(phone);
    };

    std::uint64_t n = 0;
    std::string line;
    try {
        while (!log.Cancelled() && list.ReadLine(line)) {
            ++n;
            TParseOutcome outcome = ParseMacLine(line);
            if (outcome.Kind == TParseOutcome::Record) {
                const std::string name = OutputFileName(settings, outcome.Rec.Mac);
                TMacCode code = 0;
                const bool twice = PhoneOfMac(outcome.Rec.Mac, code) && !phones.insert(code).second;
                bool replacing = false;
                if (!twice && MayWrite(PhoneNameStatus(name, settings.Replace), settings.Replace,
                                       replacing)) {
                    TWaitingPhone& waiter = waiting.Add();
                    waiter.N = n;
                    waiter.Name = name;
                    waiter.Replacing = replacing;
                    waiter.Position = list.Position();
                    waiter.Size = list.Size();
                    ExpandPhoneText(tpl, outcome.Rec, waiter.Text);
                    if (waiting.Full())
                        writeWaiting();
                    continue;
                }
            }
            // Whatever else the log hears comes after the files of the lines before.
            writeWaiting();
            if (outcome.Kind == TParseOutcome::Comment) {
                ++result.Comments;
            } else if (outcome.Kind == TParseOutcome::Error) {
                ++result.Rejected;
                batch.Message(RejectedLine(n, outcome.Detail));
            } else {
                ++result.Existing;
                batch.Message(LineParseError(n, ExistsDetail) + "\r\n");
            }
            batch.Progress(list.Position(), list.Size());
        }
        writeWaiting();
    } catch (...) {
        // Abandoned: the files written whole before the failure keep their place, and the log
        // hears what came before it.
        try {
            writeWaiting();
        } catch (...) {
        }
        try {
            batch.Publish();
        } catch (...) {
        }
        throw;
    }
    batch.Publish();
    if (log.Cancelled())
        return result;
    // A line the run rejected may be a phone's MAC that a spreadsheet damaged: its file is not an
    // orphan, and is kept. A list without a phone is a doubt, not an order to remove every file.
    if (settings.Replace && settings.Prune) {
        if (result.Rejected > 0)
            result.PruneHeld = TRunResult::TPruneHeld::RejectedLine;
        else if (phones.empty())
            result.PruneHeld = TRunResult::TPruneHeld::NoPhone;
        else
            Prune(settings, std::vector<TMacCode>(phones.begin(), phones.end()), log, result);
    }
    log.AddLine("# Done ! ");
    return result;
}

} // namespace cadrelo
