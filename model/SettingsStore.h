#pragma once

#include <functional>
#include <memory>
#include <string>

// The few operations of a settings store that the stored load path needs. A store is made
// for one access and released at once.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // Opens the key for reading and writing, creating it if allowed; false when the store
    // cannot be written.
    virtual bool OpenKey(const std::string& key, bool canCreate) = 0;
    // Empty when the value is missing; raises ERegistryException "Invalid data type for '%s'"
    // or "Failed to get data for '%s'".
    virtual std::string ReadString(const std::string& name) = 0;
    // Raises ERegistryException "Failed to set data for '%s'".
    virtual void WriteString(const std::string& name, const std::string& value) = 0;
    virtual void CloseKey() = 0;
};

using TStoreFactory = std::function<std::unique_ptr<ISettingsStore>()>;
