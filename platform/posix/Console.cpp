#include "platform/Console.h"

#include <unistd.h>

namespace cadrelo {

// Standard streams carry bytes as they are here already, and a crash opens no dialog.
void PrepareCommandLineProcess() {}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace cadrelo
