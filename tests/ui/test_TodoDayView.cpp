#include "TodoWindowFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// The day view: the picked day's items, the current item, and Sooner and Later.

using TodoDayView = TodoWindowTest;

TEST_F(TodoDayView, ShowsThePickedDaysItemsInListOrderWithTheFirstCurrent)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "one\ttwo", "" }, { "X", "3/15/24", "", "" },
        { "B", "3/14/24", "b", "x" }, { "Y", "3/14/1924", "", "" } }));

    // 1924 lies outside the two-digit window: its year is written in full, so it is another day.
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "B" }));
    EXPECT_FALSE(form.todobox->Checked(0));
    EXPECT_TRUE(form.todobox->Checked(1));
    EXPECT_EQ(form.todobox->SelectedRow(), 0);
    EXPECT_EQ(form.Items().FCurrentIndex, 0);
    EXPECT_EQ(Editor(), "one\ttwo");
    EXPECT_EQ(form.todobox->toolTip(), "one   two");
    EXPECT_EQ(form.windowTitle().toStdString(), "To do: " + ListPath);

    // An empty day empties the editor and leaves no item current; the hint stays.
    form.datetime->SetDateTime(EncodeDate(2024, 3, 20));
    form.datetimeChange();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Editor(), "");
    EXPECT_EQ(form.Items().FCurrentIndex, -1);
    EXPECT_EQ(form.todobox->toolTip(), "one   two");
    QTest::keyClicks(form.itemtext, "typed");
    EXPECT_EQ(ItemNamed("A").Description, "one\ttwo");
    EXPECT_EQ(ItemNamed("B").Description, "b");
}

TEST_F(TodoDayView, UserSelectionMakesTheRowCurrentWhileTheProgramsDoesNot)
{
    TfrmTodo& form = Make(
        ListFile({ { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b", "" }, { "C", "3/14/24", "c", "" } }));

    form.todobox->SelectRow(1); // by the program: no click
    EXPECT_EQ(Editor(), "a");

    QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(2));
    EXPECT_EQ(form.todobox->SelectedRow(), 2);
    EXPECT_EQ(Editor(), "c");
    EXPECT_EQ(form.Items().FCurrentIndex, 2);

    form.todobox->setFocus();
    QTest::keyClick(form.todobox, Qt::Key_Up);
    EXPECT_EQ(form.todobox->SelectedRow(), 1);
    EXPECT_EQ(Editor(), "b");
}

// Sooner and Later move the selected item and the view with it, so the item stays selected and
// current and a second press moves it again; on an empty day they move the view.
TEST_F(TodoDayView, SoonerAndLaterMoveTheSelectedItemOrTheView)
{
    struct TCase {
        const char* Name;
        std::vector<std::vector<std::string>> Records;
        TDateTime Picked;
        bool Later;
        std::string MovedSubject; // the item that moves; empty when only the view moves
        const char* ItemDay; // where the moved item lands, which the view shows
        std::vector<std::string> RowsAfter;
    };
    const TDateTime mar14 = EncodeDate(2024, 3, 14) + kNineThirty;
    const std::vector<TCase> cases = {
        { "several items: the selected one leaves, the view follows it",
            { { "A", "3/14/24", "", "" }, { "B", "3/14/24", "", "" } }, mar14, true, "A", "3/15/24",
            { "A" } },
        { "one item", { { "A", "3/14/24", "", "" } }, mar14, false, "A", "3/13/24", { "A" } },
        { "onto a day with an earlier item", { { "E", "3/15/24", "", "" }, { "A", "3/14/24", "", "" } },
            mar14, true, "A", "3/15/24", { "E", "A" } },
        { "empty day: the view moves", { { "A", "3/14/24", "", "" } }, EncodeDate(2024, 3, 20), false, "",
            "3/19/24", {} },
        { "across the month's end", { { "A", "3/31/24", "", "" } }, EncodeDate(2024, 3, 31), true, "A",
            "4/1/24", { "A" } },
        { "across the year's end", { { "A", "1/1/25", "", "" } }, EncodeDate(2025, 1, 1), false, "A",
            "12/31/24", { "A" } },
        { "leap day", { { "A", "2/28/24", "", "" } }, EncodeDate(2024, 2, 28), true, "A", "2/29/24",
            { "A" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(ListFile(c.Records));
        form.datetime->SetDateTime(c.Picked);
        form.RefreshList();
        QPushButton* button = c.Later ? form.butlater : form.butsooner;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(PickedDay(), c.ItemDay);
        EXPECT_EQ(Rows(), c.RowsAfter);
        if (c.MovedSubject.empty())
            continue;
        EXPECT_EQ(DayOf(ItemNamed(c.MovedSubject).StartDate), c.ItemDay);
        const int row = form.todobox->SelectedRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(form.todobox->RowText(row).toStdString(), c.MovedSubject);
        EXPECT_EQ(form.todobox->currentRow(), row);
        EXPECT_EQ(form.Items().Item(form.Items().FCurrentIndex).Subject, c.MovedSubject);

        // The same item again, a day further.
        const TDateTime before = ItemNamed(c.MovedSubject).StartDate;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(ItemNamed(c.MovedSubject).StartDate, before + (c.Later ? 1 : -1));
        EXPECT_EQ(PickedDay(), DayOf(before + (c.Later ? 1 : -1)));
    }
}

TEST_F(TodoDayView, SoonerAndLaterKeepTheTimeOfDay)
{
    TfrmTodo& form = Make();
    form.headerSectionClick("Add"); // today at 09:30
    form.butlaterClick(); // moves the item and, as it is alone, the view
    EXPECT_DOUBLE_EQ(form.Items().Item(0).StartDate, EncodeDate(2024, 3, 15) + kNineThirty);
    EXPECT_DOUBLE_EQ(form.datetime->DateTime(), EncodeDate(2024, 3, 15) + kNineThirty);

    form.datetime->SetDateTime(EncodeDate(2024, 3, 20) + 0.75);
    form.RefreshList();
    form.butsoonerClick();
    EXPECT_DOUBLE_EQ(form.datetime->DateTime(), EncodeDate(2024, 3, 19) + 0.75);
}

TEST_F(TodoDayView, PickerKeepsItsTimeWhenTheUserPicksAnotherDay)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/15/24", "", "" } }));
    form.datetime->setFocus();
    form.datetime->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(form.datetime, Qt::Key_Up); // the user's step to the 15th raises the change event
    EXPECT_DOUBLE_EQ(form.datetime->DateTime(), EncodeDate(2024, 3, 15) + kNineThirty);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A" }));
}

TEST_F(TodoDayView, AfterADropSoonerAndLaterMoveTheDroppedItem)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "", "" }, { "B", "3/14/24", "", "" } }));
    form.todoboxDragDrop(form.todobox, RowPoint(1)); // A, selected, below B

    form.butlaterClick();
    EXPECT_EQ(PickedDay(), "3/15/24");
    EXPECT_EQ(DayOf(ItemNamed("A").StartDate), "3/15/24");
    EXPECT_EQ(DayOf(ItemNamed("B").StartDate), "3/14/24");
}

// A tick reaches the item at once, whether by space bar or mouse, also on the selected row,
// which raises no click; changing the day afterwards does not lose it.
TEST_F(TodoDayView, TickedBoxReachesItsItemAtOnce)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "", "" }, { "B", "3/14/24", "", "" } }));
    form.todobox->setFocus();
    QTest::keyClick(form.todobox, Qt::Key_Space);
    EXPECT_TRUE(ItemNamed("A").Completed);

    const QRect rowB = form.todobox->visualItemRect(form.todobox->item(1));
    QTest::mouseClick(
        form.todobox->viewport(), Qt::LeftButton, {}, QPoint(rowB.left() + 8, rowB.center().y()));
    EXPECT_TRUE(ItemNamed("B").Completed);

    form.datetime->SetDateTime(EncodeDate(2024, 3, 15));
    form.datetimeChange();
    form.datetime->SetDateTime(EncodeDate(2024, 3, 14));
    form.datetimeChange();
    EXPECT_TRUE(ItemNamed("A").Completed);
    EXPECT_TRUE(ItemNamed("B").Completed);
    EXPECT_TRUE(form.todobox->Checked(0));
    EXPECT_TRUE(form.todobox->Checked(1));
}

TEST_F(TodoDayView, RowWithoutItemMakesNothingCurrent)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b", "" } }));
    form.todobox->AddRow("stray", 999, false);
    form.todobox->SelectRow(2);
    form.todoboxClick();
    EXPECT_EQ(form.Items().FCurrentIndex, -1);
    EXPECT_EQ(Editor(), "a");
    form.butlaterClick();
    EXPECT_EQ(PickedDay(), "3/14/24");
    EXPECT_EQ(DayOf(ItemNamed("A").StartDate), "3/14/24");
}
