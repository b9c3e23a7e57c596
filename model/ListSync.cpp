#include "ListSync.h"

#include "ConflictCopies.h"
#include "FileContent.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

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

// Puts back the items of list that the merge left out, each after the item before it.
std::vector<TMergedItem> RestoreRemoved(
    const std::vector<TMergedItem>& merged, const TTodoList& list, const std::vector<bool>& continued)
{
    std::vector<TMergedItem> restored;
    restored.reserve(static_cast<size_t>(list.Count()));
    int32_t next = 0;
    const auto restoreUpTo = [&](int32_t end) {
        for (; next < end; ++next)
            if (!continued[static_cast<size_t>(next)])
                restored.push_back({ list.Item(next), next, false });
    };
    for (const TMergedItem& item : merged) {
        if (item.OursIndex < 0) {
            restored.push_back(item);
            continue;
        }
        restoreUpTo(item.OursIndex);
        restored.push_back(item);
        next = std::max(next, item.OursIndex + 1);
        // The items that followed it come back behind it, before anything added elsewhere.
        while (next < list.Count() && !continued[static_cast<size_t>(next)])
            restored.push_back({ list.Item(next), next++, false });
    }
    restoreUpTo(list.Count());
    return restored;
}

bool SameRecords(const TTodoList& a, const TTodoList& b)
{
    if (a.Count() != b.Count())
        return false;
    auto other = b.Items().begin();
    for (const TTodoItem& item : a.Items())
        if (!SameRecord(item, *other++))
            return false;
    return true;
}

std::string FileName(const std::string& path)
{
    return fs::path(path).filename().string();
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

TTodoList MergeIntoList(
    const TTodoList& base, const TTodoList& ours, const TTodoList& theirs, TRenamedIDs* renamed)
{
    // All three are the window's lists: an item is known by its ID on both sides.
    const std::vector<TTodoItem> baseRecords = Records(base), oursRecords = Records(ours),
                                 theirsRecords = Records(theirs);
    const std::optional<TLineage> oursLineage = LineageByID(baseRecords, oursRecords);
    const std::optional<TLineage> theirsLineage = LineageByID(baseRecords, theirsRecords);
    const TMergeResult merge = MergeLists(baseRecords, oursRecords, theirsRecords,
        oursLineage ? &*oursLineage : nullptr, theirsLineage ? &*theirsLineage : nullptr);
    std::unordered_set<int32_t> taken, inBase;
    for (const TTodoItem& item : oursRecords)
        taken.insert(item.ID);
    for (const TTodoItem& item : baseRecords)
        inBase.insert(item.ID);
    TTodoList list;
    list.FNextID = ours.FNextID;
    list.Reserve(static_cast<int32_t>(merge.Items.size()));
    for (const TMergedItem& merged : merge.Items) {
        TTodoItem copy = merged.Item;
        if (merged.OursIndex >= 0) {
            copy.ID = oursRecords[static_cast<size_t>(merged.OursIndex)].ID;
        } else if (merged.TheirsIndex >= 0
            && taken.insert(theirsRecords[static_cast<size_t>(merged.TheirsIndex)].ID).second) {
            // Another writer's item keeps the ID the save gave it, which the next save knows it by.
            copy.ID = theirsRecords[static_cast<size_t>(merged.TheirsIndex)].ID;
            list.FNextID = std::max(list.FNextID, copy.ID + 1);
        } else {
            copy.ID = list.FNextID++;
            const int32_t was
                = merged.TheirsIndex >= 0 ? theirsRecords[static_cast<size_t>(merged.TheirsIndex)].ID : -1;
            // An item the save brought in whose ID the window gave meanwhile to an item of its own.
            if (renamed != nullptr && was >= 0 && !inBase.count(was))
                renamed->emplace_back(was, copy.ID);
        }
        list.Append(std::move(copy));
    }
    return list;
}

void TListSync::RenameIDs(const TRenamedIDs& renamed)
{
    if (renamed.empty())
        return;
    std::unordered_map<int32_t, int32_t> to(renamed.begin(), renamed.end());
    for (int32_t p = 0; p < FBase.Items.Count(); ++p)
        if (const auto found = to.find(FBase.Items.Item(p).ID); found != to.end())
            FBase.Items.Item(p).ID = found->second;
    for (const auto& [was, is] : renamed)
        FBase.Items.FNextID = std::max(FBase.Items.FNextID, is + 1);
}

TListSync::TListSync(TDateText dates, std::string versionsFolder, TReader reader)
    : FDates(std::move(dates))
    , FReader(std::move(reader))
    , FKeepVersions(!versionsFolder.empty())
    , FVersions(std::move(versionsFolder))
{
}

void TListSync::WaitForStillFiles(std::chrono::milliseconds still, TClock clock)
{
    FStill = still;
    FClock = std::move(clock);
}

void TListSync::AnswerDeletion(bool deleteThem)
{
    FDeletionAnswer = { FAskedDigest, deleteThem };
}

bool TListSync::Still(const std::string& path, std::chrono::milliseconds& retry)
{
    struct stat status { };
    TStamp stamp;
    if (::stat(path.c_str(), &status) == 0)
        stamp = { static_cast<int64_t>(status.st_ino), static_cast<int64_t>(status.st_size),
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            static_cast<int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec };
    const auto now = FClock();
    const auto found = FSeen.find(path);
    if (found == FSeen.end() || !(found->second.Stamp == stamp)) {
        // Seen changing: each change seen while waiting makes the wait longer.
        const int changes = found == FSeen.end() ? 0 : found->second.Changes + 1;
        FSeen[path] = { stamp, now, changes };
    }
    const TSeen& seen = FSeen[path];
    const auto needed = std::min<std::chrono::milliseconds>(FStill * (1 + seen.Changes), kLongestStill);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - seen.Since);
    if (waited >= needed)
        return true;
    retry = needed - waited;
    return false;
}

bool TListSync::AllStill(const std::vector<std::string>& files, bool blocking, TSyncResult& result)
{
    // The closing steps wait a moment at most: an ending session gives the program little time.
    constexpr std::chrono::milliseconds kLongestBlock { 500 };
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::chrono::milliseconds retry { 0 };
        for (const std::string& file : files) {
            std::chrono::milliseconds wait { 0 };
            if (!Still(file, wait))
                retry = std::max(retry, wait);
        }
        if (retry.count() == 0)
            return true;
        if (!blocking) {
            result.Waiting = true;
            result.RetryMs = static_cast<int32_t>(retry.count());
            return false;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= kLongestBlock)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(retry, kLongestBlock - elapsed));
    }
}

void TListSync::KeepVersion(const std::string& path, const std::string& bytes, TVersionKind kind)
{
    if (FKeepVersions)
        FVersions.Keep(AbsolutePath(path), bytes, kind);
}

void TListSync::Loaded(const std::string& path, const TTodoList& items, bool complete)
{
    FReadAgain = false;
    FDeletionAnswer.reset();
    FSeenRecords.clear();
    FHistory.Read(path, complete);
    std::error_code ec;
    FBase = { path, items, true, fs::exists(path, ec), FolderDevice(path), 0 };
    // The version read is kept by the first save, on its thread: the start neither reads the
    // file a second time nor writes and syncs a copy of it.
    FKeepRead = complete && FBase.FromFile;
}

void TListSync::SeenElsewhere(const std::vector<TTodoItem>& records)
{
    for (const TTodoItem& item : records)
        FSeenRecords.push_back(RecordDigest(item));
    std::sort(FSeenRecords.begin(), FSeenRecords.end());
    FSeenRecords.erase(std::unique(FSeenRecords.begin(), FSeenRecords.end()), FSeenRecords.end());
}

void TListSync::KeepReadVersion(const std::string& path)
{
    if (!std::exchange(FKeepRead, false))
        return;
    SeenElsewhere(Records(FBase.Items));
    if (!FHistory.ChangedOnDisk(path)) {
        if (const std::optional<std::string> bytes = ReadFileBytes(path)) {
            FBase.Digest = DigestOf(*bytes);
            KeepVersion(path, *bytes, TVersionKind::Read);
            return;
        }
    }
    // Changed since: the version read is kept as the list holds it, which reads back the same.
    KeepVersion(path, ListFileText(FBase.Items, FDates), TVersionKind::Read);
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
    // A copy that is not a whole list is left where it is, for the user, and told once: an
    // empty one is no version of a list (a sync tool that failed, or has not finished, copying).
    bool whole = false;
    std::string error;
    struct stat status { };
    const bool there = ::stat(copy.c_str(), &status) == 0;
    const bool empty = there && status.st_size == 0;
    const TTodoList theirs = there && !empty ? ReadList(copy, whole, &error) : TTodoList();
    if (!whole) {
        if (FToldCopies.insert(copy).second) {
            const std::string why = !there ? "it cannot be read"
                : empty                    ? "it is empty"
                : error.empty()            ? "it cannot be read to its end as a list"
                                           : error;
            result.Notices.push_back("The sync tool's copy \"" + FileName(copy)
                + "\" was left where it is, not merged into the list: " + why + ".");
        }
        return false;
    }
    const std::vector<TTodoItem> ours = RecordsOf(current);
    const std::vector<TTodoItem> copied = Records(theirs);
    SeenElsewhere(copied);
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

TSyncResult TListSync::Save(const std::string& path, const TTodoList& list, bool ownChanges, bool mayWait)
{
    TSyncResult result;
    if (path.empty())
        return result;
    // A path this run never read or wrote is the user's choice to save over.
    const bool known = FBase.Known && FBase.Path == path;
    std::vector<std::string> copies = FindConflictCopies(path);
    for (auto told = FToldCopies.begin(); told != FToldCopies.end();)
        told = std::find(copies.begin(), copies.end(), *told) == copies.end() ? FToldCopies.erase(told)
                                                                              : std::next(told);
    const auto changedOnDisk = [&] { return known && (FReadAgain || FHistory.ChangedOnDisk(path)); };
    if (!ownChanges && (!known || (copies.empty() && !changedOnDisk())))
        return result;
    // What another program changed is read only once that program has stopped writing it.
    std::vector<std::string> changing;
    for (const std::string& copy : copies)
        if (!FToldCopies.count(copy))
            changing.push_back(copy);
    if (changedOnDisk())
        changing.push_back(path);
    // The very list last written or found written, in a file no one changed since: nothing to do,
    // without writing out a long list only to compare it.
    struct stat status { };
    if (known && FBase.Holds && copies.empty() && !changedOnDisk() && list.SharesItemsWith(FBase.Items)
        && ::stat(path.c_str(), &status) == 0)
        return result;
    if (!AllStill(changing, !mayWait, result))
        return result;
    const TFolderLock lock(path);
    if (known)
        KeepReadVersion(path);

    for (int attempt = 1;; ++attempt) {
        result = {};
        std::vector<TMergedItem> current = Unchanged(list);
        std::optional<std::string> read; // the other writer's version, when it was read whole
        bool unreadable = false;
        bool emptied = false;
        bool kept = false;
        const bool changed = changedOnDisk();
        if (changed) {
            read = ReadFileBytes(path);
            FReadAgain = false;
        }
        if (read && read->empty()) {
            // Never a version of a list (this program writes none): the list is written again.
            read.reset();
            emptied = true;
            FHistory.Read(path, true);
            result.Notices.push_back("\"" + path + "\" was found empty: the list was written to it again.");
        } else if (changed) {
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
                const bool trueBase = sameFolder && FBase.FromFile;
                const std::vector<TTodoItem> base
                    = trueBase ? Records(FBase.Items) : std::vector<TTodoItem>();
                const std::vector<TTodoItem> ours = Records(list);
                // The list went on from the base in this run: its items are known by their IDs.
                const std::optional<TLineage> lineage = trueBase ? LineageByID(base, ours) : std::nullopt;
                std::vector<bool> newToTheirs(base.size());
                for (size_t b = 0; b < base.size(); ++b)
                    newToTheirs[b] = !std::binary_search(
                        FSeenRecords.begin(), FSeenRecords.end(), RecordDigest(base[b]));
                const std::vector<TTodoItem> theirsRecords = Records(theirs);
                TMergeResult merge = MergeLists(
                    base, ours, theirsRecords, lineage ? &*lineage : nullptr, nullptr, &newToTheirs);
                SeenElsewhere(theirsRecords);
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

        // Most of the list gone by another writer's version (an emptied copy, a folder half
        // synced) is not taken without asking; the items the user keeps stay in the list.
        // (A list with no change of its own since the base just takes the other version: nothing
        // of it would be lost.)
        if ((read && ownChanges && !SameRecords(FBase.Items, list)) || !result.MergedCopies.empty()) {
            std::vector<bool> continued(static_cast<size_t>(list.Count()), false);
            for (const TMergedItem& item : current)
                if (item.OursIndex >= 0)
                    continued[static_cast<size_t>(item.OursIndex)] = true;
            std::vector<std::string> gone;
            for (int32_t p = 0; p < list.Count(); ++p)
                if (!continued[static_cast<size_t>(p)])
                    gone.push_back(list.Item(p).Subject);
            const auto count = static_cast<size_t>(list.Count());
            if (gone.size() * 2 > count && (gone.size() > kFewDeleted || gone.size() == count)) {
                size_t asked = read ? DigestOf(*read) : 0;
                for (const std::string& copy : result.MergedCopies)
                    asked = asked * 31 + std::hash<std::string>()(copy);
                if (!FDeletionAnswer || FDeletionAnswer->first != asked) {
                    FAskedDigest = asked;
                    FReadAgain = read.has_value();
                    TSyncResult asking;
                    asking.WouldDelete = std::move(gone);
                    asking.Notices = std::move(result.Notices);
                    return asking;
                }
                if (!FDeletionAnswer->second) {
                    current = RestoreRemoved(current, list, continued);
                    kept = true; // written, so that the other writer's copy gets them back
                }
            }
        }

        if (!IsUnchanged(current, list))
            result.List = ListOfMerge(current, list);
        const TTodoList& final = result.List ? *result.List : list;
        // Without changes of its own nor copies to take in, the list only reads what changed.
        if (!ownChanges && result.MergedCopies.empty() && !emptied && !kept) {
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
        FBase = { path, final, true, FBase.FromFile || read.has_value(), FolderDevice(path), digest, true };
        return result;
    }
}
