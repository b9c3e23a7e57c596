#include "LoadPath.h"

#include "Errors.h"

// Each access makes its own store and releases it when it ends, also when a step raises.

std::string ReadLoadPath(const TStoreFactory& stores)
{
    const std::unique_ptr<ISettingsStore> store = stores();
    if (!store->OpenKey(kSettingsKey, true))
        return {};
    std::string path = store->ReadString(kLoadPathValue);
    if (path.empty()) {
        path = kDefaultLoadPath;
        store->WriteString(kLoadPathValue, path);
    }
    store->CloseKey();
    return path;
}

void StoreLoadPath(const TStoreFactory& stores, const std::string& path)
{
    if (path.empty())
        return;
    const std::unique_ptr<ISettingsStore> store = stores();
    if (store->OpenKey(kSettingsKey, true)) {
        store->WriteString(kLoadPathValue, path);
        store->CloseKey();
    }
}

std::string ReadSavedDateFormat(const TStoreFactory& stores)
{
    try {
        const std::unique_ptr<ISettingsStore> store = stores();
        if (!store->OpenKey(kSettingsKey, true))
            return {};
        std::string format = store->ReadString(kDateFormatValue);
        store->CloseKey();
        return format;
    } catch (const Exception&) {
        return {};
    }
}

void StoreSavedDateFormat(const TStoreFactory& stores, const std::string& format)
{
    try {
        const std::unique_ptr<ISettingsStore> store = stores();
        if (store->OpenKey(kSettingsKey, true)) {
            store->WriteString(kDateFormatValue, format);
            store->CloseKey();
        }
    } catch (const Exception&) {
        // The list is saved; without the hint only a later change of locale can trouble it.
    }
}
