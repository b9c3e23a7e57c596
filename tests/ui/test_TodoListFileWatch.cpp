#include "FakeFileWatcher.h"
#include "ListFile.h"
#include "QtFileWatcher.h"
#include "TodoWindowFixture.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <filesystem>

// What other programs do to the list file while the window is up, seen through the real
// watcher on a temporary folder.

namespace fs = std::filesystem;

namespace {
constexpr int kWaitMs = 5000;
// Longer than the window waits for the file to be still, with room for a loaded machine.
constexpr int kSettleMs = 1200;
constexpr int kAdd = 0;
constexpr int kSave = 2;
constexpr int kLoad = 3;
} // namespace

class TodoListFileWatch : public TodoWindowTest {
protected:
    TodoListFileWatch() { Watcher = std::make_shared<TQtFileWatcher>(); }

    TfrmTodo& MakeWatched(const std::string& content)
    {
        TfrmTodo& form = Make(content);
        Reads = std::make_unique<QSignalSpy>(&form, &TfrmTodo::ListReread);
        return form;
    }

    // As another program writes it: in place, or beside it and then renamed over it.
    void Rewrite(const std::string& content, bool byRename = false) const
    {
        if (!byRename) {
            WriteBytes(ListPath, content);
            return;
        }
        WriteBytes(ListPath + ".part", content);
        fs::rename(ListPath + ".part", ListPath);
    }

    bool WaitForReads(int count) const
    {
        return QTest::qWaitFor([&] { return Reads->count() >= count; }, kWaitMs) && Reads->count() == count;
    }

    void ClickSection(int section) const
    {
        const QRect place(
            Form->header->sectionViewportPosition(section), 0, Form->header->sectionSize(section), 25);
        QTest::mouseClick(Form->header->viewport(), Qt::LeftButton, {}, place.center());
    }

    const std::string Start
        = ListFile({ { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b", "" }, { "L", "3/15/24", "l", "" } });
    std::unique_ptr<QSignalSpy> Reads;
};

// The list becomes the file's items; the view stays on its day and on the item selected, by its
// subject, else on the first row; the next close writes exactly what the file held, keeping
// nothing aside.
TEST_F(TodoListFileWatch, AFileRewrittenElsewhereIsReadAgainWhileTheListHoldsNoChange)
{
    struct TCase {
        const char* Name;
        bool ByRename;
        std::string Theirs;
        std::vector<std::string> Rows;
        int Selected;
        std::string Editor;
    };
    const std::vector<TCase> cases = {
        { "in place", false,
            ListFile(
                { { "N", "3/14/24", "n", "" }, { "B", "3/14/24", "b2", "x" }, { "L2", "3/15/24", "", "" } }),
            { "N", "B" }, 1, "b2" },
        { "by rename", true,
            ListFile(
                { { "N", "3/14/24", "n", "" }, { "B", "3/14/24", "b2", "x" }, { "L2", "3/15/24", "", "" } }),
            { "N", "B" }, 1, "b2" },
        { "the selected item gone", true,
            ListFile({ { "N", "3/14/24", "n", "" }, { "M", "3/14/24", "m", "" } }), { "N", "M" }, 0, "n" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmTodo& form = MakeWatched(Start);
        QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(1));
        ASSERT_EQ(Editor(), "b");

        Rewrite(c.Theirs, c.ByRename);
        ASSERT_TRUE(WaitForReads(1));
        EXPECT_EQ(Rows(), c.Rows);
        EXPECT_EQ(form.todobox->SelectedRow(), c.Selected);
        EXPECT_EQ(Editor(), c.Editor);
        EXPECT_EQ(PickedDay(), DayOf(Now));

        ASSERT_TRUE(form.close());
        EXPECT_EQ(ReadBytes(ListPath), c.Theirs);
        EXPECT_FALSE(fs::exists(ListPath + ".bak"));
        EXPECT_TRUE(Dialogs->Messages.empty());
        EXPECT_TRUE(Errors.empty());

        // The close replaced the file by a new one, which is not read back; that one is watched now.
        QTest::qWait(kSettleMs);
        EXPECT_EQ(Reads->count(), 1);
        Rewrite(ListFile({ { "Again", "3/14/24", "", "" } }));
        ASSERT_TRUE(WaitForReads(2));
        EXPECT_EQ(Rows(), (std::vector<std::string> { "Again" }));
        Form.reset();
    }
}

// With a change of the user's, the other version is merged in at once: the user's change and the
// other writer's both end up in the window and in the file, with nothing kept aside and no box.
// The other writer deleted every item and added one: items the user left alone go, the one the
// user changed stays with the change.
TEST_F(TodoListFileWatch, WithAChangeOfItsOwnTheOtherVersionIsMergedIn)
{
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::string> Subjects; // of the file afterwards, in any order
    };
    const std::vector<TCase> cases = {
        { "typed", [this] { QTest::keyClicks(Form->itemtext, "!"); }, { "A", "Theirs" } },
        { "ticked",
            [this] {
                QTest::mouseClick(Form->todobox->viewport(), Qt::LeftButton, {}, RowPoint(1));
                QTest::keyClick(Form->todobox, Qt::Key_Space);
                ASSERT_TRUE(Form->todobox->Checked(1));
            },
            { "B", "Theirs" } },
        { "added", [this] { ClickSection(kAdd); }, { "<<new>>", "Theirs" } },
    };
    const std::string theirs = ListFile({ { "Theirs", "3/14/24", "", "" } });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs->Messages.clear();
        TfrmTodo& form = MakeWatched(Start);
        c.Change();

        Rewrite(theirs, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Reads->count() >= 1; }, kWaitMs));
        QTest::qWait(kSettleMs);
        std::vector<std::string> rows = Rows();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.Subjects);
        TTodoList saved;
        ::LoadFromFile(saved, ListPath, TDateText({}, [this] { return Now; }));
        std::vector<std::string> subjects;
        for (const TTodoItem& item : saved.Items())
            subjects.push_back(item.Subject);
        std::sort(subjects.begin(), subjects.end());
        EXPECT_EQ(subjects, c.Subjects);
        EXPECT_FALSE(fs::exists(ListPath + ".bak"));
        EXPECT_TRUE(Dialogs->Messages.empty());
        EXPECT_TRUE(Errors.empty());

        ASSERT_TRUE(form.close());
        EXPECT_FALSE(fs::exists(ListPath + ".bak"));
        Form.reset();
    }
}

// Closing and Save write the file without reading it back; the file watched is the one saved
// last, and once the list is saved, another program's change is read again.
TEST_F(TodoListFileWatch, ItsOwnSavesAreNotReadAgainAndTheFileSavedLastIsWatched)
{
    TfrmTodo& form = MakeWatched(Start);
    QTest::keyClicks(form.itemtext, "!");
    ASSERT_TRUE(form.close());
    form.show();
    const std::string other = Folder / "other.txt";
    Dialogs->FileAnswers.push_back(QString::fromStdString(other));
    ClickSection(kSave);
    ASSERT_EQ(Dialogs->FileDialogs.size(), 1u);
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Reads->count(), 0);
    EXPECT_EQ(ReadBytes(other), ReadBytes(ListPath));

    Rewrite(ListFile({ { "Not watched", "3/14/24", "", "" } }));
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Reads->count(), 0);

    WriteBytes(other, ListFile({ { "Theirs", "3/14/24", "", "" } }));
    ASSERT_TRUE(WaitForReads(1));
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Theirs" }));
    EXPECT_TRUE(Errors.empty());
}

// A file written in pieces is read once, whole, after it has been still for a moment.
TEST_F(TodoListFileWatch, ABurstOfWritesGivesOneReading)
{
    MakeWatched(Start);
    for (int i = 0; i < 8; ++i) {
        Rewrite(ListFile({ { "Piece " + std::to_string(i), "3/14/24", "", "" } }), i % 2 == 1);
        QTest::qWait(40);
    }
    ASSERT_TRUE(WaitForReads(1));
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Reads->count(), 1);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Piece 7" }));
}

// A rename whose box was open while another writer's version came in: the typed name reaches
// the item wherever its row went, and an item the other writer deleted meanwhile comes back
// with the name, never lost without a word.
TEST_F(TodoListFileWatch, ARenameTypedWhileAnotherVersionCameInIsKept)
{
    struct TCase {
        const char* Name;
        std::string Theirs;
        std::vector<std::string> Rows;
    };
    const std::vector<TCase> cases = {
        { "rows moved",
            ListFile(
                { { "Z", "3/14/24", "", "" }, { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b", "" } }),
            { "Z", "A", "Renamed" } },
        { "the item deleted there", ListFile({ { "A", "3/14/24", "a", "" } }), { "A", "Renamed" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmTodo& form = MakeWatched(Start);
        QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(1));
        Dialogs->InputAnswers = { QStringLiteral("Renamed") };
        bool merged = false;
        Dialogs->WhileInputBoxShown = [&] {
            Rewrite(c.Theirs, true);
            merged = WaitForReads(1);
        };
        QTest::keyClick(form.todobox, Qt::Key_F2);
        ASSERT_TRUE(merged);
        EXPECT_EQ(Rows(), c.Rows);

        ASSERT_TRUE(form.close());
        TTodoList saved;
        LoadFromFile(saved, ListPath, TDateText({}, [this] { return Now; }));
        std::vector<std::string> subjects;
        for (const TTodoItem& item : saved.Items())
            subjects.push_back(item.Subject + ":" + item.Description);
        EXPECT_NE(std::find(subjects.begin(), subjects.end(), "Renamed:b"), subjects.end());
        Form.reset();
    }
}

// Another writer's version that lacks most of the list, while the window holds a change: the
// user is asked, naming what would go, and nothing is written before the answer; No keeps the
// items in the window and writes them back.
TEST_F(TodoListFileWatch, MostOfTheListGoneElsewhereIsAskedAbout)
{
    const std::string five = ListFile({ { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "", "" },
        { "C", "3/14/24", "", "" }, { "D", "3/14/24", "", "" }, { "E", "3/14/24", "", "" } });
    const std::string cut = ListFile({ { "A", "3/14/24", "a", "" } });
    for (const bool deleteThem : { true, false }) {
        SCOPED_TRACE(deleteThem ? "Yes" : "No");
        TfrmTodo& form = MakeWatched(five);
        QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(0));
        QTest::keyClicks(form.itemtext, "!");
        Dialogs->ConfirmAnswers = { deleteThem };
        std::string fileWhenAsked;
        Rewrite(cut, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialogs->Questions.empty(); }, kWaitMs));
        fileWhenAsked = ReadBytes(ListPath);
        EXPECT_EQ(fileWhenAsked, cut);
        EXPECT_TRUE(Dialogs->Questions[0].contains(QStringLiteral("lacks 4 of the 5 items")));
        EXPECT_TRUE(Dialogs->Questions[0].contains(QStringLiteral("B, C, D, E")));

        const std::vector<std::string> rows = deleteThem
            ? std::vector<std::string> { "A" }
            : std::vector<std::string> { "A", "B", "C", "D", "E" };
        ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == rows && ReadBytes(ListPath) != cut; }, kWaitMs));
        TTodoList saved;
        LoadFromFile(saved, ListPath, TDateText({}, [this] { return Now; }));
        EXPECT_EQ(saved.Count(), static_cast<int32_t>(rows.size()));
        EXPECT_NE(saved.Item(0).Description.find('!'), std::string::npos);
        EXPECT_EQ(Dialogs->Questions.size(), 1u);
        Dialogs->Questions.clear();
        Form.reset();
    }
}

// A change that comes while a box of ours is open waits for it to close.
TEST_F(TodoListFileWatch, AChangeWhileABoxIsOpenIsReadWhenItCloses)
{
    TfrmTodo& form = MakeWatched(Start);
    QMessageBox box(
        QMessageBox::Information, QStringLiteral("Listamo"), QStringLiteral("open"), QMessageBox::Ok, &form);
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

    Rewrite(ListFile({ { "Theirs", "3/14/24", "", "" } }));
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Reads->count(), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "B" }));

    QTest::keyClick(&box, Qt::Key_Return);
    ASSERT_TRUE(WaitForReads(1));
    EXPECT_EQ(Rows(), (std::vector<std::string> { "Theirs" }));
}

// A file that reads only in part does as at start: the box says why, the items read so far are
// shown, and the first save over it keeps it aside.
TEST_F(TodoListFileWatch, AFileThatReadsInPartIsShownAsFarAsItReadsAndKept)
{
    TfrmTodo& form = MakeWatched(Start);
    const std::string theirs = ListFile({ { "P", "3/14/24", "", "" }, { "Q", "2024-03-14", "", "" } });
    Rewrite(theirs, true);
    ASSERT_TRUE(WaitForReads(1));
    EXPECT_EQ(Errors,
        (std::vector<std::string> { "'2024-03-14' is not a valid date (line 3 of '" + ListPath + "')" }));
    EXPECT_EQ(Rows(), (std::vector<std::string> { "P" }));

    ASSERT_TRUE(form.close());
    EXPECT_EQ(ReadBytes(ListPath + ".bak"), theirs);
    ASSERT_EQ(Dialogs->Messages.size(), 1u);
    EXPECT_TRUE(Dialogs->Messages[0].contains("could not be read completely"));
    EXPECT_EQ(ReadBytes(ListPath), ListFile({ { "P", "3/14/24", "", "" } }));
}

// The path watched is the one loaded or saved last; a notice that leaves the file as this run
// last read or wrote it reads nothing.
TEST_F(TodoListFileWatch, TheListFileWatchedIsTheOneLoadedOrSavedLast)
{
    const auto watcher = std::make_shared<TFakeFileWatcher>();
    Watcher = watcher;
    MakeWatched(ListFile({ { "A", "3/14/24", "", "" } }));
    EXPECT_EQ(watcher->Path, ListPath);

    const std::string other = Folder / "other.txt";
    WriteBytes(other, ListFile({ { "O", "3/14/24", "", "" } }));
    Dialogs->FileAnswers = { QString::fromStdString(other), QString::fromStdString(ListPath) };
    ClickSection(kLoad);
    EXPECT_EQ(watcher->Path, other);
    ClickSection(kSave);
    EXPECT_EQ(watcher->Path, ListPath);

    watcher->Notify();
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Reads->count(), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "O" }));
}
