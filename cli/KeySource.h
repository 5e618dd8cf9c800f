#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace cadrelo {

// The key text for a command, from the first source that gives one: the first line of the key
// file (when one is named; "-" is `standardInput`), the environment variable CADRELO_KEY, the
// default key setting. Never from the arguments, where every user of the machine can read it. A key
// written as UTF-8 text gives the bytes the window gives for the same characters (their Latin-1
// codes).
//
// A key file that cannot be read, is UTF-16 text or holds no key, a CADRELO_KEY that is set but
// empty, a settings file that cannot be read or understood, or a key with a character beyond
// Latin-1 raises an exception; no message names the key itself. Notices go to `notices`, one line
// each with the program's prefix: that the shipped default key is in use, and that a key file or
// the settings file is open to other users.
std::string ResolveKeyText(const std::string& keyFile, std::ostream& notices,
                           std::istream* standardInput = nullptr);

// The same from the key file or CADRELO_KEY alone, for a key that must be given on purpose (the
// new key of a rekey): nothing when neither is given, never the default key setting.
std::optional<std::string> GivenKeyText(const std::string& keyFile, std::ostream& notices,
                                        std::istream* standardInput = nullptr);

} // namespace cadrelo
