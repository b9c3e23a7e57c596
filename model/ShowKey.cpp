/*
 * Fetches the shortcut through a store made for this one call, with each failure caught here
 * ending in the default.
 */
#include "ShowKey.h"

#include "Errors.h"
#include "LoadPath.h"

std::string ReadShowKey(const TStoreFactory& stores)
{
    std::string key;
    try {
        const std::unique_ptr<ISettingsStore> store = stores();
        if (!store->OpenKey(kSettingsKey, true))
            return kDefaultShowKey;
        key = store->ReadString(kShowKeyValue);
        if (key.empty()) {
            key = kDefaultShowKey;
            // A failed write raises too, and still ends in the default.
            store->WriteString(kShowKeyValue, key);
        }
        store->CloseKey();
    } catch (const Exception&) {
        return kDefaultShowKey;
    }
    return key;
}
