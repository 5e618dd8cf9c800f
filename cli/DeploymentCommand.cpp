/*
 * Gives the commands that work on a deployment their common options and the steps that turn those
 * into a TDeployment. A command picks its options through the Add methods; Add registers it with a
 * callback that runs Check, Open and Run in that order. Open follows FNeeds to settle the inputs,
 * the folder, the standard file and the letter case, and reads the key after them, so that a bad
 * folder or standard file is reported before any key is read.
 */
#include "cli/DeploymentCommand.h"

#include "cli/KeySource.h"
#include "generator/KeySetting.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

#include <optional>

namespace cadrelo {

const char* const KeyFileHelp =
    "A file whose first line is the encryption key (its first 8 bytes are used), or - for "
    "standard input, read up to its first line end";

// The order told here is the one ChosenMacCase follows; the two have to change together.
const char* const MacCaseHelp =
    "The letter case of the MAC in each phone's file name, lower or upper, whatever the list "
    "writes: the case the phones ask for their files in (default: the settings file's MacCase, "
    "else the MAC as the list writes it)";

std::string NoPhoneFile(const std::string& folder, const std::string& prefix) {
    const std::string where = folder.empty() ? std::string("the current folder") : folder;
    // Without a prefix the message suggests --prefix, since files that have one would not match;
    // with one, the prefix searched for is quoted so that a wrong one can be seen.
    if (prefix.empty())
        return "no phone's file in " + where +
               ": no name there is 12 hexadecimal digits and .dat (give --prefix when the names "
               "have one)";
    return "no phone's file in " + where + ": no name there is \"" + prefix +
           "\", 12 hexadecimal digits and .dat";
}

namespace {

// Raises an Exception, "Output folder X: why", when a folder given cannot take or give the
// phones' files: said once, where every phone's file would fail on its own. Nothing for none.
void RequireOutputFolder(const std::string& folder) {
    if (folder.empty())
        return;
    // An error code that is zero converts to false, so a usable folder passes without a word.
    if (const std::error_code problem = FileStatus(folder).FolderProblem(); problem)
        throw Exception("Output folder " + folder + ": " + problem.message());
}

// The inputs the options name: "-" as the list is standard input, which must be there to read.
TDeploymentInputs ChosenInputs(const std::string& macList, const std::string& templatePath,
                               TCliIO& io) {
    if (macList != StandardStream)
        return {macList, nullptr, templatePath};
    // Checked while the inputs are chosen, so that a missing stream is reported before a
    // deployment is built on it.
    if (io.In == nullptr)
        throw Exception("Standard input cannot be read here");
    return {"standard input", io.In, templatePath};
}

} // namespace

// The callback holds its own copy of the pointer, so the command, and with it the members the
// options write into, lives as long as the parser may use them. io and exitCode are held by
// reference and must outlive the parse.
void TDeploymentCommand::Add(const std::shared_ptr<TDeploymentCommand>& command, CLI::App& app,
                             TCliIO& io, int& exitCode) {
    CLI::App* cmd = app.add_subcommand(command->FName, command->FDescription);
    command->AddOptions(*cmd);
    cmd->callback([command, &io, &exitCode] {
        // Thrown during the parse, so RunCli reports it as a usage error, before Check or Open has
        // run.
        if (command->Quiet && command->Verbose)
            throw CLI::ValidationError("--quiet and --verbose cannot be given together");
        command->Check();
        const TDeployment deployment = command->Open(io);
        exitCode = command->Run(deployment, io);
    });
}

CLI::Option* TDeploymentCommand::AddMacList(CLI::App& command) {
    // The help shows as the default what MacList holds at this call, so a command that wants a
    // default must set it before adding the option.
    return command
        .add_option("--maclist", MacList,
                    "The MAC list: text, or a workbook (.xlsx or .ods, known by its content: "
                    "its first visible worksheet, one phone a row, columns A to I the fields, or "
                    "those its header row titles); or - for standard input (text only)")
        ->type_name("FILE")
        ->capture_default_str();
}

CLI::Option* TDeploymentCommand::AddTemplate(CLI::App& command, const std::string& help) {
    return command.add_option("--template", Template, help)
        ->type_name("FILE")
        ->capture_default_str();
}

CLI::Option* TDeploymentCommand::AddPlain(CLI::App& command, const std::string& help) {
    return command.add_flag("--plain", Plain, help);
}

CLI::Option* TDeploymentCommand::AddKeyFile(CLI::App& command, const std::string& help) {
    return command.add_option("--key-file", KeyFile, help)->type_name("KEYFILE");
}

CLI::Option* TDeploymentCommand::AddPrefix(CLI::App& command, const std::string& help) {
    // A prefix names files; it never moves them to another folder or drive (nor, on Windows, to
    // a stream of another file).
    return command.add_option("--prefix", Prefix, help)
        ->type_name("TEXT")
        ->check([](const std::string& given) {
            // CLI11 takes a returned text as the error and an empty one as approval: "site-"
            // passes, "a/b" and "C:x" are refused.
            for (char c : given)
                if (IsFolderSeparator(c) || c == ':')
                    return std::string("must not hold a folder separator or a drive (:)");
            return std::string();
        });
}

CLI::Option* TDeploymentCommand::AddOutputDir(CLI::App& command, const std::string& help) {
    return command.add_option("--output-dir", OutputDir, help)
        ->type_name("DIR")
        ->check([](const std::string& given) {
            // An empty OutputDir means to Open that none was given, so an empty value typed by the
            // user is refused here rather than taken for the default folder.
            return given.empty() ? std::string("must name a folder") : std::string();
        });
}

CLI::Option* TDeploymentCommand::AddMacCase(CLI::App& command, const std::string& help) {
    // Tells ChosenMacCase that this command offers the option; without it the MacCase setting is
    // not looked at.
    FTakesMacCase = true;
    return command.add_option("--mac-case", MacCase, help)
        ->type_name("CASE")
        ->check(CLI::Validator(
            [](const std::string& given) -> std::string {
                // Needed only to test the name: the option keeps the text, and ChosenMacCase
                // converts it again.
                TMacCase macCase;
                if (MacCaseNamed(given, macCase))
                    return {};
                return "unknown letter case " + given + ": give " + MacCaseLower + " or " +
                       MacCaseUpper;
            },
            ""));
}

void TDeploymentCommand::AddDeploymentOptions(CLI::App& command, const std::string& plainHelp,
                                              const std::string& outputDirHelp) {
    AddMacList(command);
    AddTemplate(command, "The standard configuration file");
    AddPlain(command, plainHelp);
    AddKeyFile(command, KeyFileHelp);
    AddPrefix(command, "Text put before the MAC in each file name");
    AddOutputDir(command, outputDirHelp);
    AddMacCase(command, MacCaseHelp);
}

CLI::Option* TDeploymentCommand::AddQuiet(CLI::App& command, const std::string& help) {
    return command.add_flag("--quiet", Quiet, help);
}

CLI::Option* TDeploymentCommand::AddVerbose(CLI::App& command, const std::string& help) {
    return command.add_flag("--verbose", Verbose, help);
}

void TDeploymentCommand::ReadKey(std::string& key, TCliIO& io) const {
    if (FNeeds.Key == TNeeds::TKey::Resolved) {
        key = ResolveKeyText(KeyFile, io.Err, io.In);
        return;
    }
    // Never the setting's or the shipped one by default.
    std::optional<std::string> given = GivenKeyText(KeyFile, io.Err, io.In);
    if (!given)
        throw CLI::ValidationError("The new key must be given: --key-file FILE, or the "
                                   "environment variable CADRELO_KEY");
    // Moves the key into the caller's string, the one Open has put under its wipe guard; given is
    // left with what that string held.
    key.swap(*given);
}

TMacCase TDeploymentCommand::ChosenMacCase() const {
    TMacCase macCase = TMacCase::AsWritten;
    if (!FTakesMacCase)
        return macCase;
    if (MacCase.empty())
        return ReadMacCaseSetting();
    // The result is not tested because the check in AddMacCase has already refused unknown names.
    MacCaseNamed(MacCase, macCase);
    return macCase;
}

TDeployment TDeploymentCommand::Open(TCliIO& io) {
    std::vector<const std::string*> standardInputs = OwnStandardInputs();
    if (FNeeds.List)
        standardInputs.push_back(&MacList);
    // KeyFile is counted whether or not Plain is set, so "--maclist -" with "--key-file -" is
    // refused even when no key would be read. This comes before any reading, as the first reader
    // would leave nothing for the second.
    if (FNeeds.Phones)
        standardInputs.push_back(&KeyFile);
    RequireOneStandardInput(standardInputs);

    std::string folder;
    // A command that needs no phones' files keeps an empty folder, and its OutputDir is not
    // checked.
    if (FNeeds.Phones) {
        RequireOutputFolder(OutputDir);
        folder = DeploymentFolder(OutputDir, Template, FNeeds.DefaultFolder);
    }
    // The command's own step comes once the folder is known, but before the standard file is
    // loaded and the key read.
    BeforeKey(folder, io);
    // What is loaded stays in FStandardFile for the command to use in Run. On failure the Reason
    // is told, or the Message when there is no Reason.
    if (FNeeds.LoadsStandardFile)
        if (const TTemplateLoad load = LoadTemplate(Template, FStandardFile);
            load.Outcome != TTemplateOutcome::Loaded)
            throw Exception(load.Reason.empty() ? load.Message : load.Reason);
    const TMacCase macCase = ChosenMacCase();
    std::string key;
    // Set up while key is still empty, so that the key is covered on every way out, also when
    // ReadKey or a later step throws.
    TWipeGuard wipeKey(key);
    if (FNeeds.Phones && !Plain)
        ReadKey(key, io);
    // The flag repeats the condition under which the key was read; the two must stay alike, or the
    // folder would be told to use a key that was never filled in.
    TPhoneFolder phones(folder, Prefix, FNeeds.Phones && !Plain, key, macCase);
    // Without a list the inputs have no name and no stream, and ChosenInputs, with its check of
    // standard input, is not called. In both cases Template is handed on only when StandardFile is
    // needed, even if it served above to find the folder.
    if (!FNeeds.List)
        return TDeployment({{}, nullptr, FNeeds.StandardFile ? Template : std::string()},
                           std::move(phones));
    return TDeployment(ChosenInputs(MacList, FNeeds.StandardFile ? Template : std::string(), io),
                       std::move(phones));
}

} // namespace cadrelo
