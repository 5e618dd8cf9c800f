#include "generator/Plan.h"

#include "cipher/LbDesBulk.h"
#include "generator/DeploymentPass.h"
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
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace cadrelo {

namespace {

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

// Each warning, with its hints, moved into its event.
void Warn(std::vector<TListWarning>& warnings, TReport& report) {
    for (TListWarning& warning : warnings)
        report.Heard({.Kind = TEvent::Warning,
                      .Text = std::move(warning.Text),
                      .Hints = std::move(warning.Hints)});
}

// One plan over a deployment: the pass reads the list, and each phone's file with it, on a thread
// of its own, while the lines read before are told on the caller's: the system's work of reading
// goes on beside the cipher's.
class TPlanRun {
public:
    // Every argument must outlive the plan.
    TPlanRun(const TDeployment& deployment, TReport& report, TPlanResult& result,
             TDeploymentPass& pass)
        : FDeployment(deployment), FReport(report), FResult(result), FPass(pass),
          FKey(deployment.Encrypted() ? &deployment.Key() : nullptr) {}

    // Every line told, unless the report cancels the plan: false then. A list from a slow pipe
    // is told as it comes.
    bool Run() {
        std::span<TLineVerdict> lines;
        while (FPass.Next(lines)) {
            for (TLineVerdict& line : lines) {
                if (FReport.Cancelled())
                    return Stop();
                Tell(line);
            }
            if (FPass.StoppedComing())
                FReport.Waiting();
            if (FReport.Cancelled())
                return Stop();
        }
        return true;
    }

    // The list's end warnings (a list cut short leaves phones unread, whose files would look
    // like orphans), then the orphans.
    void Finish() {
        std::vector<TListWarning> warnings = FPass.EndWarnings();
        Warn(warnings, FReport);
        const std::vector<TMacCode> orphans =
            OrphanFiles(FPass.Files(), FPass.Phones().TakeSpellings());
        for (TMacCode code : orphans)
            FReport.Heard({.Kind = TEvent::Orphan, .File = FDeployment.FileName(DecodeMac(code))});
        FResult.Orphans = orphans.size();
    }

private:
    bool Stop() {
        FPass.Stop();
        return false;
    }

    // What a line judged tells, its progress and its warnings first.
    void Tell(TLineVerdict& line) {
        if (line.Kind == TLineVerdict::Comment)
            return;
        FReport.Progress(line.Position, line.Size);
        Warn(line.Warnings, FReport);
        switch (line.Kind) {
        case TLineVerdict::Rejected:
            ++FResult.Errors;
            // The detail may hold the whole line: moved, never copied.
            FReport.Heard(
                {.Kind = TEvent::Rejected, .Line = line.Line, .Text = std::move(line.Detail)});
            break;
        case TLineVerdict::Taken:
            if (line.TakenBy == TLineVerdict::TTakenBy::EarlierLine) {
                ++FResult.Errors;
                FReport.Heard({.Kind = TEvent::Exists, .Line = line.Line, .Mac = line.Mac});
                break;
            }
            [[fallthrough]];
        case TLineVerdict::NotRuns:
            ++FResult.Unreadable;
            TellPhone(TEvent::Unreadable, line);
            break;
        case TLineVerdict::New:
            ++FResult.New;
            TellPhone(TEvent::New, line);
            break;
        case TLineVerdict::Same:
            ++FResult.Same;
            TellPhone(TEvent::Same, line);
            break;
        case TLineVerdict::Changed:
            ++FResult.Changed;
            TellChanged(line);
            break;
        case TLineVerdict::Comment:
            break;
        }
    }

    void TellPhone(TEvent::TKind kind, const TLineVerdict& line) {
        FReport.Heard({.Kind = kind, .Line = line.Line, .Mac = line.Mac});
    }

    // A phone whose file --replace would change: renamed to the list's spelling first, and its
    // settings whose lines differ.
    void TellChanged(TLineVerdict& line) {
        TEvent event{
            .Kind = TEvent::Changed, .Line = line.Line, .From = line.Spelt, .Mac = line.Mac};
        if (!line.RenamedAlone)
            event.Names = ChangedSettings(PlainExpected(line), line.Found);
        FReport.Heard(event);
    }

    // The padded expected text: kept, or for a long one, the expected file decrypted in place,
    // its length block (no bytes) left out.
    std::string& PlainExpected(TLineVerdict& line) {
        std::string& plain = FKey && !line.Plain.empty() ? line.Plain : line.Expected;
        if (FKey && line.Plain.empty()) {
            auto* bytes = reinterpret_cast<std::uint8_t*>(plain.data());
            EncryptDESBlocks(FKey->Decryption(), bytes, bytes, plain.size() / 8);
            plain.resize(plain.size() - 8);
        } else if (FKey) {
            PadStagedText(plain);
        }
        return plain;
    }

    const TDeployment& FDeployment;
    TReport& FReport;
    TPlanResult& FResult;
    TDeploymentPass& FPass;
    const TRunKey* FKey;
};

} // namespace

TPlanResult PlanDeployment(const TDeployment& deployment, TReport& report) {
    TPlanResult result;
    TPassNeeds needs;
    needs.Replace = true;
    needs.WriteNew = false;
    needs.NamesRequired = true;
    needs.Warnings = true;
    needs.KeepPlain = true;
    TDeploymentPass pass(deployment, needs);
    if (const TInputFailure* failure = pass.Failure()) {
        result.Failure = failure->Message;
        report.Heard(
            {.Kind = TEvent::InputRefused, .Text = failure->Message, .Reason = failure->Reason});
        return result;
    }
    pass.Start();
    TPlanRun plan(deployment, report, result, pass);
    if (plan.Run())
        plan.Finish();
    return result;
}

} // namespace cadrelo
