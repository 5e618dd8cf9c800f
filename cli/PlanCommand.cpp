#include "cli/CliCommon.h"

#include "cli/CliReport.h"
#include "cli/DeploymentCommand.h"
#include "cli/OwnInputs.h"
#include "generator/MacList.h"
#include "generator/Plan.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

#include <ostream>

namespace cadrelo {

namespace {

// "9,985": counts of a large deployment read more easily in groups of three digits.
std::string Grouped(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// "changed MAC: renamed from FILE, NAME, NAME": what renaming and replacing its file would change.
void SayChanged(const TEvent& event, std::ostream& out) {
    out << "changed " << event.Mac << ':';
    const char* separator = " ";
    if (!event.From.empty()) {
        out << separator << "renamed from " << event.From;
        separator = ", ";
    }
    for (const std::string& name : event.Names) {
        out << separator << name;
        separator = ", ";
    }
    out << '\n';
}

// plan's words: a line for each phone and orphan on standard output, and for each line the run
// would report, in the run log's words; an input it cannot read, and each warning with its hints,
// on standard error, what standard output holds written first.
void SayPlan(const TEvent& event, TCliReport& report) {
    std::ostream& out = report.Out();
    switch (event.Kind) {
    case TEvent::InputRefused:
        FlushOut(report.IO());
        Fail(report.IO(), event.Text);
        break;
    case TEvent::Warning:
        out.flush();
        report.Err() << event.Text << '\n';
        for (const std::string& hint : event.Hints)
            report.Err() << hint << '\n';
        break;
    // The detail may hold the whole line: written after the head, not joined to it, and as it is,
    // with the line's own line end (a CR LF kept, as check keeps it, where generate's log shows a
    // LF).
    case TEvent::Rejected:
        out << LineParseError(event.Line, {}) << event.Text << '\n';
        break;
    case TEvent::Exists:
        report.SayRunLog(event);
        break;
    case TEvent::New:
        out << "new " << event.Mac << '\n';
        break;
    case TEvent::Same:
        out << "same " << event.Mac << '\n';
        break;
    case TEvent::Unreadable:
        out << "unreadable " << event.Mac << '\n';
        break;
    case TEvent::Changed:
        SayChanged(event, out);
        break;
    case TEvent::Orphan:
        out << "orphan " << event.File << '\n';
        break;
    default:
        report.SayCommon(event);
    }
}

// "3 new, 12 changed, 9,985 same, 0 unreadable, 2 orphans"
std::string Summary(const TPlanResult& result) {
    return Grouped(result.New) + " new, " + Grouped(result.Changed) + " changed, " +
           Grouped(result.Same) + " same, " + Grouped(result.Unreadable) + " unreadable, " +
           Grouped(result.Orphans) + (result.Orphans == 1 ? " orphan" : " orphans");
}

// plan: what generate --replace would do, on the deployment generate's options choose.
class TPlanCommand : public TDeploymentCommand {
public:
    TPlanCommand()
        : TDeploymentCommand("plan",
                             "Say what generate --replace would do, writing nothing.\n"
                             "Says it for each phone of the MAC list, and names the phones' files "
                             "the list no longer holds.",
                             {}) {}

private:
    void AddOptions(CLI::App& cmd) override;
    int Run(const TDeployment& deployment, TCliIO& io) override;
};

int TPlanCommand::Run(const TDeployment& deployment, TCliIO& io) {
    RequireInputsAreNoPhoneFiles(
        {{"standard file", deployment.TemplatePath()}, {"MAC list", MacList}}, deployment.Folder(),
        deployment.FilePrefix());

    // The bar leaves the line before each line of the plan or warning, and for good at the end;
    // the plan stops at the first line standard output does not take.
    TCliReport report(io, Quiet, false, SayPlan, true);
    const TPlanResult result = PlanDeployment(deployment, report);
    // A plan cut short, or one whose input could not be read, has no summary; a failed write is
    // said at the end, with its reason.
    if (!report.End() || !result.Failure.empty())
        return ExitFailure;
    report.Out() << Summary(result) << '\n';
    const std::uint64_t changes =
        result.New + result.Changed + result.Unreadable + result.Orphans + result.Errors;
    return changes > 0 ? ExitReported : ExitOk;
}

void TPlanCommand::AddOptions(CLI::App& cmd) {
    AddDeploymentOptions(cmd, "The phones' files are plain text, not encrypted",
                         "The folder of the phones' files (default: the standard file's folder)");
    AddQuiet(cmd, "Print no progress bar");
    cmd.footer(
        "One line per phone of the list, on standard output: new MAC (no file yet), changed "
        "MAC: NAME, NAME (the settings whose lines differ; never their values; first \"renamed "
        "from FILE\" for a file named with the MAC in another letter case), same MAC, "
        "unreadable MAC (a file that does not decrypt under the key, is not a regular file or "
        "cannot be read); each line the run would reject, in the run log's words; orphan FILE "
        "for each phone's file whose MAC the list does not hold, or a second file of a "
        "phone in another letter case (generate --replace --prune removes them); then a count "
        "of each. A file decrypts under the key only when its length block agrees and its text "
        "holds a ph1Realm1Active line. With --mac-case (or the settings file's MacCase) each "
        "MAC is said, and its file named, in that case. A progress bar goes to "
        "standard error when it is a terminal (not with --quiet).\n"
        "A line the run takes but perhaps not as the spreadsheet held it gets check's warning "
        "and hints on standard error, before that phone's line; warnings leave the status "
        "alone.\n"
        "\n"
        "Example:\n"
        "  cadrelo-cli plan --maclist phones.xlsx --key-file site.key --output-dir tftp\n"
        "\n"
        "Exit status: 0 nothing would change; 1 something would; 2 a usage error, or a MAC "
        "list, standard file, key or folder that cannot be read.");
}

} // namespace

void AddPlanCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    TDeploymentCommand::Add(std::make_shared<TPlanCommand>(), app, io, exitCode);
}

} // namespace cadrelo
