// Preloaded into the program, this makes it run as on a network file system that cannot exchange
// two names (NFS, CIFS; exFAT cannot either): renameat2 refuses RENAME_EXCHANGE as they do, and
// every change of name takes a round trip's time, so that a kill may fall between two of them.
// Built with CADRELO_SHIM_NO_LINKS, it makes the program run as on exFAT through FUSE: no unnamed
// files (O_TMPFILE), no hard links, no rename that never replaces (RENAME_NOREPLACE), and a file
// created takes a round trip's time too.

// The library's own open, never the checking wrapper that fortified headers put in its place.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdarg>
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

#ifdef CADRELO_SHIM_NO_LINKS
constexpr unsigned Refused = RENAME_EXCHANGE | RENAME_NOREPLACE;
#else
constexpr unsigned Refused = RENAME_EXCHANGE;
#endif

} // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
    if (flags & Refused) {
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

#ifdef CADRELO_SHIM_NO_LINKS

extern "C" int link(const char*, const char*) {
    errno = EPERM;
    return -1;
}

extern "C" int linkat(int, const char*, int, const char*, int) {
    errno = EPERM;
    return -1;
}

namespace {

// open and openat as the file system answers them: O_TMPFILE refused, a creation one round trip.
template <typename TOpen, typename... TFolder>
int OpenHere(TOpen next, const char* path, int flags, mode_t mode, TFolder... folder) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int handle = next(folder..., path, flags, mode);
    return (flags & O_CREAT) != 0 ? AfterRoundTrip(handle) : handle;
}

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t)
                                                                      : 0;
}

} // namespace

#define CADRELO_SHIM_OPEN(NAME)                                                                    \
    extern "C" int NAME(const char* path, int flags, ...) {                                        \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = ModeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        static const auto next = Next<int (*)(const char*, int, mode_t)>(#NAME);                   \
        return OpenHere(next, path, flags, mode);                                                  \
    }
#define CADRELO_SHIM_OPENAT(NAME)                                                                  \
    extern "C" int NAME(int folder, const char* path, int flags, ...) {                            \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = ModeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        static const auto next = Next<int (*)(int, const char*, int, mode_t)>(#NAME);              \
        return OpenHere(next, path, flags, mode, folder);                                          \
    }

CADRELO_SHIM_OPEN(open)
CADRELO_SHIM_OPEN(open64)
CADRELO_SHIM_OPENAT(openat)
CADRELO_SHIM_OPENAT(openat64)

#endif
