/*
 * Cuts a path after its last '/': "a/b.txt" gives "a/", a bare "b.txt" gives an empty string.
 */
#include "platform/TextFile.h"

namespace cadrelo {

const char PathDelim = '/';

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace cadrelo
