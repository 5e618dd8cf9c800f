#include "generator/DeploymentPass.h"

#include "generator/HandOver.h"
#include "generator/MacList.h"
#include "generator/PhoneText.h"
#include "generator/StandardFile.h"
#include "generator/StandardFiles.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Secrets.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace cadrelo {

namespace {

// The lines of the list judged and not yet used, in its order. Their places and texts are kept
// from one turn to the next; their texts are wiped at the end.
struct TVerdicts {
    ~TVerdicts() {
        for (TLineVerdict& line : Lines) {
            WipeText(line.Expected);
            WipeText(line.Found);
            WipeText(line.Plain);
        }
    }

    TLineVerdict& Add() {
        if (Count == Lines.size())
            Lines.emplace_back();
        TLineVerdict& line = Lines[Count++];
        line.Warnings.clear();
        line.Spelt.clear();
        line.RenamedAlone = false;
        line.Name = TNameVerdict::Free;
        line.Copies.clear();
        return line;
    }

    // A file of `bytes` made, to be encrypted with the others.
    void Made(std::size_t bytes) {
        ++Texts;
        Bytes += bytes;
    }

    // Sixteen phones' account blocks about fill one turn of the widest bulk cipher; the texts of a
    // large standard file wait fewer at a time; and never many lines that say more than their
    // phones' files would.
    bool Full() const { return Texts >= 16 || Bytes >= (std::size_t{1} << 20) || Count >= 256; }

    void Reset() {
        Count = Texts = Bytes = 0;
        StoppedComing = false;
    }

    std::vector<TLineVerdict> Lines;
    std::size_t Count = 0;
    std::size_t Texts = 0, Bytes = 0; // the files made, to be encrypted
    bool StoppedComing = false;       // the list from a slow pipe stopped coming after these
};

using TClock = std::chrono::steady_clock;

// Lets go of `text` when it is longer than LongLine, wiped first when it holds secrets: a string
// given an empty one keeps its buffer, so it is swapped with a new one. The one way the pass lets
// go of a long line, text or file.
void LetGoIfLong(std::string& text, bool wipe = false) {
    if (text.capacity() <= LongLine)
        return;
    if (wipe)
        WipeText(text);
    std::string().swap(text);
}

} // namespace

struct TDeploymentPass::TState {
    TState(const TDeployment& deployment, const TPassNeeds& needs)
        : Deployment(deployment), Needs(needs),
          Key(deployment.Encrypted() ? &deployment.Key() : nullptr),
          Standards(deployment.TemplatePath(), Key) {}

    void Read(THandOver<TVerdicts>& hand);
    bool Coming(TClock::time_point since);
    void Judge(TLineVerdict& line, std::string& text, std::uint64_t n);
    void JudgeRecord(TLineVerdict& line, TMacRecord& rec);
    bool PhoneStandard(TLineVerdict& line, const TMacRecord& rec);
    void MakeText(TLineVerdict& line, TMacRecord& rec);
    bool Encrypts(const TLineVerdict& line) const;
    void Settle(TVerdicts& lines);
    void JudgeCompared(TLineVerdict& line);

    const TDeployment& Deployment;
    const TPassNeeds Needs;
    const TRunKey* Key; // none for plain files
    std::optional<TInputFailure> Failed;
    // The run's standard files: its own, and those a list with a header row names.
    TStandardFiles Standards;
    TMacListReader List;
    TListWarnings ListWarnings;
    // The phones of the list so far: a phone's second line, in any letter case, finds its file
    // existing, on every host.
    TPhoneSet Phones;
    // The phones' files found at the start: a phone's file in another letter case is its file.
    TPhoneFileList Files;
    std::vector<std::string*> Texts;
    std::vector<const TStandardFile*> From;             // the standard file of each of Texts
    std::vector<const std::vector<TPieceCopy>*> Copies; // and what each holds of it
    TVerdicts* Taken = nullptr;                         // the batch the caller holds
    std::unique_ptr<THandOver<TVerdicts>> Hand;         // last: stopped first
};

// On the reading thread: the lines judged, handed on as a batch fills. A list from a slow pipe is
// used as it comes: when its next line is not there, the lines read go on once a fifth of a second
// has passed without one, or at once when the oldest of them has waited most of a second. What was
// read before a failing read goes on before the failure does.
void TDeploymentPass::TState::Read(THandOver<TVerdicts>& hand) {
    const auto fill = [&] {
        TVerdicts* lines = hand.Fill();
        if (lines)
            lines->Reset();
        return lines;
    };
    TVerdicts* lines = fill();
    const auto handOn = [&](bool stopped) {
        lines->StoppedComing = stopped;
        hand.HandOn();
        lines = fill();
        return lines != nullptr;
    };
    std::string text;
    std::uint64_t n = 0;
    bool waiting = false; // lines read since the list last stopped coming
    TClock::time_point since;
    try {
        while (lines) {
            if (waiting && !Coming(since)) {
                waiting = false;
                if (!handOn(true))
                    return;
            }
            if (!List.Next(text, n))
                break;
            if (Deployment.ListIsStream() && !waiting) {
                waiting = true;
                since = TClock::now();
            }
            TLineVerdict& line = lines->Add();
            try {
                Judge(line, text, n);
            } catch (...) {
                --lines->Count; // half judged: never used
                throw;
            }
            if (Encrypts(line))
                lines->Made(line.Expected.size());
            if (lines->Full() && !handOn(false))
                return;
        }
    } catch (...) {
        if (lines)
            hand.HandOn();
        throw;
    }
    if (lines)
        hand.HandOn();
}

// Whether the list's next line comes in time, waited for up to a fifth of a second, and no longer
// than until the oldest line waiting has waited 800 ms.
bool TDeploymentPass::TState::Coming(TClock::time_point since) {
    using std::chrono::milliseconds;
    const auto left =
        std::chrono::duration_cast<milliseconds>(since + milliseconds(800) - TClock::now());
    return List.LineWithin(std::clamp(left, milliseconds(0), milliseconds(200)));
}

// A line read, judged into `line`. The line is let go once parsed and warned of, when long: the
// outcome holds what the pass needs of it.
void TDeploymentPass::TState::Judge(TLineVerdict& line, std::string& text, std::uint64_t n) {
    line.Line = n;
    TParseOutcome outcome = List.Parse(text);
    line.Position = List.Position();
    line.Size = List.Size();
    if (Needs.Warnings && outcome.Kind == TParseOutcome::Record)
        line.Warnings = ListWarnings.Next(List, n, text, outcome.Rec.Mac);
    LetGoIfLong(text);
    switch (outcome.Kind) {
    case TParseOutcome::Comment:
        line.Kind = TLineVerdict::Comment;
        break;
    case TParseOutcome::Error:
        line.Kind = TLineVerdict::Rejected;
        line.Detail = std::move(outcome.Detail);
        break;
    case TParseOutcome::Record:
        JudgeRecord(line, outcome.Rec);
        break;
    }
}

// A record's phone: taken by an earlier line, or its name looked at (JudgeName) and, under
// Replace, its file read, the file it would get made first.
void TDeploymentPass::TState::JudgeRecord(TLineVerdict& line, TMacRecord& rec) {
    TMacCode code = 0;
    const bool coded = EncodeMac(rec.Mac, code);
    line.Mac = rec.Mac;
    if (!PhoneStandard(line, rec))
        return;
    if (coded && !Phones.Add(code)) {
        line.Kind = TLineVerdict::Taken;
        line.TakenBy = TLineVerdict::TTakenBy::EarlierLine;
        return;
    }
    line.File = Deployment.FileName(line.Mac);
    if (coded)
        line.Spelt = Files.OtherSpelling(code, line.File);
    if (Needs.Replace) {
        // The text is made, and the record let go, before the file is read: a very long value is
        // held as the text and the file's bytes only, never three times.
        MakeText(line, rec);
        TFileKind kind;
        line.Detail = ReadPhoneFile(line.Spelt.empty() ? line.File : line.Spelt, line.Found, kind);
        line.Name = JudgeName(kind, !line.Spelt.empty());
    } else {
        line.Name = JudgeName(PhoneNameStatus(line.File, false), false, !line.Spelt.empty());
        if (line.Name != TNameVerdict::Taken)
            MakeText(line, rec);
    }
    switch (line.Name) {
    case TNameVerdict::Free:
        line.Kind = TLineVerdict::New;
        break;
    case TNameVerdict::Compare: // judged once its file is made (JudgeCompared)
        line.Kind = TLineVerdict::Changed;
        break;
    case TNameVerdict::Taken:
        line.Kind = TLineVerdict::Taken;
        line.TakenBy = TLineVerdict::TTakenBy::NameHeld;
        break;
    case TNameVerdict::CannotLook:
        line.Kind = TLineVerdict::Taken;
        line.TakenBy = TLineVerdict::TTakenBy::CannotLook;
        break;
    }
}

// The standard file the phone's file is made from (TStandardFiles::PhoneStandard): false, the
// line refused, when it cannot be used. A phone of a list without a header gets the run's own.
bool TDeploymentPass::TState::PhoneStandard(TLineVerdict& line, const TMacRecord& rec) {
    line.Standard = Standards.PhoneStandard(rec, line.Detail);
    if (!line.Standard)
        line.Kind = TLineVerdict::Rejected;
    return line.Standard != nullptr;
}

// The phone's text, and the record let go before the text is encrypted: a very long value is held
// once. Moved out to be dropped: a string given an empty one keeps its buffer.
void TDeploymentPass::TState::MakeText(TLineVerdict& line, TMacRecord& rec) {
    TStandardFiles::MakeText(*line.Standard, rec, line.Expected, line.Copies);
    { const TMacRecord dropped = std::move(rec); }
}

// Whether the line's file is made (encrypted, when the run is): one compared, or one the run
// writes (a free name, or one it could not look at and tries).
bool TDeploymentPass::TState::Encrypts(const TLineVerdict& line) const {
    if (line.Name == TNameVerdict::Compare)
        return true;
    return Needs.WriteNew &&
           (line.Kind == TLineVerdict::New || line.Name == TNameVerdict::CannotLook);
}

// On the caller's thread: the batch's files made together, as the run writes them, then each file
// compared judged. Under KeepPlain the expected text of each file compared is kept, before it is
// encrypted: all but a long one, which is not held twice.
void TDeploymentPass::TState::Settle(TVerdicts& lines) {
    Texts.clear();
    From.clear();
    Copies.clear();
    for (std::size_t i = 0; i < lines.Count; ++i) {
        TLineVerdict& line = lines.Lines[i];
        if (!Encrypts(line))
            continue;
        if (Key && Needs.KeepPlain && line.Name == TNameVerdict::Compare) {
            if (line.Expected.size() <= LongLine)
                line.Plain = line.Expected;
            else
                WipeText(line.Plain);
        }
        Texts.push_back(&line.Expected);
        From.push_back(line.Standard);
        Copies.push_back(&line.Copies);
    }
    if (Key)
        Standards.Encrypt(Texts, From, Copies);
    for (std::size_t i = 0; i < lines.Count; ++i)
        if (lines.Lines[i].Name == TNameVerdict::Compare)
            JudgeCompared(lines.Lines[i]);
}

// A phone's file read, judged against the file the run makes (JudgeFile): the verdict's kind.
// The old file is not held beside the next phone's: a long one is let go, unless what changed in
// it is to be said.
void TDeploymentPass::TState::JudgeCompared(TLineVerdict& line) {
    const std::string readWhy = std::exchange(line.Detail, {});
    switch (
        JudgeFile(readWhy, line.Found, line.Expected, Key, Needs.ReplaceOtherKeys, line.Detail)) {
    case TFileVerdict::Same:
        line.RenamedAlone = !line.Spelt.empty();
        line.Kind = line.RenamedAlone ? TLineVerdict::Changed : TLineVerdict::Same;
        break;
    case TFileVerdict::Replace:
        line.Kind = TLineVerdict::Changed;
        break;
    case TFileVerdict::Leave:
        line.Kind = TLineVerdict::NotRuns;
        break;
    }
    if (!Needs.KeepPlain || line.Kind != TLineVerdict::Changed)
        LetGoIfLong(line.Found, true);
}

TDeploymentPass::TDeploymentPass(const TDeployment& deployment, const TPassNeeds& needs)
    : F(std::make_unique<TState>(deployment, needs)) {
    F->Standards.KeepOut(deployment.ListIsStream() ? std::string() : deployment.MacListPath(),
                         deployment.Folder(), deployment.FilePrefix());
    if (const TTemplateLoad load = F->Standards.LoadOwn();
        load.Outcome != TTemplateOutcome::Loaded) {
        F->Failed = TInputFailure{load.Message, load.Reason};
        return;
    }
    try {
        deployment.OpenList(F->List);
    } catch (const EInputRefused& e) {
        F->Failed = TInputFailure{e.Message(), e.Reason()};
        return;
    }
}

TDeploymentPass::~TDeploymentPass() = default;

const TInputFailure* TDeploymentPass::Failure() const {
    return F->Failed ? &*F->Failed : nullptr;
}

// A folder whose names cannot be read (one the run may enter but not list) has none known, unless
// they are needed: each file that cannot be made there says why.
void TDeploymentPass::Start() {
    const TDeployment& deployment = F->Deployment;
    try {
        F->Files = TPhoneFileList(deployment.Folder(), deployment.FilePrefix());
    } catch (const EFileError&) {
        if (F->Needs.NamesRequired)
            throw;
    }
    F->Hand = std::make_unique<THandOver<TVerdicts>>(
        [state = F.get()](THandOver<TVerdicts>& hand) { state->Read(hand); });
}

bool TDeploymentPass::Next(std::span<TLineVerdict>& lines) {
    if (F->Taken) {
        F->Taken = nullptr;
        F->Hand->GiveBack();
    }
    TVerdicts* taken = F->Hand->Take();
    if (!taken)
        return false;
    F->Taken = taken;
    F->Settle(*taken);
    lines = {taken->Lines.data(), taken->Count};
    return true;
}

bool TDeploymentPass::StoppedComing() const {
    return F->Taken && F->Taken->StoppedComing;
}

void TDeploymentPass::Stop() {
    if (F->Hand)
        F->Hand->Stop();
}

std::vector<TListWarning> TDeploymentPass::EndWarnings() {
    return F->ListWarnings.End(F->List);
}

TPhoneSet& TDeploymentPass::Phones() {
    return F->Phones;
}

const TPhoneFileList& TDeploymentPass::Files() const {
    return F->Files;
}

} // namespace cadrelo
