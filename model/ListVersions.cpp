/*
 * Keeps numbered copies of a list's bytes in a folder derived from the list's path, and picks the
 * base for a merge from such a history. Keep writes a copy and then prunes, using Versions both to
 * find the next number and to see what may go. Versions rebuilds the history from the file names
 * alone, so numbers and kinds are stored nowhere else. ChooseBase touches no files itself: it
 * expects kinds oldest first, the order Versions gives, and gets records through its callback.
 */
#include "ListVersions.h"

#include "DateTimeParts.h"
#include "FileContent.h"
#include "ListFile.h"
#include "ListMerge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Each version's file: its sequence number, so that names sort by age, and its kind.
constexpr int kSequenceDigits = 10;

const char* KindName(TVersionKind kind)
{
    switch (kind) {
    case TVersionKind::Read:
        return "read";
    case TVersionKind::Written:
        return "written";
    case TVersionKind::Merged:
        return "merged";
    }
    return "read";
}

// Takes 0000000012-merged.txt apart into 12 and Merged. The outputs are set only on a match, and
// ten digits always fit in 64 bits, so stoull cannot overflow here.
bool ParseName(const std::string& name, uint64_t& sequence, TVersionKind& kind)
{
    // The size test must come first: it keeps the index and the digit range inside the name.
    if (name.size() < kSequenceDigits + 2 || name[kSequenceDigits] != '-'
        || !std::all_of(
            name.begin(), name.begin() + kSequenceDigits, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::string rest = name.substr(kSequenceDigits + 1);
    for (TVersionKind candidate : { TVersionKind::Read, TVersionKind::Written, TVersionKind::Merged })
        if (rest == std::string(KindName(candidate)) + ".txt") {
            kind = candidate;
            sequence = std::stoull(name.substr(0, kSequenceDigits));
            return true;
        }
    return false;
}

// The 64-bit FNV-1a hash of the list's path, in hex: one folder per list, whatever its name.
std::string PathKey(const std::string& path)
{
    uint64_t hash = 14695981039346656037ull;
    // Unsigned, so that bytes above 127 are not sign-extended into the upper bits of the hash.
    for (unsigned char c : path)
        hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Creates the folder and those above it that are missing, each private to the user.
bool MakePrivateFolder(const fs::path& folder)
{
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        // The umask can take bits away from mkdir's mode, so chmod sets it exactly. A folder that
        // already exists keeps the mode it has.
        if (::mkdir(partial.c_str(), 0700) == 0) {
            ::chmod(partial.c_str(), 0700);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    // EEXIST also comes back when a plain file has the name, hence this last check.
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

// The null bytes keep the texts apart: subject "ab" with description "c" gets another key than "a"
// with "bc".
std::string RecordKey(const TTodoItem& item)
{
    std::string key = item.Subject;
    key += '\0';
    key += item.Description;
    key += '\0';
    key += item.Completed ? '1' : '0';
    key += std::to_string(static_cast<long long>(DateOf(item.StartDate)));
    return key;
}

// Order counts. Sizes are compared first because std::equal would otherwise read past the end of a
// shorter b.
bool SameRecords(const std::vector<TTodoItem>& a, const std::vector<TTodoItem>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameRecord);
}

} // namespace

TListVersions::TListVersions(std::string folder)
    : FFolder(std::move(folder))
{
}

std::string TListVersions::ListFolder(const std::string& listPath) const
{
    return (fs::path(FFolder) / PathKey(listPath)).string();
}

bool TListVersions::Keep(const std::string& listPath, const std::string& bytes, TVersionKind kind)
{
    try {
        const std::string folder = ListFolder(listPath);
        if (!MakePrivateFolder(folder))
            return false;
        const std::vector<TVersion> versions = Versions(listPath);
        // Stays 0 for a list without versions, so its first file gets number 1.
        uint64_t sequence = 0;
        if (!versions.empty()) {
            TVersionKind ignored;
            ParseName(fs::path(versions.back().Path).filename().string(), sequence, ignored);
            // The size says most often that the bytes differ, without reading them.
            std::error_code sizeError;
            // The kind must match too: bytes written and later read again are kept a second time
            // as Read, which ChooseBase accepts without looking at the records.
            if (versions.back().Kind == kind && fs::file_size(versions.back().Path, sizeError) == bytes.size()
                && !sizeError && ReadFileBytes(versions.back().Path) == bytes)
                return true;
        }
        char name[64];
        std::snprintf(name, sizeof name, "%0*llu-%s.txt", kSequenceDigits,
            static_cast<unsigned long long>(sequence + 1), KindName(kind));
        bool given = false;
        // All the bytes go out in the first call; a later one leaves piece untouched.
        ReplaceFile((fs::path(folder) / name).string(), [&](std::string& piece) {
            if (!given)
                piece = bytes;
            given = true;
            return false;
        });
        // The oldest go once the new one is safely there.
        // The newest version read or merged stays however many saves came after it: the last
        // one both sides had is the base a conflict copy needs, and saves come a moment after
        // each change.
        const std::vector<TVersion> kept = Versions(listPath);
        // One past the last index, so nothing is spared when every version is Written.
        size_t shared = kept.size();
        for (size_t i = kept.size(); i-- > 0;)
            if (kept[i].Kind != TVersionKind::Written) {
                shared = i;
                break;
            }
        // The sum avoids unsigned wraparound: with 3 versions, kept.size() - kMaxVersions would be
        // huge.
        for (size_t i = 0; i + kMaxVersions < kept.size(); ++i) {
            if (i == shared)
                continue;
            std::error_code ec;
            fs::remove(kept[i].Path, ec);
        }
        return true;
    } catch (...) {
        return false;
    }
}

std::vector<TListVersions::TVersion> TListVersions::Versions(const std::string& listPath) const
{
    std::vector<std::pair<uint64_t, TVersion>> found;
    std::error_code ec;
    const fs::path folder = ListFolder(listPath);
    // A missing folder sets ec at once and gives an empty history.
    for (fs::directory_iterator entries(folder, ec); !ec && entries != fs::directory_iterator();
         entries.increment(ec)) {
        uint64_t sequence;
        TVersionKind kind;
        std::error_code statusError;
        // symlink_status does not follow links, so a link is left out even when its name fits.
        if (ParseName(entries->path().filename().string(), sequence, kind)
            && fs::is_regular_file(entries->symlink_status(statusError)))
            found.push_back({ sequence, { entries->path().string(), kind } });
    }
    // Directory entries come in no set order, and Keep relies on back() being the newest.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TVersion> versions;
    for (auto& [sequence, version] : found)
        versions.push_back(std::move(version));
    return versions;
}

int32_t ChooseBase(const std::vector<TVersionKind>& kinds,
    const std::function<std::vector<TTodoItem>(int32_t)>& records, const std::vector<TTodoItem>& ours,
    const std::vector<TTodoItem>& theirs)
{
    const int32_t count = static_cast<int32_t>(kinds.size());
    std::vector<std::vector<TTodoItem>> read(kinds.size());
    std::vector<bool> loaded(kinds.size(), false);
    // Loads each version at most once, as both loops may ask for it. The references stay valid
    // because read is never resized.
    const auto recordsOf = [&](int32_t i) -> const std::vector<TTodoItem>& {
        if (!loaded[static_cast<size_t>(i)]) {
            read[static_cast<size_t>(i)] = records(i);
            loaded[static_cast<size_t>(i)] = true;
        }
        return read[static_cast<size_t>(i)];
    };
    int32_t start = count - 1;
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<TTodoItem>& version = recordsOf(i);
        if (SameRecords(version, ours) || SameRecords(version, theirs)) {
            // If version 2 is the first match, the walk starts at 1. A match at 0 gives -1, which
            // skips the walk.
            start = i - 1;
            break;
        }
    }
    std::unordered_set<std::string> inOurs, inTheirs;
    bool keyed = false;
    for (int32_t i = start; i >= 0; --i) {
        const TVersionKind kind = kinds[static_cast<size_t>(i)];
        if (kind == TVersionKind::Read || kind == TVersionKind::Merged)
            return i;
        // The key sets are built only once a Written version has to be checked.
        if (!keyed) {
            for (const TTodoItem& item : ours)
                inOurs.insert(RecordKey(item));
            for (const TTodoItem& item : theirs)
                inTheirs.insert(RecordKey(item));
            keyed = true;
        }
        const std::vector<TTodoItem>& version = recordsOf(i);
        // An empty version passes. Sets hold no counts, so a record twice in the version needs to
        // be only once in each side.
        if (std::all_of(version.begin(), version.end(), [&](const TTodoItem& item) {
                const std::string key = RecordKey(item);
                return inOurs.count(key) && inTheirs.count(key);
            }))
            return i;
    }
    return -1;
}
