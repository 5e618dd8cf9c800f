/*
 * Adds the encrypt subcommand, leaving its options, footer and work to the cipher functions it
 * calls.
 */
#include "cli/CipherCommand.h"

#include <memory>

namespace cadrelo {

void AddEncryptCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    auto options = std::make_shared<TCipherOptions>();
    CLI::App* command = app.add_subcommand(
        "encrypt", "Encrypt a file the way the phones read it.\n"
                   "DES-ECB blocks of 8 bytes, then a block with the length of the rest.");
    AddCipherOptions(*command, *options, "The file to encrypt",
                     "The encrypted file, or - for standard output");
    command->footer(CipherFooter("cadrelo-cli encrypt --key-file site.key phone.cfg "
                                 "0004F2A1B2C3.dat",
                                 true));
    // The callback runs after this function has returned: it shares ownership of the options,
    // while `io` and `exitCode` are references that must outlive the parsing.
    command->callback(
        [options, &io, &exitCode] { exitCode = RunCipherCommand(*options, io, true); });
}

} // namespace cadrelo
