#include "TodoWindowFixture.h"

#include <QTimer>
#include <filesystem>

// The list is saved a moment after each change, with nobody closing the window; a save that
// fails is told once.

namespace fs = std::filesystem;

namespace {
constexpr int kWaitMs = 5000;
}

class TodoAutosave : public TodoWindowTest {
protected:
    const std::string Start = ListFile({ { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b", "" } });
};

// Typing, a tick and an added item reach the file on their own, and then nothing is left
// running: an idle window wakes nothing.
TEST_F(TodoAutosave, ChangesAreWrittenAMomentAfterTheyAreMade)
{
    TfrmTodo& form = Make(Start);
    QTest::keyClicks(form.itemtext, "typed ");
    QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(1));
    QTest::keyClick(form.todobox, Qt::Key_Space);
    ASSERT_EQ(ReadBytes(ListPath), Start) << "saved before the user paused";

    const std::string expected
        = ListFile({ { "A", "3/14/24", "typed a", "" }, { "B", "3/14/24", "b", "x" } });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadBytes(ListPath) == expected; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto timers = form.findChildren<QTimer*>();
            return std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
        },
        kWaitMs))
        << "a timer still runs while nothing changes";
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Dialogs->Messages.empty());
}

// A save that fails while the window is hidden waits for it to show, and is told once there;
// the same failure again is not told again.
TEST_F(TodoAutosave, AFailedSaveIsToldOnceWhenTheWindowShows)
{
    TTempFolder folder;
    const std::string sub = folder / "sub";
    fs::create_directory(sub);
    ListPath = sub + "/todo.txt";
    Settings->Values["Load Path"] = ListPath;
    TfrmTodo& form = Make(Start);
    // The folder goes; a file takes its name, so no save can get through.
    fs::remove_all(sub);
    WriteBytes(sub, "not a folder");

    QTest::keyClicks(form.itemtext, "x");
    form.hide();
    QTest::qWait(2500);
    EXPECT_TRUE(Errors.empty()) << "a box came up for a hidden window";

    form.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }, kWaitMs));
    QTest::keyClicks(form.itemtext, "y");
    QTest::qWait(2500);
    EXPECT_EQ(Errors.size(), 1u) << "the same failure was told again";
}

// The same text changed here and by another writer: both versions stay, next to each other, and
// the caption and the tray's tooltip name the item to look at; no box interrupts the user.
TEST_F(TodoAutosave, BothVersionsOfATextChangedOnBothSidesAreKeptAndNamed)
{
    TfrmTodo& form = Make(Start);
    QTest::keyClicks(form.itemtext, "mine ");
    const std::string theirs = ListFile({ { "A", "3/14/24", "theirs a", "" }, { "B", "3/14/24", "b", "" } });
    WriteBytes(ListPath + ".part", theirs);
    fs::rename(ListPath + ".part", ListPath);

    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows().size() == 3; }, kWaitMs));
    EXPECT_EQ(ReadBytes(ListPath),
        ListFile({ { "A", "3/14/24", "mine a", "" }, { "A", "3/14/24", "theirs a", "" },
            { "B", "3/14/24", "b", "" } }));
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "A", "B" }));
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral("look at: A")));
    ASSERT_FALSE(ToolTips.empty());
    EXPECT_NE(ToolTips.back().find("A"), std::string::npos);
    EXPECT_TRUE(form.FNotice->Shown().join(' ').contains(QStringLiteral("kept in two versions: A")));
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Dialogs->Messages.empty());

    // Closed before it was looked at: the tray keeps saying it; once the window has been shown
    // again, the tray goes back to the day's items.
    ASSERT_TRUE(form.close());
    EXPECT_NE(ToolTips.back().find("kept in two versions: A"), std::string::npos);
    form.ShowTodo();
    ASSERT_TRUE(form.close());
    EXPECT_EQ(ToolTips.back().find("kept in two versions"), std::string::npos);
}
