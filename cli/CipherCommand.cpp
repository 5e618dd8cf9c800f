#include "cli/CipherCommand.h"

#include "cipher/LbProc.h"
#include "cipher/RunKey.h"
#include "cli/KeySource.h"
#include "cli/OwnInputs.h"
#include "generator/KeySetting.h"
#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/NewFile.h"
#include "platform/Secrets.h"
#include "platform/Stream.h"

#include <optional>
#include <ostream>

namespace cadrelo {

namespace {

void ReadWhole(TStream& from, TMemoryStream& into) {
    char buffer[64 * 1024];
    for (std::int64_t n; (n = from.Read(buffer, sizeof buffer)) > 0;)
        into.WriteBuffer(buffer, n);
    into.SetPosition(0);
}

} // namespace

void AddCipherOptions(CLI::App& command, TCipherOptions& options, const std::string& inHelp,
                      const std::string& outHelp) {
    command.add_option("IN", options.In, inHelp + ", or - for standard input")->required();
    command.add_option("OUT", options.Out, outHelp)->required();
    command
        .add_option("--key-file", options.KeyFile,
                    "A file whose first line is the key (its first 8 bytes are used), or - for "
                    "standard input, read up to its first line end")
        ->type_name("KEYFILE");
}

std::string CipherFooter(const std::string& example, bool encrypt) {
    return "The key comes from --key-file, else the environment variable CADRELO_KEY, else the "
           "default key setting; never from the arguments. OUT is written whole before it takes "
           "its name; an OUT that is IN itself is refused.\n"
           "\n"
           "Example:\n"
           "  " +
           example +
           "\n"
           "\n"
           "Exit status: 0 OUT was written; 2 a usage error, an IN or key that cannot be read, "
           "OUT the same file as IN, " +
           std::string(encrypt ? "" : "an IN that does not decrypt (\"Invalid file format\"), ") +
           "or OUT or standard output that cannot be written.";
}

int RunCipherCommand(const TCipherOptions& options, TCliIO& io, bool encrypt) {
    // Replacing IN by its own result would lose it whenever the result is wrong (a wrong key can
    // decrypt to garbage that passes).
    RequireOneStandardInput({&options.In, &options.KeyFile});
    const bool fromStandardInput = options.In == StandardStream;
    const TFileStatus in = fromStandardInput ? TFileStatus{} : FileStatus(options.In);
    // Nor a key it is made with.
    RequireOutIsNoInput(options.Out, {{"IN", options.In},
                                      {"the key file", options.KeyFile},
                                      {"the settings file", SettingsFilePath()}});
    std::string keyText;
    TWipeGuard wipeKeyText(keyText);
    keyText = ResolveKeyText(options.KeyFile, io.Err, io.In);
    const TRunKey key(keyText);
    // decrypt refuses whatever the encrypting half never writes, so that damage or a wrong key
    // is found as often as the format allows.
    const auto transform = [&](TStream& from, TStream& into) {
        if (encrypt)
            DESEncryptStream(from, into, key.Encryption());
        else
            DESDecryptStreamChecked(from, into, key.Decryption());
    };
    TMemoryStream whole;
    const bool inMemory = fromStandardInput || !in.HasKnownSize();
    if (fromStandardInput) {
        const std::string bytes = ReadStandardInput(io);
        whole.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        whole.SetPosition(0);
    } else if (inMemory) {
        TFileStream input(options.In, TFileMode::OpenRead);
        ReadWhole(input, whole);
    }
    // What is written through (standard output, a descriptor named as a file, a pipe) gets its
    // bytes only once the whole result is known: a damaged input leaves nothing half-written there.
    const bool through = options.Out == StandardStream || WritesThrough(options.Out);
    if (!through) {
        RemoveStaleTemporaries(options.Out);
        std::optional<TFileStream> input;
        if (!inMemory)
            input.emplace(options.In, TFileMode::OpenRead);
        // A decrypted file holds the configuration in the clear.
        TNewFile output(options.Out,
                        encrypt ? TNewFileMode::Replace : TNewFileMode::ReplacePrivate);
        transform(inMemory ? static_cast<TStream&>(whole) : *input, output);
        output.Publish();
        return ExitOk;
    }
    TMemoryStream result;
    if (inMemory) {
        transform(whole, result);
    } else {
        TFileStream input(options.In, TFileMode::OpenRead);
        transform(input, result);
    }
    if (options.Out != StandardStream) {
        TNewFile output(options.Out, TNewFileMode::Replace);
        output.WriteBuffer(result.Bytes().data(), static_cast<std::int64_t>(result.Bytes().size()));
        output.Publish();
        return ExitOk;
    }
    // Whether it reached standard output is checked once, after every command.
    io.Out.write(result.Bytes().data(), static_cast<std::streamsize>(result.Bytes().size()));
    return ExitOk;
}

} // namespace cadrelo
