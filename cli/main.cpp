#include "cli/CliCommon.h"
#include "platform/Console.h"
#include "platform/Secrets.h"

#include <iostream>

int main(int argc, char** argv) {
    // Keys and passwords pass through this process: a crash must not write them to a core file.
    cadrelo::DisableCoreDumps();
    cadrelo::PrepareCommandLineProcess();
    std::ios::sync_with_stdio(false);
    cadrelo::TCliIO io{std::cout, std::cerr, cadrelo::StandardErrorIsTerminal()};
    io.In = &std::cin;
    int status = cadrelo::RunCli(argc, argv, io);
    std::cout.flush();
    return status;
}
