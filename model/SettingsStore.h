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
    // Opens the key for reading only, for a store that cannot be written; false when it cannot
    // be read either.
    virtual bool OpenKeyToRead(const std::string&) { return false; }
    // Why the last operation failed, naming where the store is ("<path>: <reason>"); empty when
    // the store cannot tell.
    virtual std::string Problem() const { return {}; }
};

using TStoreFactory = std::function<std::unique_ptr<ISettingsStore>()>;

// The messages of a store's failures, naming the value.
inline std::string InvalidDataTypeMessage(const std::string& name)
{
    return "Invalid data type for '" + name + "'";
}
inline std::string GetDataFailedMessage(const std::string& name)
{
    return "Failed to get data for '" + name + "'";
}
inline std::string SetDataFailedMessage(const std::string& name)
{
    return "Failed to set data for '" + name + "'";
}
