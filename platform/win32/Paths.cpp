#include "platform/TextFile.h"

namespace cadrelo {

const char PathDelim = '\\';

// "\" and "/" both separate folders; "C:name" is a name in the current folder of drive C.
std::string FolderOf(const std::string& path) {
    auto separator = path.find_last_of("\\/");
    if (separator == std::string::npos && path.size() >= 2 && path[1] == ':')
        separator = 1;
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

} // namespace cadrelo
