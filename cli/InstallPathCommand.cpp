/*
 * Adds the hidden install-path command, which puts one folder on the user's or the machine's PATH
 * or takes it off. The parser fills a shared options struct, and the callback picks the scope and
 * calls AddToPath or RemoveFromPath.
 */
#include "cli/CliCommon.h"

#include "platform/PathSetting.h"

#include <memory>
#include <string>

namespace cadrelo {

namespace {

struct TInstallPathOptions {
    std::string Add;
    std::string Remove;
    bool AllUsers = false;
};

} // namespace

// The Windows installer's step, kept out of the help and the list of commands: the installer's own
// strings stop at 1,024 characters, and a PATH can be far longer.
void AddInstallPathCommand(CLI::App& app, TCliIO& /*io*/, int& exitCode) {
    // Shared, because the parser keeps references to the fields and the callback runs after this
    // function has returned. The callback's copy of the pointer keeps the struct alive.
    auto options = std::make_shared<TInstallPathOptions>();
    CLI::App* command =
        app.add_subcommand("install-path", "Put a folder on PATH once, or take it away (Windows).\n"
                                           "Every other entry is kept as it stands.");
    command->group("");
    CLI::Option* add =
        command->add_option("--add", options->Add, "The folder to put at the end of PATH")
            ->type_name("DIR");
    CLI::Option* remove =
        command->add_option("--remove", options->Remove, "The folder to take off PATH")
            ->type_name("DIR");
    // The parser refuses both options together; the callback refuses neither, and also an empty
    // folder name.
    add->excludes(remove);
    command->add_flag("--all-users", options->AllUsers,
                      "The machine's PATH (needs an administrator), not the user's");
    command->footer("Example:\n"
                    "  cadrelo-cli install-path --add \"C:\\Program Files\\Cadrelo\"\n"
                    "\n"
                    "Exit status: 0 PATH holds the folder once (--add) or no longer (--remove); 2 "
                    "a usage error, or a PATH that cannot be read or changed.");
    command->callback([options, &exitCode] {
        if (options->Add.empty() && options->Remove.empty())
            throw CLI::ValidationError("Give the folder with --add or --remove");
        const TPathScope scope = options->AllUsers ? TPathScope::Machine : TPathScope::User;
        if (!options->Add.empty())
            AddToPath(options->Add, scope);
        else
            RemoveFromPath(options->Remove, scope);
        // Set only after the change has returned, so an exception from it leaves exitCode as it
        // was.
        exitCode = ExitOk;
    });
}

} // namespace cadrelo
