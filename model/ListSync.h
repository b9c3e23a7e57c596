#pragma once

#include "DateText.h"
#include "ListFile.h"
#include "ListFileHistory.h"
#include "ListMerge.h"
#include "ListVersions.h"
#include "TodoList.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What one save (or one look at a list file that changed) found and did.
struct TSyncResult {
    // The list as the file holds it now, when that is not the list the save was given: another
    // writer's changes merged in, or another writer's version read. Items that continue one of
    // the given list's carry its position.
    std::optional<TTodoList> List;
    bool Written = false;
    // Items kept in two versions because both sides changed the same text differently.
    int32_t Conflicts = 0;
    std::vector<std::string> ConflictSubjects;
    // A file that could not be read to its end, kept beside the list before it was saved over.
    TKeptFile Kept;
    // Sync tools' conflict copies merged into the list and then removed.
    std::vector<std::string> MergedCopies;
    // Why another writer's version could be read only in part; List then holds what was read.
    std::string ReadError;
    // Another program changed the file (or a conflict copy beside it) a moment ago and may still
    // be writing it: nothing was read or written. The save is to run again after RetryMs.
    bool Waiting = false;
    int32_t RetryMs = 0;
    // The subjects of the list's items that another writer's version lacks, when that is most of
    // the list: nothing was merged or written. The user answers with AnswerDeletion.
    std::vector<std::string> WouldDelete;
    // What the user is to be told once: a conflict copy left where it is and why, a list file
    // that another program emptied.
    std::vector<std::string> Notices;
};

// Keeps one list file and the list in the window together when other writers (a second
// desktop, a sync tool, a text editor) change the file too. It remembers the list as it last
// read or wrote the file (the base), so that a file that changed since is merged three ways
// with the window's own changes instead of being written over; it writes nothing when the
// file already holds the bytes it would write, so an unchanged list never becomes a new
// version that a sync tool could prefer over a real change made elsewhere.
//
// Not for two threads at once; one save at a time may run on a thread of its own.
class TListSync {
public:
    // Reads a list file into a list, as a load does.
    using TReader = std::function<TLoadResult(TTodoList& list, const std::string& path)>;

    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    // versionsFolder: where recent versions of each list are kept, outside any synced folder;
    // empty keeps none. reader: how other writers' versions are read; none reads them in the
    // dates' format.
    TListSync(TDateText dates, std::string versionsFolder, TReader reader = {});

    // A file another program changed is read only once it has stayed as it is for still (longer
    // while it keeps changing): a sync tool or an editor may be writing it in steps. clock
    // measures the wait.
    void WaitForStillFiles(std::chrono::milliseconds still, TClock clock = std::chrono::steady_clock::now);
    static constexpr std::chrono::milliseconds kStill { 1500 };
    static constexpr std::chrono::milliseconds kLongestStill { 5000 };

    // The user's answer to TSyncResult::WouldDelete: true takes the deletions, false keeps the
    // items. It holds for the version of the file it was asked for.
    void AnswerDeletion(bool deleteThem);
    // More items than this, and more than half of the list, gone by another writer's version
    // are not taken without asking.
    static constexpr int32_t kFewDeleted = 3;

    // After the window loaded the file at path into items (complete: read to its end).
    void Loaded(const std::string& path, const TTodoList& items, bool complete);

    // Saves list to path, merging first what changed in the file since it was last read or
    // written here, and any sync tool's conflict copies beside it. ownChanges: the list holds
    // changes of the user's that the file lacks; without them a changed file is only read.
    // Raises EInOutError or Exception when the file cannot be written.
    // mayWait: a file still being written gives a Waiting result; without it (the closing
    // steps) the save waits for it a moment at most, then goes on.
    TSyncResult Save(const std::string& path, const TTodoList& list, bool ownChanges, bool mayWait = true);

    const TDateText& Dates() const { return FDates; }

    // The window gave items the save brought in other IDs (see MergeIntoList): the base knows
    // them by those from now on.
    void RenameIDs(const std::vector<std::pair<int32_t, int32_t>>& renamed);

private:
    struct TBase {
        std::string Path;
        TTodoList Items;
        bool Known = false; // false: nothing was read from or written to this path yet
        // A version of the file was read: before that (a share not mounted yet, a sync tool's
        // first copy still on its way), nothing the list holds was ever in the file of another
        // writer, so that file deletes none of it.
        bool FromFile = false;
        uint64_t Device = 0; // of the folder, so that a file system mounted over it is seen
        size_t Digest = 0; // of the bytes the file held then
        bool Holds = false; // the file held exactly the list as it is written (Items' text)
    };

    // The list in the file at path; whole is false when it could not be read to its end, and
    // error then says why when reading raised an error.
    TTodoList ReadList(const std::string& path, bool& whole, std::string* error = nullptr) const;
    // The list merged with the conflict copy at copy, with the best base the kept versions give.
    bool MergeCopy(const std::string& path, const std::string& copy, std::vector<TMergedItem>& current,
        TSyncResult& result);

    void KeepVersion(const std::string& path, const std::string& bytes, TVersionKind kind);
    // Keeps the version the list was loaded from, once, if it was not kept yet.
    void KeepReadVersion(const std::string& path);
    // True when the file at path has stayed as it is long enough to be read; else retry says how
    // long to wait before looking again.
    bool Still(const std::string& path, std::chrono::milliseconds& retry);
    // Still, for every file of the list's (the list and the conflict copies); with blocking, waits
    // for them a moment at most instead.
    bool AllStill(const std::vector<std::string>& files, bool blocking, TSyncResult& result);

    struct TStamp {
        int64_t Inode = 0, Size = 0, Modified = 0, Changed = 0;
        bool operator==(const TStamp&) const = default;
    };
    struct TSeen {
        TStamp Stamp;
        std::chrono::steady_clock::time_point Since;
        int Changes = 0; // seen while waiting: each makes the next wait longer
    };

    TDateText FDates;
    TReader FReader;
    bool FKeepVersions;
    TListVersions FVersions;
    TListFileHistory FHistory;
    TBase FBase;
    std::chrono::milliseconds FStill = kStill;
    TClock FClock = std::chrono::steady_clock::now;
    std::map<std::string, TSeen> FSeen;
    // The user's answer to a mass deletion, and the digest of the version it was given for.
    std::optional<std::pair<size_t, bool>> FDeletionAnswer;
    size_t FAskedDigest = 0;
    // A version was read but not taken (a deletion to ask about): the next save reads it again.
    bool FReadAgain = false;
    bool FKeepRead = false; // the version loaded is still to be kept
    // The keys of the records seen in versions read from the file or its copies (sorted): an item
    // of the base not among them was written here only, and another writer may never have had it.
    std::vector<uint64_t> FSeenRecords;
    void SeenElsewhere(const std::vector<TTodoItem>& records);
    std::set<std::string> FToldCopies; // conflict copies left where they are, told once
};

// The items of a list, in order.
std::vector<TTodoItem> Records(const TTodoList& list);
// Merged items as a list that goes on from ours: items that continue one of ours keep its ID,
// the others take new ones from ours' counter.
TTodoList ListOfMerge(const std::vector<TMergedItem>& merged, const TTodoList& ours);
// The window's list merged with a newer version of the list it was when that version was
// made (a save that ran while the user went on editing). The three share the window's IDs: an
// item is the same item on both sides by its ID, whatever its text. Items of theirs that had to
// take another ID (the window gave theirs to a new item of its own meanwhile) are told in
// renamed as (ID in theirs, ID in the result).
using TRenamedIDs = std::vector<std::pair<int32_t, int32_t>>;
TTodoList MergeIntoList(
    const TTodoList& base, const TTodoList& ours, const TTodoList& theirs, TRenamedIDs* renamed = nullptr);
