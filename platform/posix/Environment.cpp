/*
 * Copies a variable's value; one set but empty gives an empty string, not nullopt.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace cadrelo {

std::optional<std::string> EnvironmentVariable(const char* name) {
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

} // namespace cadrelo
