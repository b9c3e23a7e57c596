#include "FileBytes.h"
#include "ListVersions.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

std::vector<TTodoItem> Records(const std::vector<std::string>& subjects)
{
    std::vector<TTodoItem> items;
    for (const std::string& subject : subjects)
        items.emplace_back(subject, "");
    return items;
}

// The history of one list as the merge of a conflict copy sees it.
struct THistory {
    std::vector<TVersionKind> Kinds;
    std::vector<std::vector<TTodoItem>> Versions;
    int32_t Choose(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) const
    {
        return ChooseBase(
            Kinds, [&](int32_t i) { return Versions.at(static_cast<size_t>(i)); }, Records(ours),
            Records(theirs));
    }
};

TEST(ListVersions, ChoosesTheVersionBothSidesGrewFrom)
{
    using K = TVersionKind;
    // Read here, then each side edited it on its own: ours is the newest written version.
    const THistory edited { { K::Read, K::Written }, { Records({ "a", "b" }), Records({ "a", "b", "o" }) } };
    EXPECT_EQ(edited.Choose({ "a", "b", "o" }, { "a", "t" }), 0);
    // Here the list grew through A1..A3 and synced away; the other computer's version B came back
    // and was read; then A3 turned up as the conflict copy. A1..A3 hold our own additions, which
    // B never had: only V0 is a base both grew from.
    const THistory away { { K::Read, K::Written, K::Written, K::Written, K::Read },
        { Records({ "a" }), Records({ "a", "x" }), Records({ "a", "x", "y" }),
            Records({ "a", "x", "y", "z" }), Records({ "a", "b" }) } };
    EXPECT_EQ(away.Choose({ "a", "b" }, { "a", "x", "y", "z" }), 0);
    // After a merge, one edit on each side.
    const THistory merged { { K::Read, K::Merged, K::Written },
        { Records({ "a" }), Records({ "a", "m" }), Records({ "a", "m", "o" }) } };
    EXPECT_EQ(merged.Choose({ "a", "m", "o" }, { "a", "m", "t" }), 1);
    // A written version whose records both sides still have is as good as a read one.
    const THistory written { { K::Written, K::Written },
        { Records({ "a", "b" }), Records({ "a", "b", "o" }) } };
    EXPECT_EQ(written.Choose({ "a", "b", "o" }, { "a", "b", "t" }), 0);
    // Neither side in the history: from the newest back.
    EXPECT_EQ(merged.Choose({ "p" }, { "q" }), 1);
    // Nothing fit: an empty base.
    const THistory ownOnly { { K::Written }, { Records({ "a", "x" }) } };
    EXPECT_EQ(ownOnly.Choose({ "a", "x", "y" }, { "a", "t" }), -1);
    EXPECT_EQ(THistory {}.Choose({ "a" }, { "b" }), -1);
}

TEST(ListVersions, KeepsTheNewestVersionsOfEachListPrivately)
{
    TTempFolder temp;
    const std::string folder = temp / "state/listamo/versions";
    TListVersions versions(folder);
    EXPECT_TRUE(versions.Versions("/home/u/todo.txt").empty());

    ASSERT_TRUE(versions.Keep("/home/u/todo.txt", "v1", TVersionKind::Read));
    struct stat status { };
    for (const std::string& path : { temp / "state", folder }) {
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << path;
    }
    // The same bytes of the same kind again are not a new version; of another kind they are.
    ASSERT_TRUE(versions.Keep("/home/u/todo.txt", "v1", TVersionKind::Read));
    EXPECT_EQ(versions.Versions("/home/u/todo.txt").size(), 1u);
    ASSERT_TRUE(versions.Keep("/home/u/todo.txt", "v1", TVersionKind::Merged));
    EXPECT_EQ(versions.Versions("/home/u/todo.txt").size(), 2u);

    for (int i = 2; i <= 10; ++i)
        ASSERT_TRUE(versions.Keep("/home/u/todo.txt", "v" + std::to_string(i), TVersionKind::Written));
    ASSERT_TRUE(versions.Keep("/home/u/other.txt", "o1", TVersionKind::Read));
    const auto kept = versions.Versions("/home/u/todo.txt");
    ASSERT_EQ(kept.size(), TListVersions::kMaxVersions);
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(ReadBytes(kept[i].Path), "v" + std::to_string(i + 3));
        EXPECT_EQ(kept[i].Kind, TVersionKind::Written);
    }
    const auto other = versions.Versions("/home/u/other.txt");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(ReadBytes(other[0].Path), "o1");
    EXPECT_EQ(other[0].Kind, TVersionKind::Read);

    // A folder that cannot be made: no version, no exception.
    WriteBytes(temp / "file", "x");
    EXPECT_FALSE(TListVersions(temp / "file/versions").Keep("/home/u/todo.txt", "v", TVersionKind::Read));
}

} // namespace
