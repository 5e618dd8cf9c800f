#pragma once

#include <optional>
#include <string>

namespace cadrelo {

// The value of an environment variable, or nothing when it is unset. On Windows it is read as
// UTF-16 and given as UTF-8, as every text inside the program, so that no character of it passes
// through the ANSI code page; elsewhere it is the bytes as they are.
std::optional<std::string> EnvironmentVariable(const char* name);

} // namespace cadrelo
