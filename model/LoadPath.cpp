#include "LoadPath.h"

#include "Errors.h"

namespace {

void Note(std::string* problem, const ISettingsStore& store, const std::string& fallback)
{
    if (problem == nullptr)
        return;
    const std::string told = store.Problem();
    *problem = told.empty() ? fallback : told;
}

// Makes a store for this one access, runs step on the program's key when it opens, and
// releases the store when it ends. With toRead, a store that cannot be written is still read.
// False, with the problem noted, when the key could not be opened for writing or step raised.
// step is told whether the store may be written.
bool WithSettingsKey(const TStoreFactory& stores,
    const std::function<void(ISettingsStore&, bool writable)>& step, std::string* problem,
    bool toRead = false)
{
    const std::unique_ptr<ISettingsStore> store = stores();
    try {
        if (!store->OpenKey(kSettingsKey, true)) {
            Note(problem, *store, "the settings cannot be written");
            if (toRead && store->OpenKeyToRead(kSettingsKey)) {
                step(*store, false);
                store->CloseKey();
            }
            return false;
        }
        step(*store, true);
        store->CloseKey();
        return true;
    } catch (const Exception& e) {
        Note(problem, *store, e.what());
    }
    return false;
}

} // namespace

std::string ReadLoadPath(const TStoreFactory& stores, std::string* problem)
{
    std::string path;
    WithSettingsKey(
        stores,
        [&](ISettingsStore& store, bool writable) {
            path = store.ReadString(kLoadPathValue);
            if (path.empty() && writable) {
                path = kDefaultLoadPath;
                store.WriteString(kLoadPathValue, path);
            }
        },
        problem, true);
    return path.empty() ? kDefaultLoadPath : path;
}

void StoreLoadPath(const TStoreFactory& stores, const std::string& path, std::string* problem)
{
    if (path.empty())
        return;
    WithSettingsKey(
        stores, [&](ISettingsStore& store, bool) { store.WriteString(kLoadPathValue, path); }, problem);
}

std::string ReadSavedDateFormat(const TStoreFactory& stores, const std::string& path)
{
    std::string format;
    WithSettingsKey(
        stores,
        [&](ISettingsStore& store, bool) {
            format = store.ReadString(kDateFormatValue);
            // Settings of before the path was kept beside it speak of the stored list.
            std::string savedPath = store.ReadString(kDateFormatPathValue);
            if (savedPath.empty())
                savedPath = store.ReadString(kLoadPathValue);
            if (savedPath != path)
                format.clear();
        },
        nullptr, true);
    return format;
}

void StoreSavedDateFormat(
    const TStoreFactory& stores, const std::string& path, const std::string& format, std::string* problem)
{
    WithSettingsKey(
        stores,
        [&](ISettingsStore& store, bool) {
            store.WriteString(kDateFormatValue, format);
            store.WriteString(kDateFormatPathValue, path);
        },
        problem);
}
