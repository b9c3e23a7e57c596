#pragma once

#include "atodoitem.h"

#include <cstdint>
#include <vector>

struct TMergedItem {
    TTodoItem Item { "", "" }; // fields as merged; Item.ID is ours' ID when OursIndex >= 0, else 0
    int32_t OursIndex = -1; // position in ours of the item this one continues, -1 when none
    bool Conflict = false; // one of two versions kept of an item changed differently on both sides
};

struct TMergeResult {
    std::vector<TMergedItem> Items;
    int32_t ConflictCount = 0; // items that were kept in two versions (each pair counts once)
};

// Items compare by Subject, Description, Completed and the day of StartDate (the list file
// keeps no time of day).
bool SameRecord(const TTodoItem& a, const TTodoItem& b);

// The three-way merge of two versions of a list that both grew from base, item by item: what
// one side changed is taken, what both changed alike is taken once, an item changed on both in
// different fields takes both changes, and one changed differently in the same field is kept in
// both versions, next to each other. The records of the result do not depend on which version
// is ours, so two computers that merge each other's version write the same file.
TMergeResult MergeLists(const std::vector<TTodoItem>& base, const std::vector<TTodoItem>& ours,
    const std::vector<TTodoItem>& theirs);
