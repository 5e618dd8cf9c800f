/*
 * Declares the deployment options on a CLI11 command and turns the parsed values into an open
 * deployment. Each Add function binds an option to a caller's variable, with checks that run while
 * the command line is parsed. Afterwards OpenDeployment goes from the cheapest refusal to the most
 * sensitive step: standard input claimed twice, then the folder, then the key, then the inputs.
 */
#include "cli/DeploymentOptions.h"

#include "cli/KeySource.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"

namespace cadrelo {

// A check returns an empty string to accept a value and a message to refuse it. It runs only on a
// value that is given, so an empty `folder` afterwards means the option was left out.
CLI::Option* AddOutputDirOption(CLI::App& command, std::string& folder, const std::string& help) {
    return command.add_option("--output-dir", folder, help)
        ->type_name("DIR")
        ->check([](const std::string& given) {
            return given.empty() ? std::string("must name a folder") : std::string();
        });
}

CLI::Option* AddKeyFileOption(CLI::App& command, std::string& keyFile, const std::string& help) {
    return command.add_option("--key-file", keyFile, help)->type_name("KEYFILE");
}

CLI::Option* AddPrefixOption(CLI::App& command, std::string& prefix, const std::string& help) {
    // A prefix names files; it never moves them to another folder or drive (nor, on Windows, to
    // a stream of another file).
    return command.add_option("--prefix", prefix, help)
        ->type_name("TEXT")
        ->check([](const std::string& given) {
            // "site-" passes, while "C:x" is refused at its colon.
            for (char c : given)
                if (IsFolderSeparator(c) || c == ':')
                    return std::string("must not hold a folder separator or a drive (:)");
            return std::string();
        });
}

CLI::Option* AddMacListOption(CLI::App& command, std::string& macList) {
    // The default shown in the help is the value `macList` holds at this call, so it must be set
    // beforehand.
    return command
        .add_option("--maclist", macList,
                    "The MAC list: text, or a workbook (.xlsx or .ods, known by its content: "
                    "its first visible worksheet, one phone a row, columns A to I the fields); "
                    "or - for standard input (text only)")
        ->type_name("FILE")
        ->capture_default_str();
}

// The options keep references into `options`, which must therefore outlive the parsing.
void AddDeploymentOptions(CLI::App& command, TDeploymentOptions& options,
                          const std::string& plainHelp, const std::string& outputDirHelp) {
    AddMacListOption(command, options.MacList);
    command.add_option("--template", options.Template, "The standard configuration file")
        ->type_name("FILE")
        ->capture_default_str();
    command.add_flag("--plain", options.Plain, plainHelp);
    AddKeyFileOption(command, options.KeyFile, KeyFileHelp);
    AddPrefixOption(command, options.Prefix, "Text put before the MAC in each file name");
    AddOutputDirOption(command, options.OutputDir, outputDirHelp);
}

void RequireOutputFolder(const std::string& folder) {
    if (folder.empty())
        return;
    if (const std::error_code problem = FileStatus(folder).FolderProblem(); problem)
        throw Exception("Output folder " + folder + ": " + problem.message());
}

void RefuseQuietWithVerbose(bool quiet, bool verbose) {
    if (quiet && verbose)
        throw CLI::ValidationError("--quiet and --verbose cannot be given together");
}

TDeploymentInputs ChosenInputs(const std::string& macList, const std::string& templatePath,
                               TCliIO& io) {
    // A null stream marks a list that is opened by its path.
    if (macList != StandardStream)
        return {macList, nullptr, templatePath};
    if (io.In == nullptr)
        throw Exception("Standard input cannot be read here");
    return {"standard input", io.In, templatePath};
}

TDeployment OpenDeployment(const TDeploymentOptions& options, TCliIO& io) {
    RequireOneStandardInput({&options.MacList, &options.KeyFile});
    RequireOutputFolder(options.OutputDir);
    std::string key;
    // Declared after `key`, the guard is destroyed before it, so the text is wiped while the
    // string still exists, also when an exception leaves the function.
    TWipeGuard wipeKey(key);
    if (!options.Plain)
        key = ResolveKeyText(options.KeyFile, io.Err, io.In);
    return TDeployment(ChosenInputs(options.MacList, options.Template, io),
                       TPhoneFolder(DeploymentFolder(options.OutputDir, options.Template),
                                    options.Prefix, !options.Plain, key));
}

} // namespace cadrelo
