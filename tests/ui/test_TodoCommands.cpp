/*
 * Runs the toolbar's commands against a real window and checks what they leave in the list view,
 * the stored items, the editor and the files. Most tests hand a section's text straight to
 * headerSectionClick; one clicks the header itself. Dialogs are faked: a test queues the answers
 * before the command that asks for them, and afterwards reads back what was asked. Rows gives the
 * view's rows for the day, while Subjects gives the stored items of all days, so the two can
 * differ.
 */
#include "AboutForm.h"
#include "TodoWindowFixture.h"

#include <QTimer>
#include <filesystem>

// The toolbar's commands.

using TodoCommands = TodoWindowTest;

namespace {
// Each description is its subject in lower case, so the editor's text tells which item is current.
const std::string kThreeToday = TodoWindowTest::ListFile(
    { { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b", "" }, { "C", "3/14/24", "c", "" } });
}

// Wrong case, a trailing space, a cut-off name and an empty text must each run nothing, yet the
// click still moves the current item from A to the selected B.
TEST_F(TodoCommands, OnlyTheExactTextRunsACommandAndTheSelectedRowBecomesCurrentAfterwards)
{
    TfrmTodo& form = Make(kThreeToday);
    for (const char* text : { "add", "Add ", "Searc", "" }) {
        SCOPED_TRACE(text);
        // The pass before left B current; the refresh makes A current again, which the assertion
        // below relies on.
        form.RefreshList();
        form.todobox->SelectRow(1); // by the program: A is still current
        ASSERT_EQ(Editor(), "a");
        form.headerSectionClick(text);
        EXPECT_EQ(Subjects(), (std::vector<std::string> { "A", "B", "C" }));
        EXPECT_EQ(Editor(), "b");
        EXPECT_EQ(form.Items().FCurrentIndex, 1);
    }
    EXPECT_TRUE(Dialogs->FileDialogs.empty());
    EXPECT_TRUE(Dialogs->InputBoxes.empty());
}

TEST_F(TodoCommands, ClickOnASectionRunsItsCommand)
{
    TfrmTodo& form = Make();
    // Viewport coordinates, as the click is sent to the viewport and not to the header widget.
    const QRect add(form.header->sectionViewportPosition(0), 0, form.header->sectionSize(0), 25);
    QTest::mouseClick(form.header->viewport(), Qt::LeftButton, {}, add.center());
    EXPECT_EQ(Rows(), (std::vector<std::string> { "<<new>>" }));
}

// A new item joins the end of the list and of the view, on the day on view at the current
// time of day, and becomes current.
TEST_F(TodoCommands, AddPutsANewItemOnTheDayOnView)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/20/24", "a", "" } }));
    // The quarter of a day is a time that must not reach the new item: its start is the picker's
    // day plus the clock's time, checked below.
    form.datetime->SetDateTime(EncodeDate(2024, 3, 20) + 0.25);
    form.RefreshList();

    form.headerSectionClick("Add");
    form.headerSectionClick("Add");
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "<<new>>", "<<new>>" }));
    EXPECT_EQ(form.todobox->SelectedRow(), 2);
    const TTodoItem& added = form.Items().Item(2);
    EXPECT_EQ(added.ID, form.Items().Item(1).ID + 1);
    EXPECT_EQ(form.Items().FCurrentIndex, 2);
    EXPECT_DOUBLE_EQ(added.StartDate, EncodeDate(2024, 3, 20) + kNineThirty);
    EXPECT_FALSE(added.Completed);
    EXPECT_EQ(added.Description, "<<extra>");
    EXPECT_EQ(Editor(), "<<extra>");
    EXPECT_EQ(form.todobox->toolTip(), "<<extra>");

    // Rebuilding the view from the stored items must give the same three rows, which shows that
    // the added ones really belong to this day.
    form.RefreshList();
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(TodoCommands, DeleteSelectsTheRowThatTookThePlace)
{
    // Row is the one deleted, Rows what remains, Selected the row selected afterwards. The
    // selection keeps its number while a row is still there: deleting 0 or 1 of three leaves 0 or
    // 1, but deleting 2 falls back to 1, the new last row.
    struct TCase {
        int Row;
        std::vector<std::string> Rows;
        int Selected;
    };
    for (const TCase& c :
        { TCase { 0, { "B", "C" }, 0 }, TCase { 1, { "A", "C" }, 1 }, TCase { 2, { "A", "B" }, 1 } }) {
        SCOPED_TRACE(c.Row);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(kThreeToday);
        form.todobox->SelectRow(c.Row);
        form.headerSectionClick("Delete");
        EXPECT_EQ(Rows(), c.Rows);
        EXPECT_EQ(Subjects(), c.Rows);
        EXPECT_EQ(form.todobox->SelectedRow(), c.Selected);
        // FCurrentIndex counts stored items, not rows, so the current item is looked up in the
        // store and compared by subject.
        const TTodoItem& current = form.Items().Item(form.Items().FCurrentIndex);
        EXPECT_EQ(current.Subject, c.Rows[static_cast<size_t>(c.Selected)]);
        EXPECT_EQ(Editor(), current.Description);
    }
}

TEST_F(TodoCommands, DeleteOfTheOnlyRowLeavesNothingCurrent)
{
    // X lies on another day: it stays stored but must not become current when the day on view runs
    // empty.
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "a", "" }, { "X", "3/15/24", "x", "" } }));
    form.headerSectionClick("Delete");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Subjects(), (std::vector<std::string> { "X" }));
    EXPECT_EQ(Editor(), "");
    EXPECT_EQ(form.Items().FCurrentIndex, -1);
    // With no current item the typing has nowhere to go; X, now at index 0, must not receive it.
    QTest::keyClicks(form.itemtext, "typed");
    EXPECT_EQ(ItemNamed("X").Description, "x");

    form.headerSectionClick("Delete"); // nothing selected: nothing happens
    EXPECT_EQ(Subjects(), (std::vector<std::string> { "X" }));
}

TEST_F(TodoCommands, SaveWritesToTheChosenFileAndMakesItTheLoadPath)
{
    TfrmTodo& form = Make(kThreeToday);
    const std::string other = Folder / "other list.txt";
    // The first dialog gets a name, the second is cancelled, which nullopt stands for.
    Dialogs->FileAnswers = { QString::fromStdString(other), std::nullopt };

    form.headerSectionClick("Save");
    EXPECT_EQ(ReadBytes(other), kThreeToday);
    EXPECT_EQ(form.LoadPath(), other);
    EXPECT_EQ(form.windowTitle().toStdString(), "To do: " + other);

    // Cancelled: nothing written, the path stays, the dialog had opened on the last name.
    form.headerSectionClick("Add");
    // The item just added makes the list differ from the file, so a cancelled dialog that wrote
    // anyway would be noticed.
    form.headerSectionClick("Save");
    EXPECT_EQ(ReadBytes(other), kThreeToday);
    EXPECT_EQ(form.LoadPath(), other);
    ASSERT_EQ(Dialogs->FileDialogs.size(), 2u);
    EXPECT_EQ(Dialogs->FileDialogs[0].Kind, TFileDialogKind::Save);
    EXPECT_EQ(Dialogs->FileDialogs[0].Filter, "All files (*.*)|*.*");
    EXPECT_EQ(Dialogs->FileDialogs[0].StartName, "");
    EXPECT_EQ(Dialogs->FileDialogs[1].StartName.toStdString(), other);
}

TEST_F(TodoCommands, FailedSaveKeepsTheLoadPath)
{
    TfrmTodo& form = Make(kThreeToday);
    // The folder does not exist, so the write fails; path and caption may change only after a save
    // that succeeded.
    Dialogs->FileAnswers = { QString::fromStdString(Folder / "no such folder/x.txt") };
    form.headerSectionClick("Save");
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(form.LoadPath(), ListPath);
    EXPECT_EQ(form.windowTitle().toStdString(), "To do: " + ListPath);
}

// Loading adds to the list instead of replacing it: the same file read again gives a second A, B
// and C, with IDs going on from 3 to 5.
TEST_F(TodoCommands, LoadAppendsTheFileAndShowsThePickedDay)
{
    TfrmTodo& form = Make(kThreeToday);
    Dialogs->FileAnswers = { QString::fromStdString(ListPath) };
    form.headerSectionClick("Load");
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "B", "C", "A", "B", "C" }));
    std::vector<int32_t> ids;
    for (const TTodoItem& item : form.Items().Items())
        ids.push_back(item.ID);
    EXPECT_EQ(ids, (std::vector<int32_t> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(Dialogs->FileDialogs.at(0).Kind, TFileDialogKind::Open);
    EXPECT_EQ(Dialogs->FileDialogs.at(0).Filter, "All files (*.*)|*.*");

    ASSERT_TRUE(form.RunClosingSteps());
    // The file begins with one line that is not an item. Cutting the second copy after its first
    // line break leaves the three item lines, so the expected file has that line once and six
    // items.
    EXPECT_EQ(ReadBytes(ListPath),
        kThreeToday + kThreeToday.substr(kThreeToday.find("\r\n") + 2)); // both copies written
}

// A name with no file behind it is no error: nothing is read, the three items stay, and the
// closing steps write them to the new path.
TEST_F(TodoCommands, LoadOfAMissingNameMakesItTheFileToSaveTo)
{
    TfrmTodo& form = Make(kThreeToday);
    const std::string fresh = Folder / "fresh.txt";
    Dialogs->FileAnswers = { QString::fromStdString(fresh) };
    form.headerSectionClick("Load");
    EXPECT_EQ(Subjects().size(), 3u);
    EXPECT_EQ(form.LoadPath(), fresh);
    ASSERT_TRUE(form.RunClosingSteps());
    EXPECT_EQ(ReadBytes(fresh), kThreeToday);
}

TEST_F(TodoCommands, FailedLoadKeepsWhatItReadButNeitherPathNorView)
{
    TfrmTodo& form = Make(kThreeToday);
    const std::string bad = Folder / "bad.txt";
    WriteBytes(bad, ListFile({ { "D", "3/14/24", "", "" }, { "E", "31/12/24", "", "" } }));
    Dialogs->FileAnswers = { QString::fromStdString(bad) };
    form.headerSectionClick("Load");
    EXPECT_EQ(
        Errors, (std::vector<std::string> { "'31/12/24' is not a valid date (line 3 of '" + bad + "')" }));
    EXPECT_EQ(Subjects(), (std::vector<std::string> { "A", "B", "C", "D" }));
    EXPECT_EQ(form.LoadPath(), ListPath);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "B", "C" }));
}

TEST_F(TodoCommands, SearchShowsTheFirstOpenItemThatHoldsTheText)
{
    const std::string content
        = ListFile({ { "A", "3/14/24", "alpha", "" }, { "B", "3/15/24", "a Needle inside", "" },
            { "C", "3/16/24", "", "x" }, { "gamma done", "3/16/24", "", "x" },
            { "Gamma two", "3/16/24", "", "" }, { "caf\xc3\xa9", "3/17/24", "", "" } });
    struct TCase {
        // An empty text and nullopt, a cancelled box, are separate cases with the same result: the
        // view stays on A.
        std::optional<QString> Answer;
        const char* PickedDay; // where the view is afterwards
        const char* Current; // the item selected and current afterwards
    };
    const std::vector<TCase> cases = {
        { QStringLiteral("NEEDLE"), "3/15/24", "B" }, // capitals; only the description holds it
        { QStringLiteral("gamma"), "3/16/24",
            "Gamma two" }, // the completed item is passed over, though listed first
        { QStringLiteral("CAF\u00c9"), "3/14/24", "A" }, // only A..Z change case
        { QStringLiteral(""), "3/14/24", "A" },
        { std::nullopt, "3/14/24", "A" },
        { QStringLiteral("nowhere"), "3/14/24", "A" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer.value_or("(cancelled)").toStdString());
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(content);
        Dialogs->InputAnswers = { c.Answer };
        form.headerSectionClick("Search");
        EXPECT_EQ(PickedDay(), c.PickedDay);
        const int row = form.todobox->SelectedRow();
        ASSERT_GE(row, 0);
        // The selected row and the current item are checked apart, since a program's selection
        // alone does not make an item current.
        EXPECT_EQ(form.todobox->RowText(row).toStdString(), c.Current);
        EXPECT_EQ(form.Items().Item(form.Items().FCurrentIndex).Subject, c.Current);
    }
    const TFakeTodoDialogs::TInputBoxShown& box = Dialogs->InputBoxes.at(0);
    EXPECT_EQ(box.Caption, "Search");
    EXPECT_EQ(box.Prompt, "Enter text to find in the name or description...");
    EXPECT_EQ(box.Default, "");
}

TEST_F(TodoCommands, SearchFindsTheHitsTimeOfDay)
{
    TfrmTodo& form = Make();
    form.headerSectionClick("Add");
    // Moves the view to another day at midnight, so that the search has both the day and the time
    // to bring back.
    form.datetime->SetDateTime(EncodeDate(2024, 4, 1));
    form.RefreshList();
    Dialogs->InputAnswers = { QStringLiteral("new") };
    form.headerSectionClick("Search");
    EXPECT_DOUBLE_EQ(form.datetime->DateTime(), Now);
}

TEST_F(TodoCommands, AboutShowsTheAboutBox)
{
    TfrmTodo& form = Make();
    QString shown;
    // Queued before the command because the modal box holds up the call below until it is closed.
    // The timer fires in the box's own event loop, notes its class and closes it; with no box up,
    // shown stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box) {
            shown = box->metaObject()->className();
            box->close();
        }
    });
    form.headerSectionClick("About");
    EXPECT_EQ(shown, "TAboutBox");
}
