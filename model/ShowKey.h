#pragma once

#include "SettingsStore.h"

#include <string>

// The desktop-wide key that shows the to-do window, as its name reads ("Ctrl+Alt+Shift+L"),
// stored beside the load path so that the user can change it. The default is one that the
// common desktops leave free.
inline constexpr const char* kShowKeyValue = "Show Key";
inline constexpr const char* kDefaultShowKey = "Ctrl+Alt+Shift+L";

// The stored key, with the default written back when there is none; the default also when the
// store cannot be opened or read, since a missing key must not stop the program.
std::string ReadShowKey(const TStoreFactory& stores);
