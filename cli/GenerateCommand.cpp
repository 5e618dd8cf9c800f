/*
 * Runs the generate command: it turns the parsed flags into TRunOptions, has
 * GenerateConfigurations do the work, and turns the TRunResult into messages, a summary line and
 * an exit status. AddOptions binds the flags to RunOptions, which Check tests for pairs that do
 * not go together and Run passes on. During the run, events reach the output through SayGenerate;
 * what is known only at the end, such as a failure or a held prune, Run says itself after the
 * report has ended.
 */
#include "cli/CliCommon.h"

#include "cli/CliReport.h"
#include "cli/DeploymentCommand.h"
#include "cli/OwnInputs.h"
#include "generator/GenerationRun.h"
#include "generator/MacList.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

#include <ostream>

namespace cadrelo {

namespace {

// generate's words: the run log on standard output, LF line ends, and what the commands say alike
// on standard error.
void SayGenerate(const TEvent& event, TCliReport& report) {
    report.SayRunLog(event);
    report.SayCommon(event);
}

// "12 written, 0 existing, 1 rejected, 3 comments"; the files --replace left unchanged, and those
// it left alone as not the run's, after the written ones when there are any, and with --prune the
// orphans removed at the end.
std::string Summary(const TRunResult& result, const TRunOptions& options) {
    // For example, 3 written, 9 unchanged, 1 left, 1 comment and 2 removed under --prune give "3
    // written, 9 unchanged, 1 left alone, 0 existing, 0 rejected, 1 comment, 2 removed". The
    // removed count depends on the option, not on the number, so a prune that found nothing still
    // says "0 removed".
    return std::to_string(result.Written) + " written, " +
           (result.Unchanged > 0 ? std::to_string(result.Unchanged) + " unchanged, " : "") +
           (result.Left > 0 ? std::to_string(result.Left) + " left alone, " : "") +
           std::to_string(result.Existing) + " existing, " + std::to_string(result.Rejected) +
           " rejected, " + std::to_string(result.Comments) +
           (result.Comments == 1 ? " comment" : " comments") +
           (options.Prune ? ", " + std::to_string(result.Removed) + " removed" : "");
}

// generate: the run of the window's Start on the deployment the options choose.
class TGenerateCommand : public TDeploymentCommand {
public:
    // The list of commands shows this text up to its first line end, so the first sentence has to
    // make sense alone.
    TGenerateCommand()
        : TDeploymentCommand("generate",
                             "Write one configuration file per phone of the MAC list.\n"
                             "Each is named after the phone's MAC address, in the standard file's "
                             "folder or --output-dir (the window's Start).",
                             {}) {}

private:
    void AddOptions(CLI::App& cmd) override;
    void Check() const override;
    int Run(const TDeployment& deployment, TCliIO& io) override;

    // The parser writes into these fields through references taken in AddOptions, so the command
    // object must stay alive and in place until parsing is done.
    TRunOptions RunOptions;
};

// Which options need or exclude which is said in their help and checked here: the parser's own
// marks would run into the options' column.
void TGenerateCommand::Check() const {
    // The tests run in this order: with both --prune and --replace-other-keys but no --replace,
    // the message names --prune.
    if (RunOptions.Prune && !RunOptions.Replace)
        throw CLI::ValidationError("--prune needs --replace");
    if (RunOptions.ReplaceOtherKeys && !RunOptions.Replace)
        throw CLI::ValidationError("--replace-other-keys needs --replace");
}

int TGenerateCommand::Run(const TDeployment& deployment, TCliIO& io) {
    // With --replace, a standard file or MAC list that lies in the output folder under a phone's
    // file name could itself be replaced or pruned, so this is tested before anything is written.
    // As Check ties --prune to --replace, the one condition covers both.
    if (RunOptions.Replace)
        RequireInputsAreNoPhoneFiles(
            {{"standard file", deployment.TemplatePath()}, {"MAC list", MacList}},
            deployment.Folder(), deployment.FilePrefix());

    TCliReport report(io, Quiet, Verbose, SayGenerate);
    TRunResult result;
    try {
        result = GenerateConfigurations(deployment, RunOptions, report);
    } catch (...) {
        // The report is ended on this path too, before the same exception goes on to the caller
        // with its type unchanged.
        report.End();
        throw;
    }
    report.End();
    // An input the run could not read: its message stays in the log, in the window's words;
    // standard error names the file and says why, where the system said (else the same words).
    if (!result.Failure.empty())
        return Fail(io, result.FailureReason.empty() ? result.Failure : result.FailureReason);
    using TPruneHeld = TRunResult::TPruneHeld;
    // PruneHeld has one value, so at most one of the three messages below appears, and none when
    // it is No.
    if (result.PruneHeld == TPruneHeld::RejectedLine)
        io.Err << "--prune removed nothing: a rejected line may hold a phone's damaged MAC, whose "
                  "file would look like an orphan (plan lists them)\n";
    // One warning reads "the list gave a warning, which leaves a doubt about its phones (check
    // shows it with its hint):"; three read "the list gave 3 warnings, which leave a doubt about
    // its phones (check shows each with its hint); the first:". The text of the first warning
    // follows on its own line in both cases.
    if (result.PruneHeld == TPruneHeld::Warning)
        io.Err << "--prune removed nothing: the list gave "
               << (result.Warnings == 1
                       ? "a warning, which leaves"
                       : std::to_string(result.Warnings) + " warnings, which leave")
               << " a doubt about its phones (check shows "
               << (result.Warnings == 1 ? "it" : "each") << " with its hint)"
               << (result.Warnings == 1 ? "" : "; the first") << ":\n"
               << result.FirstWarning << '\n';
    if (result.PruneHeld == TPruneHeld::NoPhone)
        io.Err << "--prune removed nothing: the list holds no phone's line, and every phone's file "
                  "would look like an orphan\n";
    // The second argument says whether something needs a look, which the help gives as exit status
    // 1. Unchanged and removed files do not count, so a repeated --replace run that finds 12 files
    // unchanged and nothing else passes false; one rejected line makes it true.
    return report.Finish(Summary(result, RunOptions),
                         result.Rejected + result.Existing + result.Left > 0 ||
                             result.PruneHeld != TPruneHeld::No);
}

void TGenerateCommand::AddOptions(CLI::App& cmd) {
    AddDeploymentOptions(cmd, "Write plain text files instead of encrypted ones",
                         "The folder for the phones' files (default: the standard file's folder)");
    cmd.add_flag(
        "--replace", RunOptions.Replace,
        "Replace a phone's existing file when it is a regular file whose content changes, "
        "renaming the new one over it (a link, folder, pipe or device at the name is still "
        "reported); a file that already holds the run's bytes is left as it is, and so is one "
        "that is not under the key (with --plain: not a plain phone's file) or cannot be read, "
        "named on standard error and counted as left alone");
    cmd.add_flag("--replace-other-keys", RunOptions.ReplaceOtherKeys,
                 "With --replace: also replace the phones' files that are not under the key "
                 "(with --plain: not plain phones' files); a phone that holds the old key can "
                 "no longer read its new file (rekey moves a deployment to a new key)");
    cmd.add_flag("--prune", RunOptions.Prune,
                 "With --replace: remove the regular files named like a phone's file (the "
                 "prefix, 12 hexadecimal digits, .dat) whose MAC the list does not hold, each "
                 "said on standard error; none when the run rejects a line, the list gives a "
                 "warning of check, or it holds no phone's line (exit status 1). A file whose "
                 "MAC the list holds in any letter case is never removed");
    AddQuiet(cmd, "Print neither the progress bar nor the summary (not with --verbose)");
    AddVerbose(cmd, "List each file written, replaced or left unchanged on standard error (not "
                    "with --quiet)");
    // FillText refills these paragraphs to the help's width but keeps a line that starts with two
    // blanks, so the example commands need theirs to stay on lines of their own.
    cmd.footer(
        "The run log goes to standard output; the summary (files written, files found existing, "
        "lines rejected, comments) to standard error. - as --maclist or --key-file is standard "
        "input (one of them at most). Existing files are replaced only with --replace. A MAC "
        "given twice, in any letter case, is one phone: its second line finds its file "
        "existing. With --mac-case (or the settings file's MacCase) each file is named with "
        "its MAC in that case, whatever the list writes. A phone's file named with its MAC in "
        "another letter case is its file: existing, or with --replace renamed to the list's "
        "spelling, in that case (said on standard error), then replaced.\n"
        "\n"
        "Examples:\n"
        "  cadrelo-cli generate --maclist phones.xlsx --key-file site.key\n"
        "  cadrelo-cli generate --replace --prune --key-file site.key --output-dir tftp\n"
        "\n"
        "Exit status: 0 every line was a comment or wrote its file; 1 the run rejected lines, "
        "found files existing, left files alone, or --prune removed nothing for a doubt; 2 a "
        "usage error, a MAC list, standard file or key that cannot be read, or a run that was "
        "abandoned (its message on standard error).");
}

} // namespace

void AddGenerateCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    TDeploymentCommand::Add(std::make_shared<TGenerateCommand>(), app, io, exitCode);
}

} // namespace cadrelo
