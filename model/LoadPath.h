#pragma once

#include "SettingsStore.h"

#include <string>

inline constexpr const char* kSettingsKey = "\\Software\\Quorvel\\Listamo";
inline constexpr const char* kLoadPathValue = "Load Path";
inline constexpr const char* kDefaultLoadPath = "todo.txt";
// Beside the path: the short date format the list was last saved with, and the path of the list
// it was saved to, so that a list stays readable after the user's locale changes.
inline constexpr const char* kDateFormatValue = "Date Format";
inline constexpr const char* kDateFormatPathValue = "Date Format Path";

// The list never depends on the settings: none of these raises. When the store cannot be read
// or written, problem (when given) receives why: the store's own account, naming where it is and
// the system's reason, else the error's message; it is left alone otherwise.

// At the window's creation: the stored path, with the default written back when empty. The
// default also when the store cannot be opened or read: the list is still loaded.
std::string ReadLoadPath(const TStoreFactory& stores, std::string* problem = nullptr);

// At the window's closing: stores a non-empty path.
void StoreLoadPath(const TStoreFactory& stores, const std::string& path, std::string* problem = nullptr);

// The text of the date format the list at path was last saved with; empty when there is none,
// it was stored for another list, or it cannot be read.
std::string ReadSavedDateFormat(const TStoreFactory& stores, const std::string& path);

// After a save of the list at path: the format its dates were written in.
void StoreSavedDateFormat(const TStoreFactory& stores, const std::string& path, const std::string& format,
    std::string* problem = nullptr);
