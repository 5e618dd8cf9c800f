#include "generator/Check.h"

#include "generator/HeadedList.h"
#include "generator/ListHints.h"
#include "generator/MacList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSet.h"
#include "generator/StandardFile.h"
#include "generator/StandardFiles.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace cadrelo {

namespace {

// What a run would say of the standard file: false, InputRefused told, when it cannot be read.
bool CheckTemplate(const std::string& path, TReport& report, TCheckResult& result) {
    TTemplateCheck check = InspectTemplate(path);
    if (check.Load.Outcome == TTemplateOutcome::Unreadable) {
        report.Heard({.Kind = TEvent::InputRefused,
                      .Text = std::move(check.Load.Message),
                      .Reason = std::move(check.Load.Reason)});
        return false;
    }
    TEvent event{.Kind = TEvent::StandardFile, .File = path, .Count = check.KeyLines};
    if (check.Load.Outcome != TTemplateOutcome::Loaded) {
        event.Text = std::move(check.Load.Message);
        ++result.Errors;
    }
    report.Heard(event);
    return true;
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

void Warn(std::vector<TListWarning> warnings, TReport& report, TCheckResult& result) {
    for (TListWarning& warning : warnings) {
        ++result.Warnings;
        report.Heard({.Kind = TEvent::Warning,
                      .Text = std::move(warning.Text),
                      .Hints = std::move(warning.Hints)});
    }
}

// The check of a list that is open: each line as the run would read it.
class TCheck {
public:
    // `standards`: the standard files the list's lines name, or null when none was given.
    TCheck(TMacListReader& list, TStandardFiles* standards, TReport& report, TCheckResult& result)
        : FList(list), FStandards(standards), FReport(report), FResult(result) {}

    void Run() {
        while (!FReport.Cancelled() && FList.Next(FLine, FN)) {
            TParseOutcome outcome = FList.Parse(FLine);
            if (outcome.Kind == TParseOutcome::Comment)
                Comment();
            else if (outcome.Kind == TParseOutcome::Record)
                Record(outcome.Rec);
            else
                Rejected(outcome);
        }
        if (FReport.Cancelled()) {
            FResult.Stopped = true;
            return;
        }
        Warn(FListWarnings.End(FList), FReport, FResult);
    }

private:
    // The header row counts as a comment.
    void Comment() {
        ++FResult.Comments;
        if (FN == FList.HeaderLine() && FList.Header() != nullptr)
            FReport.Heard({.Kind = TEvent::Header, .Line = FN, .Text = HeaderColumns()});
    }

    // How the header row reads its columns: "MAC, Password 1, Language (a setting)".
    std::string HeaderColumns() const {
        std::string said;
        for (const THeadedColumn& column : FList.Header()->Columns) {
            if (column.Field == THeadedField::Unused)
                continue;
            said += (said.empty() ? "" : ", ") + column.Title +
                    (column.Field == THeadedField::Setting ? " (a setting)" : "");
        }
        return said;
    }

    void Record(const TMacRecord& rec) {
        ++FResult.Records;
        TMacCode mac = 0;
        std::size_t phone = 0;
        // A line refused for its standard file takes no phone, as in the run.
        if (StandardUsable(rec) && EncodeMac(rec.Mac, mac) && !FPhones.Add(mac, FN, phone)) {
            ++FResult.Errors;
            FReport.Heard({.Kind = TEvent::Exists,
                           .Line = FN,
                           .FirstLine = FPhones.FirstLine(phone),
                           .Mac = rec.Mac});
        }
        // Taken, but perhaps not as the spreadsheet held it.
        Warn(FListWarnings.Next(FList, FN, FLine, rec.Mac), FReport, FResult);
    }

    // Whether the run can use the standard file the record names (TStandardFiles::Named): if not,
    // the line is refused in the run's words, naming the file. Each file is looked at once.
    bool StandardUsable(const TMacRecord& rec) {
        if (!FStandards || rec.StandardFile.empty())
            return true;
        std::string detail;
        if (FStandards->Named(rec.StandardFile, detail))
            return true;
        ++FResult.Errors;
        FReport.Heard({.Kind = TEvent::Rejected, .Line = FN, .Text = std::move(detail)});
        return false;
    }

    void Rejected(TParseOutcome& outcome) {
        ++FResult.Errors;
        TEvent event{.Kind = TEvent::Rejected, .Line = FN};
        // What a spreadsheet did to the line, after the run's own words for it.
        if (!FList.CellRefused())
            event.Hints = FList.Header() != nullptr ? HeadedListHints(FLine, outcome.Kind)
                                                    : SpreadsheetHints(FLine, outcome.Kind);
        else if (!FList.RowHint().empty())
            event.Hints = {FList.RowHint()};
        // The run's words tell nothing of the line then: it is shown.
        if (outcome.Detail == " >>> ")
            event.Shown = WithoutLineEnd(FLine);
        // The detail may hold the whole line: moved, never copied.
        event.Text = std::move(outcome.Detail);
        FReport.Heard(event);
    }

    TMacListReader& FList;
    TStandardFiles* FStandards;
    TReport& FReport;
    TCheckResult& FResult;
    // A MAC's first line, letter case ignored: a second one finds the phone's file existing, as
    // generate does on every host.
    TPhoneSet FPhones{true};
    TListWarnings FListWarnings;
    std::string FLine;
    std::uint64_t FN = 0;
};

} // namespace

TCheckResult CheckList(const TDeployment& deployment, const std::string* standardFile,
                       TReport& report) {
    TCheckResult result;
    if (standardFile && !CheckTemplate(*standardFile, report, result)) {
        result.Failed = true;
        return result;
    }
    TMacListReader list;
    try {
        deployment.OpenList(list);
    } catch (const EInputRefused& e) {
        report.Heard({.Kind = TEvent::InputRefused,
                      .Text = e.Message(),
                      .Reason = e.Reason(),
                      .Utf16 = dynamic_cast<const EListIsUtf16*>(&e) != nullptr});
        result.Failed = true;
        return result;
    }
    // The names of the phones' files are left to generate and plan: check knows no folder of them.
    std::optional<TStandardFiles> standards;
    if (standardFile) {
        standards.emplace(*standardFile, nullptr);
        standards->KeepOut(deployment.ListIsStream() ? std::string() : deployment.MacListPath());
    }
    TCheck(list, standards ? &*standards : nullptr, report, result).Run();
    return result;
}

} // namespace cadrelo
