#include "platform/Console.h"

#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cadrelo {

// Standard streams carry bytes as they are here already, and a crash opens no dialog. A reader of
// standard output that goes away (a pipe into head) must not kill a run half-way through its
// files: the write fails instead, and the command says so at its end.
void PrepareCommandLineProcess() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

int StandardOutputColumns() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) != 1 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace cadrelo
