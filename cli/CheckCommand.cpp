#include "cli/CliCommon.h"

#include "cli/CliReport.h"
#include "cli/DeploymentCommand.h"
#include "generator/Check.h"
#include "generator/ListHints.h"
#include "generator/MacList.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cadrelo {

namespace {

// The lines of `hints`, each with its LF.
void SayHints(const std::vector<std::string>& hints, std::ostream& out) {
    for (const std::string& hint : hints)
        out << hint << '\n';
}

// check's words: what the run would say of each line and of the standard file on standard output,
// an input it cannot read on standard error.
void SayCheck(const TEvent& event, TCliReport& report) {
    std::ostream& out = report.Out();
    switch (event.Kind) {
    case TEvent::InputRefused:
        FlushOut(report.IO());
        Fail(report.IO(), event.Text);
        if (!event.Reason.empty())
            Fail(report.IO(), event.Reason);
        if (event.Utf16)
            report.Err() << Utf16ListHint << '\n' << std::flush;
        break;
    case TEvent::StandardFile:
        if (!event.Text.empty())
            out << event.Text << '\n';
        else
            out << "Standard configuration file " << event.File << " holds " << event.Count
                << (event.Count == 1 ? " ph1Realm1Active line" : " ph1Realm1Active lines") << '\n';
        break;
    case TEvent::Header:
        out << "Header row on line:" << event.Line << " >>> columns " << event.Text << '\n';
        break;
    case TEvent::Exists:
        out << "Duplicate MAC address " << event.Mac << " on line:" << event.Line
            << ", first on line:" << event.FirstLine << '\n';
        break;
    case TEvent::Warning:
        out << event.Text << '\n';
        SayHints(event.Hints, out);
        break;
    case TEvent::Rejected:
        // A detail that keeps the line's LF shows an empty line after it, as in the log.
        // The detail may hold the whole line: written after the head, not joined to it.
        out << LineParseError(event.Line, {}) << event.Text << '\n';
        SayHints(event.Hints, out);
        if (event.Text == " >>> ")
            out << "The line reads >>> " << event.Shown << '\n';
        break;
    default:
        report.SayCommon(event);
    }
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
              "then counts records, comments and errors. A list whose first line that is "
              "neither empty nor a comment starts with the title MAC (in a workbook, its first "
              "such row's cell A) has a header row: it is read by its column titles (MAC, "
              "Display name 1, User name 1, Register name 1, Password 1, the same four with 2, "
              "Standard file, and any other title a per-phone setting's key), its lines as CSV "
              "in UTF-8 (quotes, empty fields and a workbook cell's comma are no damage "
              "there); a title it cannot use refuses the list, naming it. A line a spreadsheet "
              "program damaged "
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
    // No bar: check stops at the first line standard output does not take.
    TCliReport report(io, true, false, SayCheck, true);
    const TCheckResult result =
        CheckList(deployment, TemplateToCheck ? &*TemplateToCheck : nullptr, report);
    // A check cut short has no count; the failed write is said at the end, with its reason.
    if (result.Failed || result.Stopped)
        return ExitFailure;
    std::ostream& out = report.Out();
    out << result.Records << (result.Records == 1 ? " record, " : " records, ") << result.Comments
        << (result.Comments == 1 ? " comment, " : " comments, ") << result.Errors
        << (result.Errors == 1 ? " error" : " errors");
    if (result.Warnings > 0)
        out << ", " << result.Warnings << (result.Warnings == 1 ? " warning" : " warnings");
    out << '\n';
    FlushOut(io);
    // Warnings leave the status alone: the run takes those lines.
    return result.Errors > 0 ? ExitReported : ExitOk;
}

void TCheckCommand::AddOptions(CLI::App& cmd) {
    AddMacList(cmd);
    cmd.add_option("--template", TemplateToCheck,
                   "Also say whether this standard configuration file holds ph1Realm1Active, "
                   "and refuse each line of a list with a header row whose Standard file (in "
                   "this file's folder) the run cannot use, in the run's words; a name of the "
                   "phones' files is left to generate and plan")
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
