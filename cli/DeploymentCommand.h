#pragma once

#include "cli/CliCommon.h"
#include "generator/Deployment.h"
#include "generator/StandardFile.h"

#include <memory>
#include <string>
#include <vector>

namespace cadrelo {

// A command over a deployment (generate, plan, rekey, export, check), as KeePassXC's
// DatabaseCommand: the options that choose the deployment, each declared by one function here and
// all checked by one (Open), so that no two commands can disagree on them; then its own options,
// and Run on the deployment they choose. A new deployment command is a subclass in a file of its
// own: its options, its checks across them, its words.
class TDeploymentCommand {
public:
    virtual ~TDeploymentCommand() = default;

    // Adds `command` to `app` with its options. Its callback refuses --quiet with --verbose, runs
    // Check, opens the deployment (Open) and runs the command on it, its exit status into
    // `exitCode`.
    static void Add(const std::shared_ptr<TDeploymentCommand>& command, CLI::App& app, TCliIO& io,
                    int& exitCode);

protected:
    // What the command takes of a deployment.
    struct TNeeds {
        bool List = true;         // the MAC list (--maclist)
        bool StandardFile = true; // the standard file (--template), as an input
        bool Phones = true;       // the phones' files: a folder and a key (check: none)
        // The key: the one ResolveKeyText finds, or (rekey's new key) one given on purpose.
        enum class TKey { Resolved, Given } Key = TKey::Resolved;
        // The folder when none is given.
        TDefaultFolder DefaultFolder = TDefaultFolder::StandardFiles;
        // The standard file is loaded before the key, and a command that cannot load it stops
        // there (export: the phones' texts are read against it).
        bool LoadsStandardFile = false;
    };

    TDeploymentCommand(const char* name, const char* description, TNeeds needs)
        : FName(name), FDescription(description), FNeeds(needs) {}

    // Declares the command's options, the deployment's through the functions below, in the order
    // of its help; and its footer.
    virtual void AddOptions(CLI::App& command) = 0;
    // Checks the command's own options against each other, before anything is read.
    virtual void Check() const {}
    // The command's own inputs that "-" may name, besides --maclist and --key-file: standard input
    // is read for one input at most.
    virtual std::vector<const std::string*> OwnStandardInputs() const { return {}; }
    // What the command checks or reads once the folder is known (`folder`, as the phones' files
    // are named in it) and before the key is read: rekey's files and old key, export's OUT.
    virtual void BeforeKey(const std::string& /*folder*/, TCliIO& /*io*/) {}
    virtual int Run(const TDeployment& deployment, TCliIO& io) = 0;

    // The deployment's options, each with its checks.
    CLI::Option* AddMacList(CLI::App& command);
    CLI::Option* AddTemplate(CLI::App& command, const std::string& help);
    CLI::Option* AddPlain(CLI::App& command, const std::string& help);
    CLI::Option* AddKeyFile(CLI::App& command, const std::string& help);
    // The text before the MAC in each phone's file name, never a folder or drive.
    CLI::Option* AddPrefix(CLI::App& command, const std::string& help);
    // A folder, never empty: an empty one would silently mean another.
    CLI::Option* AddOutputDir(CLI::App& command, const std::string& help);
    // The letter case of the MACs in the phones' file names, lower or upper; when it is not given,
    // the settings file's MacCase (ReadMacCaseSetting), read by a command that declares it.
    CLI::Option* AddMacCase(CLI::App& command, const std::string& help);
    // generate's and plan's: --maclist, --template, --plain, --key-file, --prefix, --output-dir and
    // --mac-case, with the texts of --plain and --output-dir as the command says them.
    void AddDeploymentOptions(CLI::App& command, const std::string& plainHelp,
                              const std::string& outputDirHelp);
    CLI::Option* AddQuiet(CLI::App& command, const std::string& help);
    CLI::Option* AddVerbose(CLI::App& command, const std::string& help);

    // The deployment's options as given.
    std::string MacList = DefaultMacList;
    std::string Template = DefaultStandardFile;
    bool Plain = false;
    std::string KeyFile;
    std::string Prefix;
    std::string OutputDir;
    std::string MacCase; // empty: not given
    bool Quiet = false;
    bool Verbose = false;

    // The standard file, when the command's needs load it.
    const TTemplate& StandardFile() const { return FStandardFile; }

private:
    // The deployment the options choose: standard input for one input at most, the folder
    // (RequireOutputFolder), BeforeKey, the standard file when loaded first, the letter case of
    // the file names (ChosenMacCase), the key unless --plain, then the inputs ("-" as the list is
    // standard input). Raises a usage error or an Exception.
    TDeployment Open(TCliIO& io);
    // The key's text into `key`, as the needs take it.
    void ReadKey(std::string& key, TCliIO& io) const;
    // The letter case of the file names: --mac-case, else the setting, for a command that
    // declares the option; as the list writes the MACs for the others.
    TMacCase ChosenMacCase() const;

    const char* FName;
    const char* FDescription;
    TNeeds FNeeds;
    bool FTakesMacCase = false; // AddMacCase declared --mac-case
    TTemplate FStandardFile;
};

// The help of --key-file for a command that reads one key.
extern const char* const KeyFileHelp;
// The help of --mac-case for generate and plan.
extern const char* const MacCaseHelp;

// What a command over a folder says when it holds no phone's file of the prefix.
std::string NoPhoneFile(const std::string& folder, const std::string& prefix);

} // namespace cadrelo
