/*
 * Runs the reading and storing of the list's path and date format against a fake settings store
 * that logs its calls as text. Each test shares one TFakeSettings with the stores that
 * FakeStoreFactory hands out, then compares returned values, stored Values, problem texts and the
 * call log. The fake outlives those stores, so its Made and Released counts can still be compared
 * once a call has returned. A test that goes on with the same fake clears Calls before it compares
 * the log again, as the log would otherwise still hold the earlier step.
 */
#include "FakeSettingsStore.h"
#include "LoadPath.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;
using TReadFailure = TFakeSettings::TReadFailure;

// The log has to match these texts exactly, so another key or value name in the code fails every
// comparison built on them.
const std::string kOpen = "OpenKey \\Software\\Quorvel\\Listamo";
const std::string kRead = "ReadString Load Path";

} // namespace

TEST(ReadLoadPath, TakesTheStoredPathOrWritesTheDefaultBack)
{
    auto settings = std::make_shared<TFakeSettings>();
    // Nothing is stored yet, so the default is returned and also written, in the same opening of
    // the key: the log has one OpenKey, and the write comes before CloseKey.
    EXPECT_EQ(ReadLoadPath(FakeStoreFactory(settings)), "todo.txt");
    EXPECT_EQ(
        settings->Calls, (Calls { kOpen, kRead, "WriteString Load Path=todo.txt", "CloseKey", "Release" }));

    settings->Calls.clear();
    settings->Values["Load Path"] = "/home/me/my list, \"old\".txt";
    // Blanks, commas and quotes come back unchanged, and the log has no WriteString because a
    // stored path needs no default.
    EXPECT_EQ(ReadLoadPath(FakeStoreFactory(settings)), "/home/me/my list, \"old\".txt");
    EXPECT_EQ(settings->Calls, (Calls { kOpen, kRead, "CloseKey", "Release" }));
}

// The list never depends on the settings: whatever fails, the stored path is still read where it
// can be, else the default is taken, nothing raises, and the problem is handed back once, in the
// store's words when it has any.
TEST(ReadLoadPath, SettingsThatCannotBeReadOrWrittenStillGiveAPath)
{
    // The first six fields set up the fake, the last two are what must come out of it.
    struct TCase {
        const char* Name;
        bool CanOpen;
        bool CanRead;
        TReadFailure ReadFailure;
        bool WriteFails;
        std::string StoreProblem;
        std::string Path;
        std::string Problem;
    };
    const TCase cases[] = {
        { "read-only, readable", false, true, TReadFailure::None, false, "/c/Listamo.conf: Is a directory",
            "/lists/mine.txt", "/c/Listamo.conf: Is a directory" },
        { "read-only, unreadable", false, false, TReadFailure::None, false, "", "todo.txt",
            "the settings cannot be written" },
        { "invalid type", true, false, TReadFailure::InvalidType, false, "", "todo.txt",
            "Invalid data type for 'Load Path'" },
        { "cannot read", true, false, TReadFailure::GetFailed, false, "/c/Listamo.conf: Permission denied",
            "todo.txt", "/c/Listamo.conf: Permission denied" },
        { "cannot write the default", true, false, TReadFailure::None, true, "", "todo.txt",
            "Failed to set data for 'Load Path'" },
    };
    for (const TCase& c : cases) {
        auto settings = std::make_shared<TFakeSettings>();
        settings->CanOpen = c.CanOpen;
        settings->CanRead = c.CanRead;
        settings->ReadFailure = c.ReadFailure;
        settings->WriteFails = c.WriteFails;
        settings->Problem = c.StoreProblem;
        // Only a readable row has a stored path, so "/lists/mine.txt" in the result proves that
        // the store was really read.
        if (c.CanRead)
            settings->Values["Load Path"] = "/lists/mine.txt";
        std::string problem;
        EXPECT_EQ(ReadLoadPath(FakeStoreFactory(settings), &problem), c.Path) << c.Name;
        EXPECT_EQ(problem, c.Problem) << c.Name;
        // A store must be released on the failing ways out too, such as a read that fails.
        EXPECT_EQ(settings->Made, settings->Released) << c.Name;
        if (!c.CanOpen) {
            // rfind with position 0 gives 0 only when the call begins with "WriteString", so this
            // bars writes of any value to a store opened for reading only.
            for (const std::string& call : settings->Calls)
                EXPECT_NE(call.rfind("WriteString", 0), 0u)
                    << c.Name << ": a store that cannot be written was";
        }
    }
}

TEST(StoreLoadPath, WritesANonEmptyPathAndNeverRaises)
{
    auto settings = std::make_shared<TFakeSettings>();
    // An empty path is turned away before any store is made, so the path kept earlier cannot be
    // wiped by it.
    StoreLoadPath(FakeStoreFactory(settings), "");
    EXPECT_EQ(settings->Made, 0);

    std::string problem;
    StoreLoadPath(FakeStoreFactory(settings), "other.txt", &problem);
    EXPECT_EQ(settings->Values["Load Path"], "other.txt");
    EXPECT_EQ(settings->Calls, (Calls { kOpen, "WriteString Load Path=other.txt", "CloseKey", "Release" }));
    EXPECT_EQ(problem, "");

    settings->Calls.clear();
    settings->CanOpen = false;
    settings->Problem = "/c: Not a directory";
    StoreLoadPath(FakeStoreFactory(settings), "third.txt", &problem);
    // The key did not open, so the path from the step before is still there, and the log has no
    // CloseKey since there is nothing to close.
    EXPECT_EQ(settings->Values["Load Path"], "other.txt");
    EXPECT_EQ(settings->Calls, (Calls { kOpen, "Release" }));
    EXPECT_EQ(problem, "/c: Not a directory");

    settings->CanOpen = true;
    settings->WriteFails = true;
    // With no words from the store itself, the problem has to come from the failed write.
    settings->Problem.clear();
    StoreLoadPath(FakeStoreFactory(settings), "x.txt", &problem);
    EXPECT_EQ(problem, "Failed to set data for 'Load Path'");
    EXPECT_EQ(settings->Made, settings->Released);
}

// The date format is kept with the path of the list it was saved for, and read for that list only.
TEST(SavedDateFormat, BelongsToTheListItWasSavedFor)
{
    auto settings = std::make_shared<TFakeSettings>();
    StoreSavedDateFormat(FakeStoreFactory(settings), "/a.txt", "dd.mm.yy");
    EXPECT_EQ(ReadSavedDateFormat(FakeStoreFactory(settings), "/a.txt"), "dd.mm.yy");
    EXPECT_EQ(ReadSavedDateFormat(FakeStoreFactory(settings), "/b.txt"), "");
    // Settings written before the list's path was kept beside the format: the stored list's.
    settings->Values.erase("Date Format Path");
    // With the format's own path gone, "Load Path" decides whose format it is: /b.txt now gets it,
    // and /a.txt, which got it above, gets none.
    settings->Values["Load Path"] = "/b.txt";
    EXPECT_EQ(ReadSavedDateFormat(FakeStoreFactory(settings), "/b.txt"), "dd.mm.yy");
    EXPECT_EQ(ReadSavedDateFormat(FakeStoreFactory(settings), "/a.txt"), "");
    // A failing read gives an empty format, not an exception.
    settings->ReadFailure = TReadFailure::GetFailed;
    EXPECT_EQ(ReadSavedDateFormat(FakeStoreFactory(settings), "/b.txt"), "");
}
