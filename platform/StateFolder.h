#pragma once

#include <string>

// The program's folder for state that is not settings: $XDG_STATE_HOME/listamo, else
// ~/.local/state/listamo. Empty when neither HOME nor XDG_STATE_HOME names a folder.
std::string StateFolder();
