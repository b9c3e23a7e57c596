#include "ListSync.h"

#include "ConflictCopies.h"
#include "FileContent.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// At most this many tries when the file keeps changing between reading and writing it.
constexpr int kAttempts = 3;

uint64_t FolderDevice(const std::string& path)
{
    const fs::path folder = fs::path(AbsolutePath(path)).parent_path();
    struct stat status { };
    return ::stat(folder.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_dev) : 0;
}

size_t DigestOf(const std::string& bytes)
{
    return std::hash<std::string>()(bytes);
}

// Holds an exclusive lock on the list's folder while it lives, so that two copies of the
// program on this machine (two desktops) never read, merge and write the same list at once; it
// gives up after a moment rather than wait on a copy that hangs. Other writers do not take it.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& path)
    {
        const fs::path folder = fs::path(AbsolutePath(path)).parent_path();
        FFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; FFolder >= 0 && i < 200; ++i) {
            if (::flock(FFolder, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            ::usleep(10000);
        }
    }
    ~TFolderLock()
    {
        if (FFolder >= 0)
            ::close(FFolder);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int FFolder = -1;
};

std::vector<TMergedItem> Unchanged(const TTodoList& list)
{
    std::vector<TMergedItem> items;
    items.reserve(static_cast<size_t>(list.Count()));
    int32_t p = 0;
    for (const TTodoItem& item : list.Items())
        items.push_back({ item, p++, false });
    return items;
}

bool IsUnchanged(const std::vector<TMergedItem>& items, const TTodoList& list)
{
    if (static_cast<int32_t>(items.size()) != list.Count())
        return false;
    int32_t p = 0;
    for (const TTodoItem& item : list.Items()) {
        const TMergedItem& merged = items[static_cast<size_t>(p)];
        if (merged.OursIndex != p || !SameRecord(merged.Item, item))
            return false;
        ++p;
    }
    return true;
}

std::vector<TTodoItem> RecordsOf(const std::vector<TMergedItem>& items)
{
    std::vector<TTodoItem> records;
    records.reserve(items.size());
    for (const TMergedItem& item : items)
        records.push_back(item.Item);
    return records;
}

void Count(const TMergeResult& merge, TSyncResult& result)
{
    result.Conflicts += merge.ConflictCount;
    for (const TMergedItem& item : merge.Items)
        if (item.Conflict)
            result.ConflictSubjects.push_back(item.Item.Subject);
}
} // namespace

std::vector<TTodoItem> Records(const TTodoList& list)
{
    std::vector<TTodoItem> records;
    records.reserve(list.Items().size());
    for (const TTodoItem& item : list.Items())
        records.push_back(item);
    return records;
}

TTodoList ListOfMerge(const std::vector<TMergedItem>& merged, const TTodoList& ours)
{
    TTodoList list;
    list.FNextID = ours.FNextID;
    list.Reserve(static_cast<int32_t>(merged.size()));
    for (const TMergedItem& item : merged) {
        TTodoItem copy = item.Item;
        copy.ID = item.OursIndex >= 0 ? ours.Item(item.OursIndex).ID : list.FNextID++;
        list.Append(std::move(copy));
    }
    return list;
}

TTodoList MergeIntoList(const TTodoList& base, const TTodoList& ours, const TTodoList& theirs)
{
    return ListOfMerge(MergeLists(Records(base), Records(ours), Records(theirs)).Items, ours);
}

TListSync::TListSync(TDateText dates, std::string versionsFolder, TReader reader)
    : FDates(std::move(dates))
    , FReader(std::move(reader))
    , FKeepVersions(!versionsFolder.empty())
    , FVersions(std::move(versionsFolder))
{
}

void TListSync::KeepVersion(const std::string& path, const std::string& bytes, TVersionKind kind)
{
    if (FKeepVersions)
        FVersions.Keep(AbsolutePath(path), bytes, kind);
}

void TListSync::Loaded(const std::string& path, const TTodoList& items, bool complete)
{
    FHistory.Read(path, complete);
    std::error_code ec;
    FBase = { path, items, true, fs::exists(path, ec), FolderDevice(path), 0 };
    if (const std::optional<std::string> bytes = complete ? ReadFileBytes(path) : std::nullopt) {
        FBase.Digest = DigestOf(*bytes);
        KeepVersion(path, *bytes, TVersionKind::Read);
    }
}

TTodoList TListSync::ReadList(const std::string& path, bool& whole, std::string* error) const
{
    TTodoList list;
    whole = false;
    try {
        const TLoadResult read = FReader ? FReader(list, path) : LoadFromFile(list, path, FDates);
        whole = read == TLoadResult::Loaded || read == TLoadResult::NoFile;
    } catch (const std::exception& failure) {
        if (error != nullptr)
            *error = failure.what();
    }
    return list;
}

bool TListSync::MergeCopy(
    const std::string& path, const std::string& copy, std::vector<TMergedItem>& current, TSyncResult& result)
{
    bool whole = false;
    const TTodoList theirs = ReadList(copy, whole);
    if (!whole)
        return false; // left where it is, for the user
    const std::vector<TTodoItem> ours = RecordsOf(current);
    const std::vector<TTodoItem> copied = Records(theirs);
    const std::vector<TListVersions::TVersion> versions
        = FKeepVersions ? FVersions.Versions(AbsolutePath(path)) : std::vector<TListVersions::TVersion>();
    std::vector<TVersionKind> kinds;
    for (const TListVersions::TVersion& version : versions)
        kinds.push_back(version.Kind);
    const int32_t chosen = ChooseBase(
        kinds,
        [&](int32_t i) {
            bool read = false;
            return Records(ReadList(versions[static_cast<size_t>(i)].Path, read));
        },
        ours, copied);
    std::vector<TTodoItem> base;
    if (chosen >= 0) {
        bool read = false;
        base = Records(ReadList(versions[static_cast<size_t>(chosen)].Path, read));
    }
    TMergeResult merge = MergeLists(base, ours, copied);
    Count(merge, result);
    for (TMergedItem& item : merge.Items)
        item.OursIndex = item.OursIndex >= 0 ? current[static_cast<size_t>(item.OursIndex)].OursIndex : -1;
    current = std::move(merge.Items);
    return true;
}

TSyncResult TListSync::Save(const std::string& path, const TTodoList& list, bool ownChanges)
{
    TSyncResult result;
    if (path.empty())
        return result;
    // A path this run never read or wrote is the user's choice to save over.
    const bool known = FBase.Known && FBase.Path == path;
    std::vector<std::string> copies = FindConflictCopies(path);
    if (!ownChanges && (!known || (copies.empty() && !FHistory.ChangedOnDisk(path))))
        return result;
    const TFolderLock lock(path);

    for (int attempt = 1;; ++attempt) {
        result = {};
        std::vector<TMergedItem> current = Unchanged(list);
        std::optional<std::string> read; // the other writer's version, when it was read whole
        bool unreadable = false;
        if (known && FHistory.ChangedOnDisk(path)) {
            read = ReadFileBytes(path);
            bool whole = false;
            std::string error;
            const TTodoList theirs = ReadList(path, whole, &error);
            if (!whole && !ownChanges) {
                // As at start: the items read so far are shown, and the file is kept aside
                // before the first save over it.
                std::vector<TMergedItem> items;
                for (const TTodoItem& item : theirs.Items())
                    items.push_back({ item, -1, false });
                result.List = ListOfMerge(items, list);
                result.ReadError = error;
                FHistory.Read(path, false);
                FBase = { path, *result.List, true, true, FolderDevice(path), 0 };
                return result;
            }
            if (whole && read) {
                // A file system mounted over the folder since holds another list altogether:
                // none of the list's items were ever in it.
                const bool sameFolder = FolderDevice(path) == FBase.Device;
                TMergeResult merge = MergeLists(
                    sameFolder && FBase.FromFile ? Records(FBase.Items) : std::vector<TTodoItem>(),
                    Records(list), Records(theirs));
                Count(merge, result);
                current = std::move(merge.Items);
                FHistory.Read(path, true);
                KeepVersion(path, *read, TVersionKind::Read);
            } else {
                read.reset();
                unreadable = true;
            }
        }
        if (attempt > 1)
            copies = FindConflictCopies(path);
        for (const std::string& copy : copies)
            if (MergeCopy(path, copy, current, result))
                result.MergedCopies.push_back(copy);

        if (!IsUnchanged(current, list))
            result.List = ListOfMerge(current, list);
        const TTodoList& final = result.List ? *result.List : list;
        // Without changes of its own nor copies to take in, the list only reads what changed.
        if (!ownChanges && result.MergedCopies.empty()) {
            if (read)
                FBase = { path, final, true, true, FolderDevice(path), DigestOf(*read) };
            return result;
        }
        const std::string text = ListFileText(final, FDates);
        const size_t digest = DigestOf(text);
        bool same = false;
        if (!unreadable) {
            // Unchanged on disk since it was read or written here: its digest says what it holds.
            // A file removed since is not the same: the list is written anew.
            struct stat status { };
            same = known && ::stat(path.c_str(), &status) == 0 && !FHistory.ChangedOnDisk(path)
                && digest == FBase.Digest;
            if (!same) {
                const std::optional<std::string> onDisk = ReadFileBytes(path);
                same = onDisk && HoldsSavedText(*onDisk, text);
            }
        }
        if (!same) {
            // Changed again since it was read: that version is merged too before writing.
            if (read && FHistory.ChangedOnDisk(path) && attempt < kAttempts)
                continue;
            result.Kept = FHistory.KeepBeforeSave(path);
            ReplaceFile(path, [&](std::string& piece) {
                piece = text;
                return false;
            });
            FHistory.Written(path);
            result.Written = true;
            KeepVersion(path, text,
                read || !result.MergedCopies.empty() ? TVersionKind::Merged : TVersionKind::Written);
        } else {
            FHistory.Read(path, true);
        }
        for (const std::string& copy : result.MergedCopies) {
            std::error_code ec;
            fs::remove(copy, ec);
        }
        FBase = { path, final, true, FBase.FromFile || read.has_value(), FolderDevice(path), digest };
        return result;
    }
}
