#include "cli/CliCommon.h"

#include "cli/CliReport.h"
#include "cli/DeploymentCommand.h"
#include "cli/KeySource.h"
#include "cli/OwnInputs.h"
#include "generator/KeySetting.h"
#include "generator/Rekey.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Secrets.h"

#include <cstdint>
#include <ostream>

namespace cadrelo {

namespace {

// rekey's words: each file on the error stream, what was done under --verbose, what was left
// alone, and what a killed run left, always (as the commands say them alike).
void SayRekey(const TEvent& event, TCliReport& report) {
    report.SayCommon(event);
}

// "12 rekeyed, 3 already on the new key, 1 left alone"
std::string Summary(const TRekeyResult& result) {
    return std::to_string(result.Rekeyed) + " rekeyed, " + std::to_string(result.Already) +
           " already on the new key, " + std::to_string(result.LeftAlone) + " left alone";
}

// rekey: the phones' files of a folder, or those named, from the old key to the new one (the
// deployment's), which must be given: every file moves to it, never to the setting's or the
// shipped key by default. The folder is the current one by default.
class TRekeyCommand : public TDeploymentCommand {
public:
    TRekeyCommand()
        : TDeploymentCommand("rekey",
                             "Re-encrypt phones' files from the old key to the new one.\n"
                             "Each file is replaced whole and only once on disk; a rekey that was "
                             "interrupted can simply be run again.",
                             {.List = false,
                              .StandardFile = false,
                              .Key = TNeeds::TKey::Given,
                              .DefaultFolder = TDefaultFolder::Current}) {}

private:
    void AddOptions(CLI::App& cmd) override;
    std::vector<const std::string*> OwnStandardInputs() const override { return {&OldKeyFile}; }
    void BeforeKey(const std::string& folder, TCliIO& io) override;
    int Run(const TDeployment& deployment, TCliIO& io) override;

    std::string OldKeyFile;
    std::vector<std::string> Files;
    // Read before the new key; a key made of it once the new one is there.
    std::string OldKeyText;
    TWipeGuard WipeOldKey{OldKeyText};
};

void TRekeyCommand::BeforeKey(const std::string& /*folder*/, TCliIO& io) {
    // A file rekeyed is written over: never a key it is read with.
    for (const std::string& file : Files)
        RequireOutIsNoInput(file,
                            {{"the old key file", OldKeyFile},
                             {"the new key file", KeyFile},
                             {"the settings file", SettingsFilePath()}},
                            "FILE");
    OldKeyText = ResolveKeyText(OldKeyFile, io.Err, io.In);
}

int TRekeyCommand::Run(const TDeployment& deployment, TCliIO& io) {
    const TRunKey oldKey(OldKeyText);
    if (oldKey.SameKey(deployment.Key()))
        throw CLI::ValidationError("The new key is the old key (their first 8 characters "
                                   "count): give the key the files are to move to");

    TCliReport report(io, Quiet, Verbose, SayRekey);
    TRekeyResult result;
    try {
        if (!Files.empty()) {
            result = RekeyFiles(Files, oldKey, deployment.Key(), report);
        } else {
            result = RekeyFolder(deployment, oldKey, report);
        }
    } catch (const Exception& e) {
        report.Bar().Clear();
        // The files named before the failure are whole on the new key, and stay so.
        Fail(io, e.Describe());
        if (const std::uint64_t rekeyed = report.Count(TEvent::Rekeyed); rekeyed > 0)
            Fail(io, "rekey abandoned: the " + std::to_string(rekeyed) +
                         " files rekeyed before stay on the new key; run it again to finish");
        return ExitFailure;
    }
    report.Bar().Clear();
    if (Files.empty() && result.Rekeyed + result.Already + result.LeftAlone == 0) {
        Fail(io, NoPhoneFile(OutputDir, Prefix));
        return ExitReported;
    }
    return report.Finish(Summary(result), result.LeftAlone > 0);
}

void TRekeyCommand::AddOptions(CLI::App& cmd) {
    cmd.add_option("--old-key-file", OldKeyFile,
                   "A file whose first line is the key the files have now, or - for standard "
                   "input")
        ->type_name("KEYFILE")
        ->required();
    AddKeyFile(cmd, "A file whose first line is the new key, or - for standard input (default: "
                    "CADRELO_KEY; never the default key setting)");
    CLI::Option* dir = AddOutputDir(
        cmd, "The folder whose phones' files (names of the prefix, 12 hexadecimal digits and .dat) "
             "are re-encrypted (default: the current folder)");
    CLI::Option* prefix = AddPrefix(
        cmd, "The text before the MAC in the phones' file names, as generate was given it");
    cmd.add_option("FILES", Files,
                   "The files to re-encrypt, instead of a folder's (not with --output-dir or "
                   "--prefix)")
        ->excludes(dir)
        ->excludes(prefix);
    AddQuiet(cmd, "Print neither the progress bar nor the summary (not with --verbose)");
    AddVerbose(cmd, "List each file re-encrypted on standard error (not with --quiet)");
    cmd.footer(
        "A file counts as decrypting under a key only when its length block agrees and its text "
        "holds a ph1Realm1Active line. A file that decrypts under the new key and not the old "
        "one is left alone (already FILE); one that decrypts under neither, is not a regular "
        "file, or cannot be replaced keeping its owner, group and permissions (or, on Windows, "
        "is read-only) is reported and left alone, and the others are rekeyed. A file named "
        "twice is rekeyed once. The new key is given with --key-file or CADRELO_KEY: without "
        "either, rekey stops. Keys never come from the arguments. - as a key file is the first "
        "line of standard input. A progress bar goes to standard error when it is a terminal "
        "(not with --quiet).\n"
        "\n"
        "Example:\n"
        "  cadrelo-cli rekey --old-key-file old.key --key-file new.key --output-dir tftp\n"
        "\n"
        "Exit status: 0 every file is under the new key; 1 files were left alone, or the folder "
        "holds no phone's file; 2 a usage error (no new key given, the same key twice, or a key "
        "file among FILES), a key or folder that cannot be read, or a write that failed (the "
        "files rekeyed before it stay on the new key).");
}

} // namespace

void AddRekeyCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    TDeploymentCommand::Add(std::make_shared<TRekeyCommand>(), app, io, exitCode);
}

} // namespace cadrelo
