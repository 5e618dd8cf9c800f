#pragma once

// Runs cadrelo-cli in-process with captured streams.

#include "cli/CliCommon.h"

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
