// A whole run, plain and encrypted, from a fuzzed MAC list and standard file into a fresh folder.
// The folder afterwards must hold exactly what it held before plus the files the reference run
// writes, under their names, with their bytes (encrypted files read back with OpenSSL); the log
// must be the reference run's, and the key must not show in it.
//
// Input: a byte of choices (bits 0-1 the prefix, 2-4 what takes the name of phone 0004F2A1B2C3,
// 5 and 6 a long first line before the MAC list and the standard file), a byte that shortens the
// long line, then the MAC list, the separator line "--8<--", the standard file. The long line
// (a comment in the list, plain text in the standard file) moves what follows it across the
// reader's 64 KiB reads.

#include "fuzz/Reference.h"
#include "generator/GenerationRun.h"
#include "generator/KeyText.h"
#include "tests/OpenSslDes.h"
#include "tests/TestSupport.h"
#include "workbook/Workbook.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace cadrelo {

namespace fs = std::filesystem;

namespace {

const std::string_view Separator = "\n--8<--\n";
const char* const Prefixes[] = {"", "p_", "00", "x"};
const std::string Key = "Fz8!kq2W";
const std::string TakenMac = "0004F2A1B2C3";

using TListing = std::map<std::string, std::string>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "run differs from the reference: %s\n", what);
    std::abort();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        Fail("cannot set up the folder");
}

// Every entry below `root`: a file with its bytes, a link with its target, a folder as such.
TListing List(const fs::path& root) {
    TListing entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = "file " + std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return entries;
}

// Blanks and CR LF up to whole blocks; a remainder of 7 takes a further block.
std::string Padded(std::string text) {
    const std::size_t r = text.size() % 8;
    if (r != 0)
        text += std::string(r == 7 ? 7 : 6 - r, ' ') + "\r\n";
    return text;
}

fs::path WorkFolder() {
    std::error_code ignored;
    fs::path base =
        fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("cadrelo-fuzz-generate-" + std::to_string(::getpid()));
}

void RunOnce(const fs::path& folder, bool encrypt, std::string_view macList,
             std::string_view standardFile, const std::string& prefix, reference::TExisting taken) {
    fs::create_directories(folder);
    const std::string dir = folder.string() + "/";
    WriteBytes(folder / DefaultMacList, macList);
    WriteBytes(folder / DefaultStandardFile, standardFile);
    const std::string takenName = dir + prefix + TakenMac + ".dat";
    switch (taken) {
    case reference::TExisting::None:
        break;
    case reference::TExisting::File:
        WriteBytes(takenName, "the administrator's own file\n");
        break;
    case reference::TExisting::DanglingLink:
        fs::create_symlink("missing.txt", takenName);
        break;
    case reference::TExisting::LinkToFile:
        WriteBytes(folder / "target.txt", "kept\n");
        fs::create_symlink("target.txt", takenName);
        break;
    case reference::TExisting::Folder:
        fs::create_directory(takenName);
        WriteBytes(fs::path(takenName) / "inside.txt", "kept\n");
        break;
    }
    TListing expected = List(folder);

    TRunSettings settings;
    settings.MacListPath = dir + DefaultMacList;
    settings.TemplatePath = dir + DefaultStandardFile;
    settings.FilePrefix = prefix;
    settings.KeyText = Key;
    settings.Encrypt = encrypt;
    testsupport::TMemoLog log;
    GenerateConfigurations(settings, log);

    const reference::TRun want =
        reference::Run(macList, standardFile, dir, prefix, takenName, taken);
    if (log.Text != want.Log)
        Fail(encrypt ? "log of the encrypted run" : "log of the plain run");
    for (const auto& [name, text] : want.Written)
        expected[name] =
            "file " + (encrypt ? OpenSslEncryptFormat(KeyFromText(Key), Padded(text)) : text);
    const TListing got = List(folder);
    if (got != expected)
        Fail(encrypt ? "files of the encrypted run" : "files of the plain run");

    // As read: a CR inside the key's letters in a list line vanishes and shows the key whole.
    const bool keyInInputs = reference::TextMode(macList).find(Key) != std::string::npos ||
                             reference::TextMode(standardFile).find(Key) != std::string::npos;
    if (!keyInInputs && log.Text.find(Key) != std::string::npos)
        Fail("the key shows in the log");
}

} // namespace

} // namespace cadrelo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cadrelo;
    if (size < 2)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t cut = input.find(Separator);
    std::string macList(input.substr(0, cut));
    std::string standardFile(cut == std::string_view::npos ? std::string_view()
                                                           : input.substr(cut + Separator.size()));
    const std::string longLine = std::string(65534 - data[1], '-') + "\n";
    if (data[0] & 0x20)
        macList = "#" + longLine + macList;
    if (data[0] & 0x40)
        standardFile = "=" + longLine + standardFile;
    // A list that starts like a zip archive or a compound file is read as a workbook, which
    // fuzz_workbook covers; the reference model knows text lists alone.
    if (IsWorkbook(macList))
        return 0;
    const std::string prefix = Prefixes[data[0] & 3];
    const int kind = (data[0] >> 2) & 7;
    const auto taken =
        kind <= 4 ? static_cast<reference::TExisting>(kind) : reference::TExisting::None;

    static const fs::path work = WorkFolder();
    for (bool encrypt : {false, true}) {
        fs::remove_all(work);
        RunOnce(work / (encrypt ? "encrypted" : "plain"), encrypt, macList, standardFile, prefix,
                taken);
    }
    fs::remove_all(work);
    return 0;
}
