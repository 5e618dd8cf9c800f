#include "platform/Console.h"

#include <unistd.h>

namespace cadrelo {

// Standard streams carry bytes as they are here already, and a crash opens no dialog.
void PrepareCommandLineProcess() {}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace cadrelo
