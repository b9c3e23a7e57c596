#pragma once

#include "atodoitem.h"

#include <cstdint>
#include <optional>
#include <vector>

struct TMergedItem {
    TTodoItem Item { "", "" }; // fields as merged; Item.ID is ours' ID when OursIndex >= 0, else 0
    int32_t OursIndex = -1; // position in ours of the item this one continues, -1 when none
    bool Conflict = false; // one of two versions kept of an item changed differently on both sides
    int32_t TheirsIndex = -1; // position in theirs of the item this one continues, -1 when none
};

struct TMergeResult {
    std::vector<TMergedItem> Items;
    int32_t ConflictCount = 0; // items that were kept in two versions (each pair counts once)
};

// Items compare by Subject, Description, Completed and the day of StartDate (the list file
// keeps no time of day).
bool SameRecord(const TTodoItem& a, const TTodoItem& b);

// For each item of one side, the position in base of the item it continues, or -1 for an item
// added since: known exactly for a list that was edited in this run (its items keep their IDs),
// where a version read from a file can only be compared with base by content.
using TLineage = std::vector<int32_t>;

// The three-way merge of two versions of a list that both grew from base, item by item: what
// one side changed is taken, what both changed alike is taken once, an item changed on both in
// different fields takes both changes, and one changed differently in the same field is kept in
// both versions, next to each other. The records of the result do not depend on which version
// is ours, so two computers that merge each other's version write the same file.
//
// Which item of a side is which item of base (its identity):
// - on a side whose lineage is given, exactly what the lineage says: an item is the base item
//   it was made from, however much it changed, and an item added since is a new item even when
//   its text equals another's;
// - on a side read from a file, by content: an item equal to a base item continues it (in order,
//   as a diff lines them up, or moved elsewhere); one that kept the subject, or a description
//   with text, and one other field of a base item that side no longer has continues it; and in
//   a stretch where that side replaced exactly one base item by one item with the same tick and
//   day, that item continues it (a rename with a new description), unless that side never had
//   the base item (newToTheirs).
// Items added on both sides are two items, unless neither side's lineage is known (two versions
// of files, or no base at all): equal items added on both sides are then taken for one, since
// either side may already hold the other's.
//
// newToTheirs, per base item: true for an item theirs never held (ours wrote it, and no version
// read from elsewhere had it since), which theirs cannot have renamed in place.
TMergeResult MergeLists(const std::vector<TTodoItem>& base, const std::vector<TTodoItem>& ours,
    const std::vector<TTodoItem>& theirs, const TLineage* oursLineage = nullptr,
    const TLineage* theirsLineage = nullptr, const std::vector<bool>* newToTheirs = nullptr);

// A key of an item's record (its four fields): equal records have equal keys.
uint64_t RecordDigest(const TTodoItem& item);

// The lineage of side against base by the items' IDs, or nothing when either holds an ID twice.
std::optional<TLineage> LineageByID(const std::vector<TTodoItem>& base, const std::vector<TTodoItem>& side);
