#include "cli/CliCommon.h"

#include "cli/KeySource.h"
#include "cli/ProgressBar.h"
#include "generator/Export.h"
#include "generator/PhoneText.h"
#include "platform/FileStatus.h"
#include "platform/Secrets.h"

#include <ostream>

namespace cadrelo {

namespace {

struct TExportOptions {
    std::string Template = "Standardcfg.dat";
    std::string OutputDir;
    std::string KeyFile;
    bool Plain = false;
    bool Quiet = false;
};

// Each file left out on the error stream, and a progress bar on a terminal, cleared before each
// line of either stream.
class TStreamExportLog : public ExportLog {
public:
    TStreamExportLog(TCliIO& io, bool quiet) : FIO(io), FBar(io, !quiet) {}
    void LeftOut(const std::string& file, const std::string& why) override {
        FBar.Clear();
        FIO.Err << "cadrelo-cli: " << file << ": " << why << "; left out\n";
    }
    void Progress(std::uint64_t done, std::uint64_t total) override { FBar.Show(done, total); }

    TProgressBar& Bar() { return FBar; }

private:
    TCliIO& FIO;
    TProgressBar FBar;
};

int RunExport(const TExportOptions& options, TCliIO& io) {
    if (!options.OutputDir.empty()) {
        if (const std::error_code problem = FileStatus(options.OutputDir).FolderProblem(); problem)
            return Fail(io, "Output folder " + options.OutputDir + ": " + problem.message());
    }
    // The phones' texts are read against it: what the run did not put in is not theirs.
    TTemplate tpl;
    if (const TTemplateLoad load = LoadTemplate(options.Template, tpl);
        load.Outcome != TTemplateOutcome::Loaded)
        return Fail(io, load.Reason.empty() ? load.Message : load.Reason);
    std::string key;
    TWipeGuard wipeKey(key);
    if (!options.Plain)
        key = ResolveKeyText(options.KeyFile, io.Err, io.In);
    TStreamExportLog log(io, options.Quiet);
    TWatchedOut out(io, &log.Bar());
    const TExportResult result = ExportList(options.OutputDir, tpl, !options.Plain, key, out, log);
    log.Bar().Clear();
    // An export cut short has no summary; the failed write is said at the end, with its reason.
    if (!FlushOut(io))
        return ExitFailure;
    if (!options.Quiet)
        io.Err << result.Exported << (result.Exported == 1 ? " line" : " lines") << ", "
               << result.LeftOut << (result.LeftOut == 1 ? " file" : " files") << " left out\n"
               << std::flush;
    return result.LeftOut > 0 ? ExitReported : ExitOk;
}

} // namespace

void AddExportCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    auto options = std::make_shared<TExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export", "Write to standard output the MAC list rebuilt from the phones' files of a "
                  "folder: generate on it with the same standard file gives the same files.");
    cmd->add_option("--template", options->Template,
                    "The standard configuration file the phones' files were made from")
        ->capture_default_str();
    cmd->add_option("--output-dir", options->OutputDir,
                    "The folder of the phones' files (default: the current folder)");
    CLI::Option* keyFile = cmd->add_option(
        "--key-file", options->KeyFile,
        "A file whose first line is the key of the files (its first 8 bytes are used), or - "
        "for standard input, read up to its first line end");
    cmd->add_flag("--plain", options->Plain,
                  "The phones' files are plain text, not encrypted (not with --key-file)")
        ->excludes(keyFile);
    cmd->add_flag("--quiet", options->Quiet, "Print neither the progress bar nor the count");
    cmd->footer(
        "One line per phone's file (a name ending in 12 hexadecimal digits and .dat; the MAC is\n"
        "taken from it), sorted by file name, with the values of the account block the run put\n"
        "after each ph1Realm1Active line of the standard file: five fields, or nine with line 2.\n"
        "What the standard file holds itself (a line 2 of its own, say) is never taken for the\n"
        "phone's. Each line is checked by making the file again from it: a file that does not\n"
        "decrypt under the key (its length block agrees and its text holds a ph1Realm1Active\n"
        "line), does not match the standard file, has no account block, holds values the list\n"
        "cannot (a comma in a value, a value starting with a blank, an empty last value) or would\n"
        "not come back byte for byte is named on standard error with the reason and left out.\n"
        "A progress bar goes to standard error when it is a terminal (not with --quiet).\n"
        "Exit status: 0 every file is in the list; 1 files were left out; 2 a usage error, a\n"
        "standard file, key or folder that cannot be read, or standard output that cannot be\n"
        "written.");
    cmd->callback([options, &io, &exitCode] { exitCode = RunExport(*options, io); });
}

} // namespace cadrelo
