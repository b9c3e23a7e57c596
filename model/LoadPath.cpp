#include "LoadPath.h"

#include "Errors.h"

namespace {

// Makes a store for this one access, runs step on the program's key when it opens, and
// releases the store when it ends, also when a step raises.
void WithSettingsKey(const TStoreFactory& stores, const std::function<void(ISettingsStore&)>& step)
{
    const std::unique_ptr<ISettingsStore> store = stores();
    if (!store->OpenKey(kSettingsKey, true))
        return;
    step(*store);
    store->CloseKey();
}

} // namespace

std::string ReadLoadPath(const TStoreFactory& stores)
{
    std::string path;
    WithSettingsKey(stores, [&](ISettingsStore& store) {
        path = store.ReadString(kLoadPathValue);
        if (path.empty()) {
            path = kDefaultLoadPath;
            store.WriteString(kLoadPathValue, path);
        }
    });
    return path;
}

void StoreLoadPath(const TStoreFactory& stores, const std::string& path)
{
    if (path.empty())
        return;
    WithSettingsKey(stores, [&](ISettingsStore& store) { store.WriteString(kLoadPathValue, path); });
}

std::string ReadSavedDateFormat(const TStoreFactory& stores)
{
    std::string format;
    try {
        WithSettingsKey(stores, [&](ISettingsStore& store) { format = store.ReadString(kDateFormatValue); });
    } catch (const Exception&) {
        return {};
    }
    return format;
}

void StoreSavedDateFormat(const TStoreFactory& stores, const std::string& format)
{
    try {
        WithSettingsKey(stores, [&](ISettingsStore& store) { store.WriteString(kDateFormatValue, format); });
    } catch (const Exception&) {
        // The list is saved; without the hint only a later change of locale can trouble it.
    }
}
