/*
 * Reads and raises the process's soft limit on open descriptors; 0 stands for both an unlimited
 * limit and a failed query.
 */
#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

namespace cadrelo {

std::size_t OpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Read back, so that a refused raise still returns the limit in force.
    return OpenFileLimit();
}

} // namespace cadrelo
