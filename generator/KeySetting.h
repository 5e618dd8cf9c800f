#pragma once

#include <string>

namespace cadrelo {

// The default encryption key is a setting shared by the window and the command line. It lives in
// the settings file; when that file does not set it, the shipped value is used.

// The settings file: $XDG_CONFIG_HOME/cadrelo/cadrelo.conf, else
// ~/.config/cadrelo/cadrelo.conf.
std::string SettingsFilePath();

// The default key text.
std::string DefaultKeyText();

} // namespace cadrelo
