/*
 * Looks a variable up by its wide name and gives its value in UTF-8, or nullopt when it is not
 * set.
 */
#include "platform/Environment.h"

#include "platform/win32/WideNames.h"

#include <cstdlib>

namespace cadrelo {

std::optional<std::string> EnvironmentVariable(const char* name) {
    if (const wchar_t* value = ::_wgetenv(WideFromUtf8(name).c_str()))
        return Utf8FromWide(value);
    return std::nullopt;
}

} // namespace cadrelo
