/*
 * Merges a base list with two edited versions of it through MergeLists and checks the resulting
 * items, conflict marks and positions in the sides, for tables of cases, hand-built lists and
 * random edits. Item and Items turn short texts into lists and Texts turns a result back, so input
 * and expectation share one notation. LineageByID or recorded origins tell some merges which base
 * item an item continues; without them the merge has content alone to go by. Several tests repeat
 * a merge with the sides exchanged and expect the same list.
 */
#include "ListMerge.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// An item written compactly: "subject[:description][@day][*]", * for completed.
TTodoItem Item(const std::string& text)
{
    // The text is taken apart from its end: the star, then the day, then the description, and what
    // is left is the subject. "a:one@2*" gives completed, day 2, description one, subject a.
    std::string rest = text;
    TTodoItem item("", "");
    if (!rest.empty() && rest.back() == '*') {
        item.Completed = true;
        rest.pop_back();
    }
    if (const size_t at = rest.find('@'); at != std::string::npos) {
        item.StartDate = std::stod(rest.substr(at + 1));
        rest.resize(at);
    }
    // The first colon ends the subject, so a description may hold further ones.
    if (const size_t colon = rest.find(':'); colon != std::string::npos) {
        item.Description = rest.substr(colon + 1);
        rest.resize(colon);
    }
    item.Subject = rest;
    return item;
}

// IDs count up from 100 by position in each list, so they differ within a list and are not 0, but
// say nothing across lists: in { a, b } b has 101, in { a, x, b } x has it.
std::vector<TTodoItem> Items(const std::vector<std::string>& texts)
{
    std::vector<TTodoItem> items;
    int32_t id = 100;
    for (const std::string& text : texts) {
        items.push_back(Item(text));
        items.back().ID = id++;
    }
    return items;
}

// The merged list in the same form, a conflict version marked with !.
std::vector<std::string> Texts(const TMergeResult& result)
{
    std::vector<std::string> texts;
    for (const TMergedItem& merged : result.Items) {
        const TTodoItem& item = merged.Item;
        std::string text = item.Subject;
        if (!item.Description.empty())
            text += ":" + item.Description;
        // The cast drops the time of day, so 5.25 and 5.75 both show as @5, and day 0 is left out.
        // Times need checks of their own.
        if (const auto day = static_cast<long long>(item.StartDate))
            text += "@" + std::to_string(day);
        if (item.Completed)
            text += "*";
        if (merged.Conflict)
            text += "!";
        texts.push_back(text);
    }
    return texts;
}

std::string Shown(const TMergeResult& result)
{
    std::string shown;
    for (const std::string& text : Texts(result))
        shown += text + " | ";
    return shown;
}

// Wraps bare items as an unconflicted result with no place in either side, so that input lists
// print like merged ones in failure messages.
std::string Shown(const std::vector<TTodoItem>& items)
{
    TMergeResult result;
    for (const TTodoItem& item : items)
        result.Items.push_back({ item, -1, false, -1 });
    return Shown(result);
}

struct TMergeCase {
    const char* Name;
    std::vector<std::string> Base, Ours, Theirs, Expected;
    // Counts conflicts, not versions: a:one! and a:two! together are one.
    int32_t Conflicts = 0;
};

// Order among additions at one place follows their content, not the side: y from ours and x from
// theirs give x, y. In the case with other fields merged, the description changed on both sides,
// the day only in ours and the tick only in theirs, so both versions carry @2 and the star.
const std::vector<TMergeCase> kCases = {
    { "one side adds", { "a", "b" }, { "a", "x", "b" }, { "a", "b" }, { "a", "x", "b" } },
    { "both add at the same place", { "a", "b" }, { "a", "y", "b" }, { "a", "x", "b" },
        { "a", "x", "y", "b" } },
    { "both add at the same place, several each", { "a", "b" }, { "a", "q", "p", "b" },
        { "a", "z", "b", "c" }, { "a", "q", "p", "z", "b", "c" } },
    { "both add the same item", { "a" }, { "a", "p", "x" }, { "a", "x", "q" }, { "a", "p", "x", "q" } },
    { "renamed on one side, ticked on the other", { "a@1", "b" }, { "A@1", "b" }, { "a@1*", "b" },
        { "A@1*", "b" } },
    { "same field changed differently", { "a", "b" }, { "a:one", "b" }, { "a:two", "b" },
        { "a:one!", "a:two!", "b" }, 1 },
    { "same field changed differently, other fields merged into both versions", { "a@1" }, { "a:one@2" },
        { "a:two@1*" }, { "a:one@2*!", "a:two@2*!" }, 1 },
    { "same change on both sides, more on one", { "a", "b" }, { "a*", "b", "x" }, { "a*", "b" },
        { "a*", "b", "x" } },
    { "deleted on one side, changed on the other", { "a", "b", "c" }, { "a", "c" }, { "a", "b*", "c" },
        { "a", "b*", "c" } },
    { "deleted on one side, untouched on the other", { "a", "b", "c" }, { "a", "c" }, { "a", "b", "c", "d" },
        { "a", "c", "d" } },
    { "deleted on both sides", { "a", "b", "c" }, { "a", "c" }, { "a", "c", "d" }, { "a", "c", "d" } },
    { "reorder on one side, tick on the other", { "a", "b", "c", "d" }, { "d", "a", "b", "c" },
        { "a", "b*", "c", "d" }, { "d", "a", "b*", "c" } },
    { "moved on one side, changed on the other", { "a", "b", "c" }, { "c", "a", "b" }, { "a", "b", "c:note" },
        { "c:note", "a", "b" } },
    { "moved on one side, deleted on the other", { "a", "b", "c" }, { "c", "a", "b" }, { "a", "b" },
        { "a", "b" } },
    { "later on one side, ticked on the other", { "a@5", "b@5" }, { "a@6", "b@5" }, { "a@5*", "b@5" },
        { "a@6*", "b@5" } },
    { "empty base: the file appeared later, or no base kept for a conflict copy", {}, { "a", "b" },
        { "b", "c" }, { "a", "b", "c" } },
    { "edits far apart", { "a", "b", "c", "d", "e", "f" }, { "a", "B", "c", "d", "e", "f", "g" },
        { "a", "b", "c", "d", "e:x" }, { "a", "B", "c", "d", "e:x", "g" } },
};

class ListMergeTable : public testing::TestWithParam<TMergeCase> { };

TEST_P(ListMergeTable, GivesTheExpectedListWhicheverSideIsOurs)
{
    const TMergeCase& c = GetParam();
    const auto base = Items(c.Base), ours = Items(c.Ours), theirs = Items(c.Theirs);
    const TMergeResult merged = MergeLists(base, ours, theirs);
    EXPECT_EQ(Texts(merged), c.Expected);
    EXPECT_EQ(merged.ConflictCount, c.Conflicts);
    // Exchanged sides must give the very same texts, so neither the order of additions nor that of
    // two conflict versions may depend on the argument position.
    const TMergeResult swapped = MergeLists(base, theirs, ours);
    EXPECT_EQ(Texts(swapped), c.Expected);
    EXPECT_EQ(swapped.ConflictCount, c.Conflicts);
}

// googletest accepts letters, digits and underscores in these names and needs them distinct, so
// two cases must still differ once their spaces and commas have become underscores. The cast keeps
// isalnum defined for negative chars.
INSTANTIATE_TEST_SUITE_P(Cases, ListMergeTable, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// The window's own list knows which base item each of its items is (by ID); items are written
// "text#id", an item without an ID being one the window added.
struct TLineageCase {
    const char* Name;
    // Base items get the IDs 1, 2, 3 by position, so #3 in Ours names the third. Theirs carries no
    // marks, as that side is merged by content.
    std::vector<std::string> Base, Ours, Theirs, Expected;
    int32_t Conflicts = 0;
};

// An item of ours without a base ID is known to be new, which content alone could not tell: in the
// first case both equal additions stay, where the table above makes one of them. In the case
// deleted here and untouched there, the b without an ID is a second item; base's b goes and the
// new b stays, leaving one.
const std::vector<TLineageCase> kLineageCases = {
    { "two desktops add the same new item", { "Call Anna", "Pay rent" },
        { "Call Anna#1", "Pay rent#2", "<<new>>:<<extra>" }, { "Call Anna", "Pay rent", "<<new>>:<<extra>" },
        { "Call Anna", "Pay rent", "<<new>>:<<extra>", "<<new>>:<<extra>" } },
    { "the other desktop renamed its new item, ours is a second one of the same text",
        { "Call Anna", "Pay rent", "<<new>>:<<extra>" },
        { "Call Anna#1", "Pay rent#2", "<<new>>:<<extra>#3", "<<new>>:<<extra>" },
        { "Call Anna", "Pay rent", "From desktop one (1):first" },
        { "Call Anna", "Pay rent", "From desktop one (1):first", "<<new>>:<<extra>" } },
    { "ours renamed its new item, the other desktop renamed its own of the same text",
        { "Call Anna", "Pay rent", "<<new>>:<<extra>" },
        { "Call Anna#1", "Pay rent#2", "<<new>>:<<extra>#3", "From desktop two (1):second" },
        { "Call Anna", "Pay rent", "From desktop one (1):first" },
        { "Call Anna", "Pay rent", "From desktop one (1):first", "From desktop two (1):second" } },
    { "two equal new items, each side renamed one: its own, whatever the diff lines up",
        { "Call Anna", "Pay rent", "<<new>>:<<extra>", "<<new>>:<<extra>" },
        { "Call Anna#1", "Pay rent#2", "From desktop two (1):second#3", "<<new>>:<<extra>#4" },
        { "Call Anna", "Pay rent", "From desktop one (1):first", "<<new>>:<<extra>" },
        { "Call Anna", "Pay rent", "From desktop one (1):first", "From desktop two (1):second" } },
    { "renamed and described here, ticked there", { "Pay rent@5" }, { "Rent due:by Friday@5#1" },
        { "Pay rent@5*" }, { "Rent due:by Friday@5*" } },
    { "ticked here, renamed and described there", { "Call Anna@5", "Pay rent@5", "Water plants@5" },
        { "Call Anna@5#1", "Pay rent@5*#2", "Water plants@5#3" },
        { "Call Anna@5", "Rent due:by Friday@5", "Water plants@5" },
        { "Call Anna@5", "Rent due:by Friday@5*", "Water plants@5" } },
    { "moved and described here, ticked there", { "a", "b", "c" }, { "c:note#3", "a#1", "b#2" },
        { "a", "b*", "c" }, { "c:note", "a", "b*" } },
    { "renamed here, deleted there", { "a", "b", "c" }, { "a#1", "B#2", "c#3" }, { "a", "c" },
        { "a", "B", "c" } },
    { "deleted here, untouched there although an equal item was added here", { "a", "b" }, { "a#1", "b" },
        { "a", "b" }, { "a", "b" } },
    { "same text changed differently", { "a", "b" }, { "a:one#1", "b#2" }, { "a:two", "b" },
        { "a:one!", "a:two!", "b" }, 1 },
};

class ListMergeLineageTable : public testing::TestWithParam<TLineageCase> { };

TEST_P(ListMergeLineageTable, KnowsOursItemsByTheirIDs)
{
    const TLineageCase& c = GetParam();
    std::vector<TTodoItem> base, ours;
    for (const std::string& text : c.Base) {
        base.push_back(Item(text));
        base.back().ID = static_cast<int32_t>(base.size());
    }
    for (const std::string& text : c.Ours) {
        const size_t hash = text.find('#');
        ours.push_back(Item(text.substr(0, hash)));
        // Without a mark the item gets an ID above 1000, which no base item has, so LineageByID
        // finds nothing for it to continue.
        ours.back().ID = hash == std::string::npos ? 1000 + static_cast<int32_t>(ours.size())
                                                   : std::stoi(text.substr(hash + 1));
    }
    const std::optional<TLineage> lineage = LineageByID(base, ours);
    ASSERT_TRUE(lineage);
    // Theirs gets no lineage, so the two sides are not on an equal footing and no exchanged merge
    // is checked.
    const TMergeResult merged = MergeLists(base, ours, Items(c.Theirs), &*lineage);
    EXPECT_EQ(Texts(merged), c.Expected);
    EXPECT_EQ(merged.ConflictCount, c.Conflicts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListMergeLineageTable, testing::ValuesIn(kLineageCases), [](const auto& info) {
        std::string name;
        for (const char* p = info.param.Name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The merged items say which of ours' items they continue, so the window keeps its selection, and
// an unchanged day keeps ours' time of day.
TEST(ListMerge, ContinuesOursItemsAndTheirTimeOfDay)
{
    const auto base = Items({ "a@5", "b@5", "c@5" });
    auto ours = Items({ "a@5", "b@5", "c@5", "x" });
    ours[0].StartDate = 5.25;
    ours[1].StartDate = 5.5;
    auto theirs = Items({ "a@5*", "y", "b@7", "c:n@5" });
    // 5.75 is still day 5, so it is no change, and ours' 5.25 must survive. 7.125 is another day
    // and is taken with its time; y has moved b to position 2.
    theirs[0].StartDate = 5.75;
    theirs[2].StartDate = 7.125;
    const TMergeResult merged = MergeLists(base, ours, theirs);
    ASSERT_EQ(Texts(merged), (std::vector<std::string> { "a@5*", "y", "b@7", "c:n@5", "x" }));
    EXPECT_EQ(merged.Items[0].Item.StartDate, 5.25);
    EXPECT_EQ(merged.Items[2].Item.StartDate, 7.125);
    const std::vector<int32_t> oursIndex { 0, -1, 1, 2, 3 };
    for (size_t i = 0; i < oursIndex.size(); ++i) {
        EXPECT_EQ(merged.Items[i].OursIndex, oursIndex[i]) << i;
        // y comes from theirs with the ID 101, which in ours belongs to b. It must arrive with 0
        // so that it does not pass for that item.
        EXPECT_EQ(merged.Items[i].Item.ID, oursIndex[i] >= 0 ? ours[static_cast<size_t>(oursIndex[i])].ID : 0)
            << i;
    }
    // Of the two versions of a conflict, the one with ours' value continues ours' item.
    const TMergeResult conflict = MergeLists(Items({ "a" }), Items({ "a:z" }), Items({ "a:b" }));
    // The versions are ordered by content, not by side: ours holds z and so comes second.
    ASSERT_EQ(Texts(conflict), (std::vector<std::string> { "a:b!", "a:z!" }));
    EXPECT_EQ(conflict.Items[0].OursIndex, -1);
    EXPECT_EQ(conflict.Items[1].OursIndex, 0);
}

// Past the diff's bounds (a list turned around is thousands of edits apart) the middle is merged
// as one region, paired by content: still every change of both sides, every item once.
TEST(ListMerge, MergesByContentWhenTheSidesAreTooFarApartToDiff)
{
    std::vector<std::string> base, ours, theirs, expected;
    for (int i = 0; i < 3000; ++i)
        base.push_back("item" + std::to_string(i) + "@" + std::to_string(40000 + i % 5));
    ours.assign(base.rbegin(), base.rend());
    // Reversed, position 10 holds item 2999 - 10 = 2989. Theirs adds a note to the same item, so
    // the merged one must have both.
    ours[10] += "*"; // ticks item2989
    theirs = base;
    theirs[2989] = "item2989:note@" + std::to_string(40000 + 2989 % 5);
    // item5 had the same day, as 5 % 5 is 0. Seen as a rename, or as a deletion with an addition,
    // the list comes out the same, since ours left item5 alone apart from its place.
    theirs[5] = "renamed5@40000";
    // The insertion moves what follows by one, so position 2000 then holds item1999, and the edit
    // at 2989 has to come before it. In expected, where new goes to the end, item1999 is still at
    // 1999.
    theirs.insert(theirs.begin() + 100, "new");
    theirs.erase(theirs.begin() + 2000); // item1999
    expected = base;
    expected[2989] = "item2989:note@" + std::to_string(40000 + 2989 % 5) + "*";
    expected[5] = "renamed5@40000";
    expected.erase(expected.begin() + 1999);
    expected.push_back("new");
    // Where an item lands is left open here, so both lists are sorted; duplicates still show.
    std::sort(expected.begin(), expected.end());
    for (const auto& [x, y] : { std::pair { &ours, &theirs }, std::pair { &theirs, &ours } }) {
        std::vector<std::string> merged = Texts(MergeLists(Items(base), Items(*x), Items(*y)));
        std::sort(merged.begin(), merged.end());
        EXPECT_EQ(merged, expected);
    }
}

// Random bases and random edit scripts on both sides, merged by content (two files) and with
// the sides' lineage known (the window's list): nothing added is lost, nothing deleted on one side
// and left alone on the other comes back, an item changed in different fields on the two sides
// is one item, and the result does not depend on which side is ours.
TEST(ListMerge, KeepsEveryAdditionAndHonoursDeletionsForRandomEdits)
{
    // One side's edited list with a record of what was done to it. Items and Origin run in
    // parallel: whatever is inserted, erased or moved in one has to be in the other at the same
    // position, as Origin later becomes the lineage.
    struct TSide {
        std::vector<TTodoItem> Items;
        std::vector<int> Origin; // base position of each item, -1 for an addition
        // An item changed and then deleted is in both sets. Changed means touched, not different:
        // ticked twice, an item equals its base again but is left out of the checks for untouched
        // items.
        std::set<int> Deleted, Changed; // base positions
        // 1 is the subject, 2 the tick, 4 the day.
        std::map<int, int> Fields; // base position -> the fields changed, one bit each
        std::vector<std::string> Added;
    };
    enum class TKnown { Neither, Ours, Both };
    for (uint32_t seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed);
        // The fixed seeds make a failure repeatable by the number in its message. A remainder is
        // used rather than a standard distribution, whose results may differ between libraries,
        // while those of mt19937 are laid down. n must be above 0.
        const auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        std::vector<TTodoItem> base;
        const int count = below(14);
        for (int i = 0; i < count; ++i) {
            TTodoItem item("b" + std::to_string(i), below(3) == 0 ? "d" + std::to_string(below(3)) : "");
            item.StartDate = 40000 + below(3) + 0.5;
            item.Completed = below(4) == 0;
            base.push_back(item);
        }
        // The tag keeps the sides' texts apart: additions are named like o0 or t3 after the edit's
        // number, renamed items like b2o or b2t. So each added subject is unique in the merge.
        const auto edit = [&](const char* tag) {
            TSide side { base, {}, {}, {}, {} };
            for (int i = 0; i < count; ++i)
                side.Origin.push_back(i);
            const int edits = below(6);
            for (int e = 0; e < edits; ++e) {
                // Rebuilt for each edit, since positions shift. Changes, moves and deletions pick
                // from these alone, so an addition keeps its subject and can be looked for at the
                // end. With none left, the edit becomes an addition.
                std::vector<int> fromBase;
                for (size_t p = 0; p < side.Items.size(); ++p)
                    if (side.Origin[p] >= 0)
                        fromBase.push_back(static_cast<int>(p));
                const int op = below(6);
                if (op == 0 || fromBase.empty()) {
                    TTodoItem item(std::string(tag) + std::to_string(e), "");
                    item.StartDate = 40000 + below(3);
                    const int at = below(static_cast<int>(side.Items.size()) + 1);
                    side.Items.insert(side.Items.begin() + at, item);
                    side.Origin.insert(side.Origin.begin() + at, -1);
                    side.Added.push_back(item.Subject);
                    continue;
                }
                const int p = fromBase[static_cast<size_t>(below(static_cast<int>(fromBase.size())))];
                TTodoItem& item = side.Items[static_cast<size_t>(p)];
                const int origin = side.Origin[static_cast<size_t>(p)];
                if (op == 1) {
                    side.Deleted.insert(origin);
                    side.Items.erase(side.Items.begin() + p);
                    side.Origin.erase(side.Origin.begin() + p);
                } else if (op == 2) {
                    item.Subject += tag;
                    side.Changed.insert(origin);
                    side.Fields[origin] |= 1;
                } else if (op == 3) {
                    item.Completed = !item.Completed;
                    side.Changed.insert(origin);
                    side.Fields[origin] |= 2;
                } else if (op == 4) {
                    item.StartDate += below(2) == 0 ? 1 : -1;
                    side.Changed.insert(origin);
                    side.Fields[origin] |= 4;
                } else {
                    // item refers into the vector, so it is copied before the erase. A move is not
                    // recorded as a change: the item still counts as untouched and has to go when
                    // the other side deletes it.
                    const TTodoItem moved = item;
                    side.Items.erase(side.Items.begin() + p);
                    side.Origin.erase(side.Origin.begin() + p);
                    const int at = below(static_cast<int>(side.Items.size()) + 1);
                    side.Items.insert(side.Items.begin() + at, moved);
                    side.Origin.insert(side.Origin.begin() + at, origin);
                }
            }
            return side;
        };
        const TSide ours = edit("o"), theirs = edit("t");
        const TLineage oursLineage(ours.Origin.begin(), ours.Origin.end());
        const TLineage theirsLineage(theirs.Origin.begin(), theirs.Origin.end());
        for (const TKnown known : { TKnown::Neither, TKnown::Ours, TKnown::Both }) {
            const TLineage* oursKnown = known != TKnown::Neither ? &oursLineage : nullptr;
            const TLineage* theirsKnown = known == TKnown::Both ? &theirsLineage : nullptr;
            const std::string mode = known == TKnown::Neither ? " by content"
                : known == TKnown::Ours                       ? " ours known"
                                                              : " both known";
            const TMergeResult merged = MergeLists(base, ours.Items, theirs.Items, oursKnown, theirsKnown);
            std::multiset<std::string> subjects;
            for (const TMergedItem& item : merged.Items)
                subjects.insert(item.Item.Subject);
            for (const TSide* side : { &ours, &theirs })
                for (const std::string& added : side->Added)
                    EXPECT_EQ(subjects.count(added), 1u)
                        << "seed " << seed << mode << ": " << added << " lost\n"
                        << Shown(base) << "\n"
                        << Shown(ours.Items) << "\n"
                        << Shown(theirs.Items) << "\n"
                        << Shown(merged);
            for (int b = 0; b < count; ++b) {
                const bool deleted = ours.Deleted.count(b) || theirs.Deleted.count(b);
                const bool changed = ours.Changed.count(b) || theirs.Changed.count(b);
                const std::string& subject = base[static_cast<size_t>(b)].Subject;
                // A change on a side that kept the item keeps it.
                const bool kept = (ours.Changed.count(b) && !ours.Deleted.count(b))
                    || (theirs.Changed.count(b) && !theirs.Deleted.count(b));
                // If ours ticks b2 and then deletes it while theirs leaves it alone, kept is false
                // and b2 must be gone. If theirs ticks it while ours deletes it, kept is true and
                // nothing is demanded here.
                if (deleted && !kept) {
                    EXPECT_EQ(subjects.count(subject), 0u)
                        << "seed " << seed << ": " << subject << " came back";
                }
                // Moved items are included, as a move leaves Changed alone; their number is
                // checked, not their place.
                if (!deleted && !changed) {
                    const auto same = [&](const TMergedItem& m) {
                        return SameRecord(m.Item, base[static_cast<size_t>(b)]);
                    };
                    EXPECT_EQ(std::count_if(merged.Items.begin(), merged.Items.end(), same), 1)
                        << "seed " << seed << mode << ": " << subject << " not kept once";
                }
                // Changed in different fields on the two sides: one item with both changes. (A side
                // known only by its content can make this ambiguous: items here share no text but
                // their subjects, so a renamed item is as like a new one of the same day.)
                const int oursFields = ours.Fields.count(b) ? ours.Fields.at(b) : 0;
                const int theirsFields = theirs.Fields.count(b) ? theirs.Fields.at(b) : 0;
                // Bits that do not overlap, such as 1 for a rename in ours and 2 for a tick in
                // theirs, must merge into one item. With 3 and 2 both sides touched the tick, so
                // the case is left out.
                if (!deleted && oursFields && theirsFields && (oursFields & theirsFields) == 0
                    && known == TKnown::Both) {
                    const auto at = [b](const TSide& side) {
                        return static_cast<int32_t>(
                            std::find(side.Origin.begin(), side.Origin.end(), b) - side.Origin.begin());
                    };
                    const int32_t o = at(ours), t = at(theirs);
                    // Two separate items, one continuing each side, would count as 2, and a lost
                    // one as 0.
                    const auto continues
                        = [&](const TMergedItem& m) { return m.OursIndex == o || m.TheirsIndex == t; };
                    EXPECT_EQ(std::count_if(merged.Items.begin(), merged.Items.end(), continues), 1)
                        << "seed " << seed << mode << ": " << subject << " doubled or lost\n"
                        << Shown(base) << "\n"
                        << Shown(ours.Items) << "\n"
                        << Shown(theirs.Items) << "\n"
                        << Shown(merged);
                }
            }
            // The lineages change places with their lists. With just one side's lineage known, the
            // same list from both orders is not demanded.
            if (known != TKnown::Ours)
                EXPECT_EQ(
                    Texts(MergeLists(base, theirs.Items, ours.Items, theirsKnown, oursKnown)), Texts(merged))
                    << "seed " << seed << mode;
        }
        // A version merged with itself is that version.
        EXPECT_EQ(Texts(MergeLists(base, ours.Items, ours.Items)),
            Texts(MergeLists(ours.Items, ours.Items, ours.Items)))
            << "seed " << seed;
    }
}

} // namespace
