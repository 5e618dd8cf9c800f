#pragma once

#include <string>

namespace cadrelo {

// The folder that holds the user's settings: $XDG_CONFIG_HOME, else $HOME/.config, else the
// .config folder in the home folder that the user database gives. Only an absolute path counts, so
// that settings are never read from whatever the current folder is. Empty when there is none.
// On Windows: %APPDATA%, when it is absolute.
std::string UserConfigFolder();

} // namespace cadrelo
