#include "cli/CliCommon.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    cadrelo::TCliIO io{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
    int status = cadrelo::RunCli(argc, argv, io);
    std::cout.flush();
    return status;
}
