#include "ListVersions.h"

#include "DateTimeParts.h"
#include "ListFile.h"
#include "ListMerge.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {
// FNV-1a: a short, stable folder name for any path.
std::string Hash(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

char KindLetter(TVersionKind kind)
{
    switch (kind) {
    case TVersionKind::Read:
        return 'r';
    case TVersionKind::Written:
        return 'w';
    case TVersionKind::Merged:
        return 'm';
    }
    return 'r';
}

// Version files are named "<sequence, 12 digits>-<kind letter>.txt".
bool ParseName(const std::string& name, uint64_t& sequence, TVersionKind& kind)
{
    if (name.size() != 18 || name[12] != '-' || name.substr(14) != ".txt")
        return false;
    if (!std::all_of(name.begin(), name.begin() + 12, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    sequence = std::stoull(name.substr(0, 12));
    switch (name[13]) {
    case 'r':
        kind = TVersionKind::Read;
        return true;
    case 'w':
        kind = TVersionKind::Written;
        return true;
    case 'm':
        kind = TVersionKind::Merged;
        return true;
    }
    return false;
}

std::string BytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What SameRecord compares, as one text.
std::string RecordKey(const TTodoItem& item)
{
    return item.Subject + '\0' + item.Description + '\0' + (item.Completed ? 'x' : '-')
        + std::to_string(static_cast<int64_t>(DateOf(item.StartDate)));
}

std::unordered_set<std::string> KeysOf(const std::vector<TTodoItem>& items)
{
    std::unordered_set<std::string> keys;
    keys.reserve(items.size());
    for (const TTodoItem& item : items)
        keys.insert(RecordKey(item));
    return keys;
}

bool SameRecords(const std::vector<TTodoItem>& a, const std::vector<TTodoItem>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameRecord);
}
} // namespace

TListVersions::TListVersions(std::string folder)
    : FFolder(std::move(folder))
{
}

std::string TListVersions::FolderOf(const std::string& listPath) const
{
    return FFolder + "/" + Hash(listPath);
}

std::vector<TListVersions::TVersion> TListVersions::Versions(const std::string& listPath) const
{
    std::vector<std::pair<uint64_t, TVersion>> found;
    std::error_code ec;
    for (fs::directory_iterator entry(FolderOf(listPath), ec), end; !ec && entry != end; entry.increment(ec)) {
        uint64_t sequence = 0;
        TVersionKind kind = TVersionKind::Read;
        if (ParseName(entry->path().filename().string(), sequence, kind))
            found.push_back({ sequence, { entry->path().string(), kind } });
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TVersion> versions;
    for (auto& [sequence, version] : found)
        versions.push_back(std::move(version));
    return versions;
}

bool TListVersions::Keep(const std::string& listPath, const std::string& bytes, TVersionKind kind)
{
    if (FFolder.empty())
        return false;
    try {
        const std::string folder = FolderOf(listPath);
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            return false;
        // Lists are the user's own: nobody else reads their old versions either.
        ::chmod(FFolder.c_str(), 0700);
        ::chmod(folder.c_str(), 0700);
        const std::vector<TVersion> versions = Versions(listPath);
        uint64_t next = 0;
        if (!versions.empty()) {
            const TVersion& newest = versions.back();
            uint64_t sequence = 0;
            TVersionKind newestKind = TVersionKind::Read;
            ParseName(fs::path(newest.Path).filename().string(), sequence, newestKind);
            if (newest.Kind == kind && BytesOf(newest.Path) == bytes)
                return true;
            next = sequence + 1;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%012llu-%c.txt", static_cast<unsigned long long>(next), KindLetter(kind));
        ReplaceFile(folder + "/" + name, [&](std::string& piece) {
            piece = bytes;
            return false;
        });
        for (size_t i = 0; i + kMostKept < versions.size() + 1; ++i)
            fs::remove(versions[i].Path, ec);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int32_t ChooseBase(const std::vector<TVersionKind>& kinds,
    const std::function<std::vector<TTodoItem>(int32_t)>& records, const std::vector<TTodoItem>& ours,
    const std::vector<TTodoItem>& theirs)
{
    const int32_t count = static_cast<int32_t>(kinds.size());
    std::vector<std::vector<TTodoItem>> read(kinds.size());
    std::vector<bool> loaded(kinds.size(), false);
    const auto recordsOf = [&](int32_t i) -> const std::vector<TTodoItem>& {
        if (!loaded[static_cast<size_t>(i)]) {
            read[static_cast<size_t>(i)] = records(i);
            loaded[static_cast<size_t>(i)] = true;
        }
        return read[static_cast<size_t>(i)];
    };
    int32_t start = count;
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<TTodoItem>& version = recordsOf(i);
        if (SameRecords(version, ours) || SameRecords(version, theirs)) {
            start = i;
            break;
        }
    }
    std::unordered_set<std::string> oursKeys;
    std::unordered_set<std::string> theirsKeys;
    for (int32_t i = start - 1; i >= 0; --i) {
        if (kinds[static_cast<size_t>(i)] != TVersionKind::Written)
            return i;
        if (oursKeys.empty() && theirsKeys.empty()) {
            oursKeys = KeysOf(ours);
            theirsKeys = KeysOf(theirs);
        }
        const std::vector<TTodoItem>& version = recordsOf(i);
        if (std::all_of(version.begin(), version.end(), [&](const TTodoItem& item) {
                const std::string key = RecordKey(item);
                return oursKeys.count(key) > 0 && theirsKeys.count(key) > 0;
            }))
            return i;
    }
    return -1;
}
