#include "cli/CliCommon.h"

#include "cli/KeySource.h"
#include "cli/ProgressBar.h"
#include "generator/MacList.h"
#include "generator/Plan.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

#include <ostream>

namespace cadrelo {

namespace {

// The options of generate that choose what a run writes, and where.
struct TPlanOptions {
    std::string MacList = "MACLIST.TXT";
    std::string Template = "Standardcfg.dat";
    bool Plain = false;
    std::string KeyFile;
    std::string Prefix;
    std::string OutputDir;
};

// "9,985": counts of a large deployment read more easily in groups of three digits.
std::string Grouped(std::uint64_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

// "3 new, 12 changed, 9,985 same, 0 unreadable, 2 orphans"
std::string Summary(const TPlanResult& result) {
    return Grouped(result.New) + " new, " + Grouped(result.Changed) + " changed, " +
           Grouped(result.Same) + " same, " + Grouped(result.Unreadable) + " unreadable, " +
           Grouped(result.Orphans) + (result.Orphans == 1 ? " orphan" : " orphans");
}

int RunPlan(const TPlanOptions& options, TCliIO& io) {
    for (char c : options.Prefix)
        if (IsFolderSeparator(c))
            return Fail(io, "--prefix must not hold a folder separator");
    RequireOneStandardInput({&options.MacList, &options.KeyFile});
    if (!options.OutputDir.empty()) {
        if (const std::error_code problem = FileStatus(options.OutputDir).FolderProblem(); problem)
            return Fail(io, "Output folder " + options.OutputDir + ": " + problem.message());
    }

    TRunSettings settings;
    settings.MacListPath = options.MacList;
    settings.TemplatePath = options.Template;
    settings.FilePrefix = options.Prefix;
    settings.Encrypt = !options.Plain;
    settings.OutputFolder = options.OutputDir;
    settings.Replace = true;
    TWipeGuard wipeKey(settings.KeyText);
    if (settings.Encrypt)
        settings.KeyText = ResolveKeyText(options.KeyFile, io.Err, io.In);
    if (options.MacList == StandardStream) {
        if (io.In == nullptr)
            throw Exception("Standard input cannot be read here");
        settings.MacListStream = io.In;
        settings.MacListPath = "standard input";
    }

    // The bar leaves the line before each line of the plan or warning, and for good at the end.
    TProgressBar bar(io, true);
    TWatchedOut out(io, &bar);
    TBarredStream warnings(io.Err, bar);
    const TPlanResult result =
        PlanDeployment(settings, out, &warnings,
                       [&bar](std::uint64_t done, std::uint64_t total) { bar.Show(done, total); });
    bar.Clear();
    if (!result.Failure.empty()) {
        FlushOut(io);
        return Fail(io, result.Failure);
    }
    // A plan cut short has no summary; the failed write is said at the end, with its reason.
    if (!out)
        return ExitFailure;
    out << Summary(result) << '\n';
    const std::uint64_t changes =
        result.New + result.Changed + result.Unreadable + result.Orphans + result.Errors;
    return changes > 0 ? ExitReported : ExitOk;
}

} // namespace

void AddPlanCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    auto options = std::make_shared<TPlanOptions>();
    CLI::App* cmd = app.add_subcommand(
        "plan", "Say, without writing anything, what generate --replace would do with each phone "
                "of the MAC list, and which phones' files the list no longer holds.");
    cmd->add_option("--maclist", options->MacList, "The MAC list, or - for standard input")
        ->capture_default_str();
    cmd->add_option("--template", options->Template, "The standard configuration file")
        ->capture_default_str();
    cmd->add_flag("--plain", options->Plain, "The phones' files are plain text, not encrypted");
    cmd->add_option("--key-file", options->KeyFile,
                    "A file whose first line is the encryption key (its first 8 bytes are used), "
                    "or - for standard input, read up to its first line end");
    cmd->add_option("--prefix", options->Prefix, "Text put before the MAC in each file name");
    cmd->add_option("--output-dir", options->OutputDir,
                    "The folder of the phones' files (default: the standard file's folder)");
    cmd->footer(
        "One line per phone of the list, on standard output: new MAC (no file yet), changed MAC:\n"
        "NAME, NAME (the settings whose lines differ; never their values), same MAC, unreadable\n"
        "MAC (a file that does not decrypt under the key, is not a regular file or cannot be\n"
        "read); each line the run would reject, in the run log's words; orphan FILE for each\n"
        "phone's file whose MAC the list does not hold (generate --replace --prune removes them);\n"
        "then a count of each. A file decrypts under the key only when its length block agrees\n"
        "and its text holds a ph1Realm1Active line. A progress bar goes to standard error when it\n"
        "is a terminal.\n"
        "A line the run takes but perhaps not as the spreadsheet held it gets check's warning\n"
        "and hints on standard error, before that phone's line; warnings leave the status alone.\n"
        "Exit status: 0 nothing would change; 1 something would; 2 a usage error, or a MAC\n"
        "list, standard file, key or folder that cannot be read.");
    cmd->callback([options, &io, &exitCode] { exitCode = RunPlan(*options, io); });
}

} // namespace cadrelo
