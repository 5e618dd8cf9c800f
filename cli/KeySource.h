#pragma once

#include <string>

namespace cadrelo {

// The key text for a command, from the first source that gives one: the first line of the key
// file (when one is named), the environment variable CADRELO_KEY, the default key setting. Never
// from the arguments, where every user of the machine can read it. A key file that cannot be read
// or holds no key, or a CADRELO_KEY that is set but empty, raises an exception; no message names
// the key itself.
std::string ResolveKeyText(const std::string& keyFile);

} // namespace cadrelo
