#pragma once

// Runs cadrelo-cli in-process with captured streams, in a folder of its own.

#include "cli/CliCommon.h"
#include "tests/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cadrelo {

struct TCliResult {
    int Status;
    std::string Out;
    std::string Err;
};

// What standard error says when a command uses the shipped default key.
inline std::string ShippedKeyNotice(const std::string& settingsFile) {
    return "cadrelo-cli: the shipped default key is in use; to use your own, set DefaultKey=KEY "
           "in " +
           settingsFile + ", or give --key-file or CADRELO_KEY\n";
}

// The base of a command test's fixture: a temporary folder made the current one, the user's
// settings folder redirected to its config/ (nothing is written there unless a test does), and
// CADRELO_KEY set to `key` or unset, so that no key comes from the user's own surroundings. All is
// restored, and the folder removed, at the end of the test.
class TCliFolder {
protected:
    explicit TCliFolder(const std::optional<std::string>& key = std::nullopt)
        : KeyVariable{"CADRELO_KEY", key} {}

    testsupport::TTempDir Dir;
    testsupport::TCurrentDir Inside{Dir.Root()};
    testsupport::TEnvVar Config{testsupport::ConfigFolderVariable, Dir.Path("config")};
    testsupport::TEnvVar KeyVariable;

    // Every entry of the folder `folder` by its name there, with its bytes (as Contents gives).
    std::map<std::string, std::string> Files(const std::string& folder) const {
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : Dir.Contents())
            if (name.starts_with(folder + "/"))
                files[name.substr(folder.size() + 1)] = bytes;
        return files;
    }

    // Makes `name` a day older, so that a file left as it is keeps a time stamp apart.
    void Age(const std::string& name) const {
        std::filesystem::last_write_time(Dir.Path(name),
                                         std::filesystem::last_write_time(Dir.Path(name)) -
                                             std::chrono::hours(24));
    }
};

// Runs with `input` as standard input.
inline TCliResult RunCliWith(const std::vector<std::string>& args, bool errIsTerminal = false,
                             const std::string& input = {}) {
    std::vector<const char*> argv{"cadrelo-cli"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    std::istringstream in(input);
    TCliIO io{out, err, errIsTerminal};
    io.In = &in;
    int status = RunCli(static_cast<int>(argv.size()), argv.data(), io);
    return {status, out.str(), err.str()};
}

} // namespace cadrelo
