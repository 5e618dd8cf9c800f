#include "platform/Secrets.h"

#include <windows.h>

namespace cadrelo {

// Windows writes no core file of its own; what it offers on a crash is the error dialog and its
// report, which could carry the process's memory away: both are turned off.
void DisableCoreDumps() {
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void WipeMemory(void* data, std::size_t size) {
    if (size > 0)
        ::SecureZeroMemory(data, size);
}

// A file here takes the access rules of its folder, which by default (in the user's profile) let
// only the user in; there are no permission bits to look at, so no warning is given.
bool FileOpenToOthers(const std::string& /*path*/) {
    return false;
}

} // namespace cadrelo
