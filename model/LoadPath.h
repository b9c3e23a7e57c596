#pragma once

#include "SettingsStore.h"

#include <string>

inline constexpr const char* kSettingsKey = "\\Software\\Quorvel\\Listamo";
inline constexpr const char* kLoadPathValue = "Load Path";
inline constexpr const char* kDefaultLoadPath = "todo.txt";

// At the window's creation: the stored path, with the default written back when empty.
// Empty when the store cannot be opened.
std::string ReadLoadPath(const TStoreFactory& stores);

// At the window's closing: stores a non-empty path (nothing when the store cannot be opened).
void StoreLoadPath(const TStoreFactory& stores, const std::string& path);
