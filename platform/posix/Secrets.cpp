#include "platform/Secrets.h"

#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace cadrelo {

void DisableCoreDumps() {
    // Either one alone leaves a way: the limit can be raised again by the process, and a
    // non-dumpable process may still be given a core by a core pattern pipe.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

void WipeMemory(void* data, std::size_t size) {
    if (size > 0)
        ::explicit_bzero(data, size);
}

bool FileOpenToOthers(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    return (status.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0;
}

} // namespace cadrelo
