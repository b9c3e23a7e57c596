#pragma once

#include "SettingsStore.h"

#include <string>

inline constexpr const char* kSettingsKey = "\\Software\\Quorvel\\Listamo";
inline constexpr const char* kLoadPathValue = "Load Path";
inline constexpr const char* kDefaultLoadPath = "todo.txt";
// Beside the path: the short date format the list was last saved with, so that a list stays
// readable after the user's locale changes.
inline constexpr const char* kDateFormatValue = "Date Format";

// At the window's creation: the stored path, with the default written back when empty.
// Empty when the store cannot be opened.
std::string ReadLoadPath(const TStoreFactory& stores);

// At the window's closing: stores a non-empty path (nothing when the store cannot be opened).
void StoreLoadPath(const TStoreFactory& stores, const std::string& path);

// The stored date format's text; empty when there is none or it cannot be read, since it only
// helps reading dates and must never stop the list from loading.
std::string ReadSavedDateFormat(const TStoreFactory& stores);

// After a save: the format the dates were written in. Nothing when the store cannot be opened
// or written: the list is saved already, and this is only a help for reading it.
void StoreSavedDateFormat(const TStoreFactory& stores, const std::string& format);
