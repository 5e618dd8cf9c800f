#include "generator/Plan.h"

#include "generator/ListHints.h"
#include "generator/MacList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneText.h"
#include "generator/Staging.h"
#include "platform/FileStatus.h"
#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <ostream>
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

std::vector<TLine> SplitLines(std::string_view text) {
    std::vector<TLine> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(from, end - from);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back({line, lines.size() + 1});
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

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The phones of a MAC list seen so far, as a run tells them apart (the same MAC in any letter
// case is one phone), and the MACs of all the list's phones, for finding the orphans. The list is
// read once, so that standard input serves as a file does: a line is known to repeat a phone as
// soon as it is read.
class TListNames {
public:
    // Notes the phone of a line (PhoneOfMac); false when an earlier line had it already.
    bool Add(TMacCode code) {
        FPhones.push_back(code);
        return FSeen.Insert(code);
    }
    // The names, sorted, once the list is read.
    const std::vector<TMacCode>& Sorted() {
        std::sort(FPhones.begin(), FPhones.end());
        return FPhones;
    }

private:
    // A set of codes in one table, open addressing, at most half full: 16 to 32 bytes a phone.
    class TCodeSet {
    public:
        bool Insert(TMacCode code) {
            if ((FCount + 1) * 2 > FSlots.size())
                Grow();
            for (std::size_t i = Slot(code);; i = (i + 1) & (FSlots.size() - 1)) {
                if (FSlots[i] == code)
                    return false;
                if (FSlots[i] == Empty) {
                    FSlots[i] = code;
                    ++FCount;
                    return true;
                }
            }
        }

    private:
        // A code holds 60 bits: all 64 set is none.
        static constexpr TMacCode Empty = ~TMacCode{0};

        std::size_t Slot(TMacCode code) const {
            return static_cast<std::size_t>((code * 0x9E3779B97F4A7C15ull) >> 32) &
                   (FSlots.size() - 1);
        }
        void Grow() {
            std::vector<TMacCode> old(FSlots.empty() ? 1024 : FSlots.size() * 2, Empty);
            old.swap(FSlots);
            FCount = 0;
            for (TMacCode code : old)
                if (code != Empty)
                    Insert(code);
        }

        std::vector<TMacCode> FSlots;
        std::size_t FCount = 0;
    };

    std::vector<TMacCode> FPhones;
    TCodeSet FSeen;
};

} // namespace

std::vector<std::string> ChangedSettings(std::string_view expected, std::string_view actual) {
    const std::vector<TLine> want = SplitLines(expected);
    const std::vector<TLine> have = SplitLines(actual);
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

    const TRunKey* key = deployment.Encrypted() ? &deployment.Key() : nullptr;
    TListNames names;
    TListWarnings listWarnings;
    std::string line, text, expected, bytes, found;
    TWipeGuard wipeText(text), wipeExpected(expected), wipeBytes(bytes), wipeFound(found);
    // An output that has failed takes no more: the plan stops there.
    std::uint64_t n = 0;
    while (out && list.Next(line, n)) {
        if (progress)
            progress(list.Position(), list.Size());
        TParseOutcome outcome = list.Parse(line);
        if (outcome.Kind == TParseOutcome::Comment)
            continue;
        if (warnings && outcome.Kind == TParseOutcome::Record)
            for (const TListWarning& warning : listWarnings.Next(n, line, outcome.Rec.Mac)) {
                out.flush();
                *warnings << warning.Text << '\n';
                for (const std::string& hint : warning.Hints)
                    *warnings << hint << '\n';
            }
        TMacCode code;
        const bool repeated = outcome.Kind == TParseOutcome::Record &&
                              PhoneOfMac(outcome.Rec.Mac, code) && !names.Add(code);
        if (outcome.Kind == TParseOutcome::Error || repeated) {
            ++result.Errors;
            out << LineParseError(n, outcome.Kind == TParseOutcome::Error ? outcome.Detail
                                                                          : ExistsDetail)
                << '\n';
            continue;
        }
        const std::string& mac = outcome.Rec.Mac;
        const std::string path = deployment.FileName(mac);
        const TFileKind kind = FileStatus(path, TLinks::Keep).Kind;
        if (kind == TFileKind::Missing) {
            ++result.New;
            out << "new " << mac << '\n';
            continue;
        }
        bool readable = ReadPhoneFile(path, kind, bytes).empty();
        if (readable) {
            ExpandPhoneText(tpl, outcome.Rec, text);
            expected = key ? StageAndEncrypt(text, *key) : text;
            if (bytes == expected) {
                ++result.Same;
                out << "same " << mac << '\n';
                continue;
            }
            readable = IsRunPhoneFile(bytes, key, found);
            if (key)
                PadStagedText(text);
        }
        if (!readable) {
            ++result.Unreadable;
            out << "unreadable " << mac << '\n';
            continue;
        }
        ++result.Changed;
        out << "changed " << mac << ':';
        const char* separator = " ";
        for (const std::string& name : ChangedSettings(text, found)) {
            out << separator << name;
            separator = ", ";
        }
        out << '\n';
    }

    if (!out)
        return result;
    const std::vector<TMacCode> orphans =
        OrphanFiles(deployment.Folder(), deployment.FilePrefix(), names.Sorted());
    for (TMacCode code : orphans)
        out << "orphan " << deployment.FileName(DecodeMac(code)) << '\n';
    result.Orphans = orphans.size();
    return result;
}

} // namespace cadrelo
