#include "generator/Plan.h"

#include "cipher/LbDesBulk.h"
#include "generator/HandOver.h"
#include "generator/ListHints.h"
#include "generator/MacList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSet.h"
#include "generator/PhoneText.h"
#include "generator/Replace.h"
#include "generator/Staging.h"
#include "generator/TemplateCipher.h"
#include "platform/FileStatus.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace cadrelo {

namespace {

const std::string ExistsDetail =
    " >>> New Configuration File exist, Maybe duplicate MAC address in the input file !!!";

struct TLine {
    std::string_view Text;
    std::size_t Number;
};

// The lines of `text`, numbered from `first`.
std::vector<TLine> SplitLines(std::string_view text, std::size_t first = 1) {
    std::vector<TLine> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(from, end - from);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back({line, first + lines.size()});
        from = end + 1;
    }
    return lines;
}

std::string SettingName(const TLine& line) {
    const std::size_t equals = line.Text.find('=');
    if (equals == std::string_view::npos)
        return "line " + std::to_string(line.Number);
    std::string_view name = line.Text.substr(0, equals);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return std::string(name);
}

// How many bytes `a` and `b` have in common from where they point, going forward (`step` 1) or
// backward (-1), up to `limit`: compared 64 at a time, as files that differ in a line or two are.
std::size_t CommonLength(const char* a, const char* b, std::size_t limit, int step) {
    constexpr std::size_t Chunk = 64;
    std::size_t same = 0;
    const auto at = [step](const char* p, std::size_t offset, std::size_t length) {
        return step > 0 ? p + offset : p - offset - length + 1;
    };
    while (same + Chunk <= limit && std::memcmp(at(a, same, Chunk), at(b, same, Chunk), Chunk) == 0)
        same += Chunk;
    while (same < limit && *at(a, same, 1) == *at(b, same, 1))
        ++same;
    return same;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A line of the list read and not yet said: its phone's expected file is made with those of the
// lines around it, through the same many-phones-at-a-time cipher the run uses.
struct TPlanLine {
    enum TKind { Error, New, Unreadable, Compared };
    std::uint64_t Position = 0, Size = 0; // the list's progress after the line
    std::vector<std::string> Warnings;    // each warning and its hints, a line each
    TKind Kind = Error;
    std::string Said;  // what is said of the line; the MAC when compared
    std::string Spelt; // when compared, the phone's file under another spelling of its MAC
    std::string Why;   // when compared, why the phone's file could not be read
    std::string Bytes; // the phone's file
    std::string Text;  // the expected text, then the expected file
    std::string Plain; // the expected text, kept when the file is encrypted and the text short
};

class TPlanLines {
public:
    ~TPlanLines() {
        for (TPlanLine& line : FLines) {
            WipeText(line.Bytes);
            WipeText(line.Text);
            WipeText(line.Plain);
        }
    }

    TPlanLine& Add() {
        if (FCount == FLines.size())
            FLines.emplace_back();
        TPlanLine& line = FLines[FCount++];
        line.Warnings.clear();
        line.Kind = TPlanLine::Error;
        line.Spelt.clear();
        return line;
    }

    bool Waiting() const { return FCount > 0; }

    // As many as a run encrypts together, or a megabyte of texts from a large standard file; and
    // never many lines that say more than their phones' files would.
    bool Full() const {
        std::size_t compared = 0, bytes = 0;
        for (std::size_t i = 0; i < FCount; ++i)
            if (FLines[i].Kind == TPlanLine::Compared) {
                ++compared;
                bytes += FLines[i].Text.size();
            }
        return compared >= 16 || bytes >= (1u << 20) || FCount >= 256;
    }

    // Keeps the expected text of each line waiting whose file is compared, before it is
    // encrypted: all but a long one, which is not held twice.
    void KeepPlainTexts() {
        for (std::size_t i = 0; i < FCount; ++i)
            if (TPlanLine& line = FLines[i]; line.Kind != TPlanLine::Compared)
                continue;
            else if (line.Text.size() <= LongLine)
                line.Plain = line.Text;
            else
                WipeText(line.Plain);
    }

    // The texts of the lines waiting whose files are compared.
    std::span<std::string* const> Texts() {
        FTexts.clear();
        for (std::size_t i = 0; i < FCount; ++i)
            if (FLines[i].Kind == TPlanLine::Compared)
                FTexts.push_back(&FLines[i].Text);
        return FTexts;
    }

    // The lines waiting, no longer waiting: valid until the next Add.
    std::span<TPlanLine> Take() { return {FLines.data(), std::exchange(FCount, 0)}; }

    // Whether the output is to be flushed once these lines are said: the list stopped coming.
    bool Flush = false;

private:
    std::vector<TPlanLine> FLines;
    std::size_t FCount = 0;
    std::vector<std::string*> FTexts;
};

} // namespace

std::vector<std::string> ChangedSettings(std::string_view expected, std::string_view actual) {
    if (expected == actual)
        return {};
    // The whole lines that both texts begin and end with are the same, most often all but a few:
    // only the lines between are split and compared.
    const std::size_t shorter = std::min(expected.size(), actual.size());
    const std::size_t common = CommonLength(expected.data(), actual.data(), shorter, 1);
    const std::size_t headEnd =
        common == 0 ? std::string_view::npos : expected.rfind('\n', common - 1);
    const std::size_t head = headEnd == std::string_view::npos ? 0 : headEnd + 1;
    const std::size_t same = CommonLength(expected.data() + expected.size() - 1,
                                          actual.data() + actual.size() - 1, shorter - head, -1);
    // The lines after the first line end that both texts end with.
    const std::size_t tailEnd = expected.find('\n', expected.size() - same);
    const std::size_t tail = tailEnd == std::string_view::npos ? 0 : expected.size() - tailEnd - 1;
    const std::size_t first =
        1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + head, '\n'));
    const std::vector<TLine> want =
        SplitLines(expected.substr(head, expected.size() - head - tail), first);
    const std::vector<TLine> have =
        SplitLines(actual.substr(head, actual.size() - head - tail), first);
    // Each line as often as it stands in the expected text, less as often as it stands in the file:
    // what is left over on either side differs.
    std::unordered_map<std::string_view, long> balance;
    balance.reserve(want.size() + have.size());
    for (const TLine& line : want)
        ++balance[line.Text];
    for (const TLine& line : have)
        --balance[line.Text];
    // Each name once, in the order met, found in a set: a file whose every setting changed costs
    // no more than its lines.
    std::vector<std::string> names;
    std::unordered_set<std::string> named;
    const auto note = [&](const TLine& line) {
        if (IsBlank(line.Text))
            return;
        std::string name = SettingName(line);
        if (named.insert(name).second)
            names.push_back(std::move(name));
    };
    for (const TLine& line : want)
        if (long& left = balance[line.Text]; left > 0) {
            --left;
            note(line);
        }
    for (const TLine& line : have)
        if (long& left = balance[line.Text]; left < 0) {
            ++left;
            note(line);
        }
    return names;
}

namespace {

// One plan over a deployment whose standard file and list are open: the list read, and each
// phone's file with it, on a thread of its own, while the lines read before are said on the
// caller's: the system's work of reading goes on beside the cipher's.
class TPlanRun {
public:
    // Every argument must outlive the plan. Raises a file error when the folder cannot be read.
    TPlanRun(const TDeployment& deployment, std::ostream& out, std::ostream* warnings,
             const TPlanProgress& progress, TPlanResult& result, const TTemplate& tpl,
             TMacListReader& list)
        : FDeployment(deployment), FOut(out), FWarnings(warnings), FProgress(progress),
          FResult(result), FTemplate(tpl), FList(list),
          FKey(deployment.Encrypted() ? &deployment.Key() : nullptr),
          FFiles(deployment.Folder(), deployment.FilePrefix()) {
        if (FKey)
            FCipher.emplace(tpl, FKey->Encryption());
    }

    // Every line said, unless the output fails: an output that has failed takes no more.
    void Run() {
        THandOver<TPlanLines> hand([this](THandOver<TPlanLines>& to) { Read(to); });
        while (TPlanLines* lines = hand.Take()) {
            Say(*lines);
            if (lines->Flush)
                FOut.flush();
            hand.GiveBack();
            if (!FOut) {
                hand.Stop();
                break;
            }
        }
    }

    // The list's end warnings (a list cut short leaves phones unread, whose files would look
    // like orphans), then the orphans.
    void Finish() {
        if (FWarnings)
            for (const TListWarning& warning : FListWarnings.End(FList)) {
                FOut.flush();
                *FWarnings << warning.Text << '\n';
                for (const std::string& hint : warning.Hints)
                    *FWarnings << hint << '\n';
            }
        const std::vector<TMacCode> orphans = OrphanFiles(FFiles, FPhones.TakeSpellings());
        for (TMacCode code : orphans)
            FOut << "orphan " << FDeployment.FileName(DecodeMac(code)) << '\n';
        FResult.Orphans = orphans.size();
    }

private:
    // What the lines waiting say, in order, on the caller's thread: their phones' expected files
    // made together, as the run makes them, then compared with what is there. The expected texts
    // are kept to name what changed; a long one is decrypted again.
    void Say(TPlanLines& lines) {
        if (FCipher) {
            lines.KeepPlainTexts();
            FCipher->StageAndEncrypt(lines.Texts());
        }
        for (TPlanLine& waiting : lines.Take()) {
            if (!FOut)
                return;
            if (FProgress)
                FProgress(waiting.Position, waiting.Size);
            if (!waiting.Warnings.empty()) {
                FOut.flush();
                for (const std::string& warning : waiting.Warnings)
                    *FWarnings << warning << '\n';
            }
            switch (waiting.Kind) {
            case TPlanLine::Error:
                ++FResult.Errors;
                FOut << waiting.Said << '\n';
                break;
            case TPlanLine::New:
                ++FResult.New;
                FOut << "new " << waiting.Said << '\n';
                break;
            case TPlanLine::Unreadable:
                ++FResult.Unreadable;
                FOut << "unreadable " << waiting.Said << '\n';
                break;
            case TPlanLine::Compared:
                SayCompared(waiting);
                break;
            }
        }
    }

    // A phone whose file was read: what --replace would do with it (JudgeFile).
    void SayCompared(TPlanLine& waiting) {
        const std::string& mac = waiting.Said;
        // Replace renames it to the list's spelling first.
        const std::string renamed =
            waiting.Spelt.empty() ? std::string() : "renamed from " + waiting.Spelt;
        // The file's text, once it is known to be the run's, decrypted where it stands.
        std::string& found = waiting.Bytes;
        std::string why;
        const TFileVerdict verdict = JudgeFile(waiting.Why, found, waiting.Text, FKey, false, why);
        if (verdict == TFileVerdict::Same && !renamed.empty()) {
            ++FResult.Changed;
            FOut << "changed " << mac << ": " << renamed << '\n';
            return;
        }
        if (verdict == TFileVerdict::Same) {
            ++FResult.Same;
            FOut << "same " << mac << '\n';
            return;
        }
        if (verdict == TFileVerdict::Leave) {
            ++FResult.Unreadable;
            FOut << "unreadable " << mac << '\n';
            return;
        }
        ++FResult.Changed;
        FOut << "changed " << mac << ':';
        const char* separator = " ";
        if (!renamed.empty()) {
            FOut << separator << renamed;
            separator = ", ";
        }
        for (const std::string& name : ChangedSettings(PlainExpected(waiting), found)) {
            FOut << separator << name;
            separator = ", ";
        }
        FOut << '\n';
    }

    // The padded expected text: kept, or for a long one, the expected file decrypted in place,
    // its length block (no bytes) left out.
    std::string& PlainExpected(TPlanLine& waiting) {
        std::string& plain = FKey && !waiting.Plain.empty() ? waiting.Plain : waiting.Text;
        if (FKey && waiting.Plain.empty()) {
            auto* bytes = reinterpret_cast<std::uint8_t*>(plain.data());
            EncryptDESBlocks(FKey->Decryption(), bytes, bytes, plain.size() / 8);
            plain.resize(plain.size() - 8);
        } else if (FKey) {
            PadStagedText(plain);
        }
        return plain;
    }

    // On the reading thread: the lines gathered, handed on to be said as a batch fills. A list
    // from a slow pipe is said as it comes: the lines read are said, and the output flushed, once
    // a fifth of a second has passed without another. What was read before a failing read is
    // said before the failure is.
    void Read(THandOver<TPlanLines>& hand) {
        TPlanLines* lines = hand.Fill();
        // The lines read so far go to be said, and the next are gathered.
        const auto handOn = [&](bool flush) {
            lines->Flush = flush;
            hand.HandOn();
            lines = hand.Fill();
            return lines != nullptr;
        };
        std::string line;
        std::uint64_t n = 0;
        try {
            while (lines) {
                if (FDeployment.ListIsStream() &&
                    !FList.LineWithin(std::chrono::milliseconds(200)) && !handOn(true))
                    return;
                if (!FList.Next(line, n))
                    break;
                TParseOutcome outcome = FList.Parse(line);
                if (outcome.Kind == TParseOutcome::Comment)
                    continue;
                Gather(lines->Add(), outcome, line, n);
                if (lines->Full() && !handOn(false))
                    return;
            }
        } catch (...) {
            if (lines) {
                lines->Flush = false;
                hand.HandOn();
            }
            throw;
        }
        if (lines) {
            lines->Flush = false;
            hand.HandOn();
        }
    }

    // A line read, `waiting` to be said: its warnings, then its phone's expected text and file.
    // The line is let go once its warnings are made.
    void Gather(TPlanLine& waiting, TParseOutcome& outcome, std::string& line, std::uint64_t n) {
        waiting.Position = FList.Position();
        waiting.Size = FList.Size();
        if (FWarnings && outcome.Kind == TParseOutcome::Record)
            for (const TListWarning& warning :
                 FListWarnings.Next(FList, n, line, outcome.Rec.Mac)) {
                waiting.Warnings.push_back(warning.Text);
                waiting.Warnings.insert(waiting.Warnings.end(), warning.Hints.begin(),
                                        warning.Hints.end());
            }
        if (line.capacity() > LongLine)
            std::string().swap(line);
        TMacCode code = 0;
        const bool repeated = outcome.Kind == TParseOutcome::Record &&
                              EncodeMac(outcome.Rec.Mac, code) && !FPhones.Add(code);
        if (outcome.Kind == TParseOutcome::Error || repeated) {
            waiting.Said = LineParseError(n, outcome.Kind == TParseOutcome::Error ? outcome.Detail
                                                                                  : ExistsDetail);
            return;
        }
        // The text is made, and the record let go, before the file is read: a very long value is
        // held as the text and the file's bytes only, never three times.
        ExpandPhoneText(FTemplate, outcome.Rec, waiting.Text);
        waiting.Said = outcome.Rec.Mac;
        // Moved out to be dropped: a string given an empty one keeps its buffer.
        { const TMacRecord dropped = std::move(outcome.Rec); }
        TFileKind kind;
        const std::string file = FDeployment.FileName(waiting.Said);
        waiting.Spelt = FFiles.OtherSpelling(code, file);
        waiting.Why =
            ReadPhoneFile(waiting.Spelt.empty() ? file : waiting.Spelt, waiting.Bytes, kind);
        switch (JudgeName(kind)) {
        case TNameVerdict::Free:
            waiting.Kind = TPlanLine::New;
            break;
        case TNameVerdict::Compare:
            waiting.Kind = TPlanLine::Compared;
            break;
        default:
            waiting.Kind = TPlanLine::Unreadable;
        }
    }

    const TDeployment& FDeployment;
    std::ostream& FOut;
    std::ostream* FWarnings;
    const TPlanProgress& FProgress;
    TPlanResult& FResult;
    const TTemplate& FTemplate;
    TMacListReader& FList;
    const TRunKey* FKey;
    std::optional<TTemplateCipher> FCipher;
    TPhoneSet FPhones;
    TListWarnings FListWarnings;
    // The phones' files found at the start: a phone's file in another letter case is its file.
    const TPhoneFileList FFiles;
};

} // namespace

TPlanResult PlanDeployment(const TDeployment& deployment, std::ostream& out, std::ostream* warnings,
                           const TPlanProgress& progress) {
    TPlanResult result;
    TTemplate tpl;
    if (const TTemplateLoad load = LoadTemplate(deployment.TemplatePath(), tpl);
        load.Outcome != TTemplateOutcome::Loaded) {
        result.Failure = load.Message;
        return result;
    }
    TMacListReader list;
    try {
        deployment.OpenList(list);
    } catch (const EInputRefused& e) {
        result.Failure = e.Message();
        return result;
    }
    TPlanRun plan(deployment, out, warnings, progress, result, tpl, list);
    plan.Run();
    if (out)
        plan.Finish();
    return result;
}

} // namespace cadrelo
