#include "cli/CliCommon.h"

#include "cli/DeploymentCommand.h"
#include "generator/ListHints.h"
#include "generator/MacList.h"
#include "generator/PhoneNames.h"
#include "generator/PhoneSet.h"
#include "generator/StandardFile.h"
#include "platform/TextFile.h"

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace cadrelo {

namespace {

// What a run would say of the standard file: the run's message when it cannot use it.
bool CheckTemplate(const std::string& path, TCliIO& io, std::ostream& out, std::uint64_t& errors) {
    const TTemplateCheck check = InspectTemplate(path);
    if (check.Load.Outcome == TTemplateOutcome::Unreadable) {
        Fail(io, check.Load.Message);
        if (!check.Load.Reason.empty())
            Fail(io, check.Load.Reason);
        return false;
    }
    if (check.Load.Outcome != TTemplateOutcome::Loaded) {
        out << check.Load.Message << '\n';
        ++errors;
    } else {
        out << "Standard configuration file " << path << " holds " << check.KeyLines
            << (check.KeyLines == 1 ? " ph1Realm1Active line" : " ph1Realm1Active lines") << '\n';
    }
    return true;
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// check: the MAC list as the run would read it, and a standard file when one is named; no folder,
// no key.
class TCheckCommand : public TDeploymentCommand {
public:
    TCheckCommand()
        : TDeploymentCommand(
              "check",
              "Check the MAC list, writing no file.\n"
              "Prints each line the run would reject, in the run log's words, and each MAC "
              "address that occurs twice (letter case ignored), "
              "then counts records, comments and errors. A line a spreadsheet program damaged "
              "(a MAC in exponent form, with separators or without its leading zeros, fields "
              "separated by semicolons or tabs, UTF-16 text, a value in quotes because it "
              "holds a comma, a comment line in quotes, a line ending in empty fields) gets a "
              "hint on what to do there; a line refused with no detail is shown. A line the "
              "run takes but perhaps not as the spreadsheet held it (a value in quotes holding "
              "a comma, which the run splits, or a blank or a quote, which it keeps; a value "
              "that is not UTF-8; a MAC of digits only that ends in six or more zeros or "
              "stands on an earlier line too, as a spreadsheet makes of a MAC with an E; a "
              "workbook's cell whose blanks the run drops), and a Ctrl-Z byte with text after "
              "it, get a warning with its hint, counted after the errors; each holds generate "
              "--prune back. A workbook's row refused for a cell (a MAC typed as a number, a "
              "date, a fraction, a comma, a control character) names the cell and says what "
              "to do.",
              {.StandardFile = false, .Phones = false}) {}

private:
    void AddOptions(CLI::App& cmd) override;
    int Run(const TDeployment& deployment, TCliIO& io) override;

    // Not the deployment's: a standard file looked at on its own, when one is named.
    std::optional<std::string> TemplateToCheck;
};

int TCheckCommand::Run(const TDeployment& deployment, TCliIO& io) {
    std::uint64_t n = 0, records = 0, comments = 0, errors = 0, warnings = 0;
    TWatchedOut out(io);
    if (TemplateToCheck && !CheckTemplate(*TemplateToCheck, io, out, errors))
        return ExitFailure;

    TMacListReader list;
    try {
        deployment.OpenList(list);
    } catch (const EInputRefused& e) {
        FlushOut(io);
        Fail(io, e.Message());
        if (!e.Reason().empty())
            Fail(io, e.Reason());
        if (dynamic_cast<const EListIsUtf16*>(&e) != nullptr)
            io.Err << Utf16ListHint << '\n' << std::flush;
        return ExitFailure;
    }

    // A MAC's first line, letter case ignored: a second one finds the phone's file existing, as
    // generate does on every host.
    TPhoneSet phones(true);
    TListWarnings listWarnings;
    std::string line;
    // An output that has failed takes no more: the check stops there.
    while (out && list.Next(line, n)) {
        TParseOutcome outcome = list.Parse(line);
        switch (outcome.Kind) {
        case TParseOutcome::Comment:
            ++comments;
            break;
        case TParseOutcome::Record: {
            ++records;
            TMacCode mac = 0;
            std::size_t phone = 0;
            if (EncodeMac(outcome.Rec.Mac, mac) && !phones.Add(mac, n, phone)) {
                ++errors;
                out << "Duplicate MAC address " << outcome.Rec.Mac << " on line:" << n
                    << ", first on line:" << phones.FirstLine(phone) << '\n';
            }
            // Taken, but perhaps not as the spreadsheet held it.
            for (const TListWarning& warning : listWarnings.Next(list, n, line, outcome.Rec.Mac)) {
                ++warnings;
                out << warning.Text << '\n';
                for (const std::string& hint : warning.Hints)
                    out << hint << '\n';
            }
            break;
        }
        case TParseOutcome::Error: {
            ++errors;
            // A detail that keeps the line's LF shows an empty line after it, as in the log.
            // The detail may hold the whole line: written after the head, not joined to it.
            out << LineParseError(n, {}) << outcome.Detail << '\n';
            // What a spreadsheet did to the line, after the run's own words for it.
            if (!list.CellRefused())
                for (const std::string& hint : SpreadsheetHints(line, outcome.Kind))
                    out << hint << '\n';
            else if (!list.RowHint().empty())
                out << list.RowHint() << '\n';
            // The log's message tells nothing of the line then: show it.
            if (outcome.Detail == " >>> ")
                out << "The line reads >>> " << WithoutLineEnd(line) << '\n';
            break;
        }
        }
    }
    // A check cut short has no count; the failed write is said at the end, with its reason.
    if (!out)
        return ExitFailure;
    for (const TListWarning& warning : listWarnings.End(list)) {
        ++warnings;
        out << warning.Text << '\n';
        for (const std::string& hint : warning.Hints)
            out << hint << '\n';
    }
    out << records << (records == 1 ? " record, " : " records, ") << comments
        << (comments == 1 ? " comment, " : " comments, ") << errors
        << (errors == 1 ? " error" : " errors");
    if (warnings > 0)
        out << ", " << warnings << (warnings == 1 ? " warning" : " warnings");
    out << '\n';
    FlushOut(io);
    // Warnings leave the status alone: the run takes those lines.
    return errors > 0 ? ExitReported : ExitOk;
}

void TCheckCommand::AddOptions(CLI::App& cmd) {
    AddMacList(cmd);
    cmd.add_option("--template", TemplateToCheck,
                   "Also say whether this standard configuration file holds ph1Realm1Active")
        ->type_name("FILE");
    cmd.footer(
        "Example:\n"
        "  cadrelo-cli check --maclist phones.xlsx --template Standardcfg.dat\n"
        "\n"
        "Exit status: 0 no errors (warnings alone leave it 0), 1 errors found, 2 usage error, "
        "unreadable input, or standard output that cannot be written.");
}

} // namespace

void AddCheckCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    TDeploymentCommand::Add(std::make_shared<TCheckCommand>(), app, io, exitCode);
}

} // namespace cadrelo
