// Preloaded into the program, this makes it run as on a network file system that cannot exchange
// two names (NFS, CIFS; exFAT cannot either): renameat2 refuses RENAME_EXCHANGE as they do, and
// every change of name takes a round trip's time, so that a kill may fall between two of them.

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

constexpr useconds_t RoundTrip = 1500;

template <typename TFunction> TFunction Next(const char* name) {
    return reinterpret_cast<TFunction>(::dlsym(RTLD_NEXT, name));
}

int AfterRoundTrip(int result) {
    const int err = errno;
    ::usleep(RoundTrip);
    errno = err;
    return result;
}

} // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
    if (flags & RENAME_EXCHANGE) {
        errno = EINVAL;
        return -1;
    }
    static const auto next =
        Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return AfterRoundTrip(next(fromFolder, from, toFolder, to, flags));
}

extern "C" int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return AfterRoundTrip(next(from, to));
}
