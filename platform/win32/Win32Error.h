#pragma once

#include <windows.h>

namespace cadrelo {

// The errno value for a Win32 error code, so that every host reports failures in the same terms
// (and in the same words, through SystemReason).
int ErrnoOf(DWORD error);

// Sets errno from GetLastError() and returns -1, for the file primitives' failures.
int FailWithLastError();

// The C runtime descriptor that owns `handle` from now on (opened with `flags`, always binary), or
// -1 with errno set and the handle closed.
int Adopt(HANDLE handle, int flags);

} // namespace cadrelo
