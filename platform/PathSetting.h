#pragma once

#include <string>

namespace cadrelo {

// The PATH that new programs get, as Windows keeps it in the registry: the user's
// (HKCU\Environment) or the machine's (HKLM\SYSTEM\CurrentControlSet\Control\Session
// Manager\Environment, which needs an administrator). Windows' alone: elsewhere each call raises an
// Exception saying so.
enum class TPathScope { User, Machine };

// Puts `folder` (UTF-8) at the end of the scope's PATH unless it is there already, or takes every
// entry naming it away. The value is read whole, whatever its length, and written back with its
// type (REG_EXPAND_SZ or REG_SZ; a new value is REG_EXPAND_SZ) and every other entry as it was; a
// user's PATH left empty is deleted. When the value changed, the running programs are told
// (WM_SETTINGCHANGE "Environment"). True when it changed. A value that cannot be read whole, is
// no text, or would grow past the 32,767 characters of a variable raises an Exception and is left
// alone.
bool AddToPath(const std::string& folder, TPathScope scope);
bool RemoveFromPath(const std::string& folder, TPathScope scope);

} // namespace cadrelo
