#include "cli/CliCommon.h"
#include "platform/Console.h"
#include "platform/Secrets.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Keys and passwords pass through this process: a crash must not write them to a core file.
    cadrelo::DisableCoreDumps();
    // Before the streams are readied: it gives them buffers of their own.
    std::ios::sync_with_stdio(false);
    cadrelo::PrepareCommandLineProcess();
    cadrelo::TCliIO io{std::cout, std::cerr, cadrelo::StandardErrorIsTerminal()};
    io.In = &std::cin;
    io.Columns = cadrelo::StandardOutputColumns();
    std::vector<std::string> arguments = cadrelo::ProgramArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int status = cadrelo::RunCli(int(arguments.size()), pointers.data(), io);
    std::cout.flush();
    return status;
}
