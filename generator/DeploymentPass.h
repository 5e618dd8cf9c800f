#pragma once

#include "generator/Deployment.h"
#include "generator/ListHints.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSet.h"
#include "generator/Replace.h"
#include "generator/TemplateCipher.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace cadrelo {

struct TStandardFile;

// One pass over a deployment: its list read once, each line judged, each phone's file made, and
// what stands at each phone's name looked at ahead of use. generate writes what the pass judged;
// plan says it.

// What the run says after "Line parse error on line:N" of a phone's second line, or of a phone
// whose name is taken.
inline const std::string ExistsDetail =
    " >>> New Configuration File exist, Maybe duplicate MAC address in the input file !!!";

// What a command asks of the pass; each answer costs only when asked.
struct TPassNeeds {
    // Under Replace the file at each phone's name is read ahead and judged (JudgeFile) against the
    // file the run would write; else the name is only looked at (PhoneNameStatus).
    bool Replace = false;
    bool ReplaceOtherKeys = false; // JudgeFile's `otherKeys`
    // The phones whose name is free (and those whose name could not be looked at, which the run
    // tries) get their file made, encrypted when the run is (generate); else only the files
    // compared do (plan).
    bool WriteNew = true;
    // The folder's names are read at the start: a folder that cannot be read raises (plan), or
    // else is taken as holding no phone's file (generate).
    bool NamesRequired = false;
    bool Warnings = false;  // each record's TListWarnings (plan, generate --prune)
    bool KeepPlain = false; // a Changed phone's expected text beside its file (plan)
};

// The standard file or the list cannot be used: the run's message, and the system's words naming
// the file (empty when it could be read but not used).
struct TInputFailure {
    std::string Message, Reason;
};

// One line of the list, judged. The verdicts of a batch are the pass's, reused from batch to batch
// (their buffers kept): what a consumer keeps it moves out.
struct TLineVerdict {
    enum TKind {
        Comment,  // a comment line, an empty workbook row
        Rejected, // the run cannot use the line (its fields, its standard file, its settings):
                  // Detail, after "Line parse error on line:N"
        Taken,    // the phone's name is taken (TakenBy): by an earlier line, by what stands there,
                  // or it could not be looked at (CannotLook: under WriteNew, Expected is made)
        New,      // nothing at the name: the file is created (Expected, under WriteNew)
        Same,     // under Replace: the file there holds Expected already
        Changed,  // under Replace: the file there is the run's and gets Expected (Found: its text),
                  // or only takes the list's spelling (Renamed alone)
        NotRuns,  // under Replace: the file there is not the run's to replace (Detail: why)
    };
    enum class TTakenBy { EarlierLine, NameHeld, CannotLook };
    TKind Kind = Comment;
    std::uint64_t Line = 0;
    std::uint64_t Position = 0, Size = 0; // the list's progress after the line
    std::string Detail;
    std::vector<TListWarning> Warnings; // a record's, under Warnings
    TTakenBy TakenBy = TTakenBy::EarlierLine;
    std::string Mac;  // from Taken on: as the line gives it
    std::string File; // from Taken but by an earlier line on: the phone's file
    // Under Replace, the phone's file under another spelling of its MAC, renamed to File first.
    std::string Spelt;
    bool RenamedAlone = false; // Changed: the file holds Expected already, under Spelt
    std::string Expected;      // the file the run writes, where it is made
    std::string Found;         // Same, Changed, NotRuns: the bytes there; Changed: its text
    std::string Plain;         // Changed, under KeepPlain: the expected text, unless long
    TNameVerdict Name = TNameVerdict::Free; // what JudgeName made of the phone's name
    // From Taken on: the standard file its file is made from (TStandardFiles::PhoneStandard).
    const TStandardFile* Standard = nullptr;
    // Where Expected is made: what it holds of that standard file as it stands, when the phone's
    // settings made it (TStandardFiles::MakeText).
    std::vector<TPieceCopy> Copies;
};

// The list read once, a line at a time, on a thread of its own: each line parsed, its phone looked
// up among the list's so far, its text made and its name looked at (or its file read). Batches come
// over THandOver, two in turn: while the caller uses one, the next is read. On the caller's thread
// Next encrypts a batch's texts together (TTemplateCipher) and judges each file compared
// (JudgeFile), so that each text is encrypted and compared on the thread that uses it.
class TDeploymentPass {
public:
    // Loads the standard file and opens the list; reads nothing yet. `deployment` must outlive
    // the pass.
    TDeploymentPass(const TDeployment& deployment, const TPassNeeds& needs);
    ~TDeploymentPass(); // stops the reading thread; every text wiped
    TDeploymentPass(const TDeploymentPass&) = delete;
    TDeploymentPass& operator=(const TDeploymentPass&) = delete;

    // Null when the pass can begin; asked first.
    const TInputFailure* Failure() const;
    // Reads the folder's names (raising a file error when it cannot, under NamesRequired) and
    // starts reading the list.
    void Start();
    // The next lines judged, in order, into `lines`: up to 16 phones whose files are made, 1 MiB of
    // them, or 256 lines; valid until the next call. False at the end. Raises what reading the list
    // raised, after every line before it.
    bool Next(std::span<TLineVerdict>& lines);
    // The lines given last end where a list from a slow pipe stopped coming (200 ms without a
    // line, or the oldest line since it last stopped waited 800 ms): the caller names or says what
    // it has now.
    bool StoppedComing() const;
    // No more lines wanted (the run stopped, or the output failed).
    void Stop();
    // Once Next gave no more: the list's end warnings (a list cut short).
    std::vector<TListWarning> EndWarnings();
    // Once Next gave no more: the list's phones (the reading thread owns them until then).
    TPhoneSet& Phones();
    // The phones' files found in the folder at the start.
    const TPhoneFileList& Files() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};

} // namespace cadrelo
