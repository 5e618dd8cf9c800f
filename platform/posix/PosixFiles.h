#pragma once

#include "platform/FileStatus.h"

#include <cerrno>
#include <sys/types.h>

namespace cadrelo {

// What the POSIX host's files share.

// Calls `call` again for as long as a signal interrupts it (-1 with EINTR); returns what it
// returned last.
template <class TCall> auto RetryOnInterrupt(TCall call) {
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

// Takes a flock (LOCK_SH or LOCK_EX) without waiting. False, with errno set, only when another
// holder stands in the way; a file system without locks lets the file be used unlocked.
bool TryLock(int handle, int operation);

// What a file of mode `mode` (st_mode) is.
TFileKind KindOfMode(mode_t mode);

} // namespace cadrelo
