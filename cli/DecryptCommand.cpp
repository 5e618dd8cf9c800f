/*
 * Registers decrypt, whose own part is its help texts and the false that makes the shared cipher
 * code decrypt.
 */
#include "cli/CipherCommand.h"

#include <memory>

namespace cadrelo {

void AddDecryptCommand(CLI::App& app, TCliIO& io, int& exitCode) {
    // The parser fills these strings and runs the callback after this function has returned; the
    // callback's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<TCipherOptions>();
    CLI::App* command =
        app.add_subcommand("decrypt", "Decrypt a phone's file, to see what the phone will read.\n"
                                      "It takes a file made by encrypt or by generate. A damaged "
                                      "file, and most often a wrong key, gives \"Invalid file "
                                      "format\": the format has no checksum.");
    AddCipherOptions(*command, *options, "The encrypted file",
                     "The decrypted file, or - for standard output");
    command->footer(
        CipherFooter("cadrelo-cli decrypt --key-file site.key 0004F2A1B2C3.dat -", false));
    command->callback(
        [options, &io, &exitCode] { exitCode = RunCipherCommand(*options, io, false); });
}

} // namespace cadrelo
