// cadrelo-cli decrypt on a fuzzed file, into a file and onto standard output. Both must give what
// OpenSSL's DES reads from the file, or "Invalid file format" with no output file and nothing
// left beside it. What decrypts must encrypt and decrypt back to itself.

#include "cipher/LbProc.h"
#include "cli/CliCommon.h"
#include "generator/KeyText.h"
#include "platform/Stream.h"
#include "tests/OpenSslDes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace cadrelo {

namespace fs = std::filesystem;

namespace {

const std::string KeyText = "Marsh507";
const std::string Invalid = "cadrelo-cli: Invalid file format\n";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "decrypt differs from the reference: %s\n", what);
    std::abort();
}

// The format read with OpenSSL: every whole block but the last as it decrypts, then the first
// (byte 7) bytes of the last; nothing when the file is not a whole number of blocks (none at all
// included), byte 7 is 8 or above, or a byte after the count and before byte 7 is not zero: what
// the encrypting half never writes.
std::optional<std::string> Reference(const std::string& file) {
    const std::size_t blocks = file.size() / 8;
    if (blocks == 0 || file.size() % 8 != 0)
        return std::nullopt;
    const TKey64 key = KeyFromText(KeyText);
    std::string plain;
    TDESBlock block;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::copy_n(file.data() + 8 * i, 8, block.begin());
        block = OpenSslDES(key, block, false);
        plain.append(reinterpret_cast<const char*>(block.data()), 8);
    }
    const std::size_t count = block[7];
    if (count >= 8)
        return std::nullopt;
    for (std::size_t i = count; i < 7; ++i)
        if (block[i] != 0)
            return std::nullopt;
    plain.resize(plain.size() - 8 + count);
    return plain;
}

struct TResult {
    int Status;
    std::string Out;
    std::string Err;
};

TResult Cli(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"cadrelo-cli"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    TCliIO io{out, err, false};
    const int status = RunCli(static_cast<int>(argv.size()), argv.data(), io);
    return {status, out.str(), err.str()};
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path WorkFolder() {
    std::error_code ignored;
    fs::path base =
        fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("cadrelo-fuzz-decrypt-" + std::to_string(::getpid()));
}

// Checks one file, written to a fresh folder.
void Check(const std::string& file) {
    static const fs::path work = WorkFolder();
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path in = work / "in.dat", out = work / "out.txt", key = work / "key.txt";
    std::ofstream(in, std::ios::binary)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
    std::ofstream(key, std::ios::binary) << KeyText << "\r\n";
    // A key file others can read is warned about on standard error.
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);

    const std::optional<std::string> want = Reference(file);
    const TResult toFile = Cli({"decrypt", in.string(), out.string(), "--key-file", key.string()});
    const TResult toStdout = Cli({"decrypt", in.string(), "-", "--key-file", key.string()});
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(work))
        ++entries;

    if (want) {
        if (toFile.Status != 0 || !toFile.Out.empty() || !toFile.Err.empty())
            Fail("decrypting into a file failed");
        if (Read(out) != *want)
            Fail("the decrypted file");
        if (toStdout.Status != 0 || toStdout.Out != *want || !toStdout.Err.empty())
            Fail("decrypting onto standard output");
        if (entries != 3)
            Fail("files beside the output");

        // Encrypting the plain text and decrypting that gives it back.
        TMemoryStream plain(*want), encrypted, again;
        DESEncryptStream(plain, encrypted, KeyFromText(KeyText), true);
        if (encrypted.Bytes() != OpenSslEncryptFormat(KeyFromText(KeyText), *want))
            Fail("encrypting the decrypted text");
        encrypted.SetPosition(0);
        DESEncryptStream(encrypted, again, KeyFromText(KeyText), false);
        if (again.Bytes() != *want)
            Fail("round trip");
    } else {
        if (toFile.Status != 2 || toFile.Err != Invalid || !toFile.Out.empty())
            Fail("a damaged file into a file");
        if (toStdout.Status != 2 || toStdout.Err != Invalid || !toStdout.Out.empty())
            Fail("a damaged file onto standard output");
        if (entries != 2)
            Fail("a damaged file left something behind");
    }
    if (Read(in) != file)
        Fail("the input changed");
    fs::remove_all(work);
}

} // namespace

} // namespace cadrelo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cadrelo;
    const std::string file(reinterpret_cast<const char*>(data), size);
    Check(file);
    // When its first byte is odd, the file also goes through at more than 64 KiB: its whole
    // blocks repeated, then the file itself, so that it ends as it did.
    if (size >= 8 && (data[0] & 1) != 0) {
        const std::string blocks = file.substr(0, size / 8 * 8);
        std::string large;
        while (large.size() <= 65536)
            large += blocks;
        Check(large + file);
    }
    return 0;
}
