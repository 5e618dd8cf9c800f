#pragma once

#include "cli/CliCommon.h"

#include <string>

namespace cadrelo {

// What encrypt and decrypt share: a file in, a file (or standard output) out, a key source.
struct TCipherOptions {
    std::string In;
    std::string Out;
    std::string KeyFile;
};

// Registers IN, OUT and --key-file on a command.
void AddCipherOptions(CLI::App& command, TCipherOptions& options, const std::string& inHelp,
                      const std::string& outHelp);

// Encrypts or decrypts IN into OUT in the block format and returns the exit status. OUT "-" is
// standard output, written only once the whole result is known. A file OUT is written beside
// itself and moved into place when complete, so a failure leaves no half-written file and an
// existing OUT as it was. Failures raise exceptions of class Exception.
int RunCipherCommand(const TCipherOptions& options, TCliIO& io, bool encrypt);

} // namespace cadrelo
