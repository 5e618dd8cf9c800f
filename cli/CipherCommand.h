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

// The help's end for encrypt or decrypt, with `example`: where the key comes from, the exit
// statuses.
std::string CipherFooter(const std::string& example, bool encrypt);

// Encrypts or decrypts IN into OUT in the block format and returns the exit status. OUT "-" is
// standard output, written only once the whole result is known. A file OUT takes its name only
// when complete and on disk (platform/NewFile.h), so a failure or a kill leaves no half-written
// file and an existing OUT as it was; a new OUT from decrypt is readable by its owner only. An
// OUT that is IN itself is refused (exit 2). Failures raise exceptions of class Exception.
int RunCipherCommand(const TCipherOptions& options, TCliIO& io, bool encrypt);

} // namespace cadrelo
