#include "Text8.h"
#include "TodoWindowFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

// The day list in a person's hands: only the gestures that raise the list's click change the
// selected row, so the highlighted row and the item being edited never part.

namespace {
const std::string kThreeRows = TodoWindowTest::ListFile(
    { { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b", "" }, { "C", "3/14/24", "c", "" } });
}

using TodoListBoxInput = TodoWindowTest;

// After each gesture the row selected and the item edited are still A: what is typed goes into
// A, Space ticks A's box, and Later moves A.
TEST_F(TodoListBoxInput, GesturesThatAreNoClickLeaveTheSelectionAndTheCurrentItem)
{
    struct TCase {
        const char* Name;
        std::function<void(TTodoListBox&)> Gesture;
        bool TicksB = false;
    };
    const auto click = [](Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
        return [=](TTodoListBox& list) { QTest::mouseClick(list.viewport(), button, keys, at); };
    };
    const QPoint belowTheRows(20, 3 * TTodoListBox::kRowHeight + 20);
    const std::vector<TCase> cases = {
        { "right click on another row", click(Qt::RightButton, {}, RowPoint(1)) },
        { "middle click on another row", click(Qt::MiddleButton, {}, RowPoint(1)) },
        { "click below the rows", click(Qt::LeftButton, {}, belowTheRows) },
        { "Ctrl+click on the selected row", click(Qt::LeftButton, Qt::ControlModifier, RowPoint(0)) },
        { "Ctrl+click below the rows", click(Qt::LeftButton, Qt::ControlModifier, belowTheRows) },
        { "press below the rows, drag over another row, release there",
            [&](TTodoListBox& list) {
                QTest::mousePress(list.viewport(), Qt::LeftButton, {}, belowTheRows);
                QMouseEvent move(QEvent::MouseMove, RowPoint(1), list.viewport()->mapToGlobal(RowPoint(1)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(list.viewport(), &move);
                QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, RowPoint(1));
            } },
        { "click on another row's box",
            [](TTodoListBox& list) {
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CheckBoxRect(1).center());
            },
            true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(kThreeRows);
        TTodoListBox& list = *form.todobox;
        list.setFocus();
        c.Gesture(list);

        EXPECT_EQ(list.SelectedRow(), 0);
        EXPECT_EQ(list.currentRow(), 0); // the focus frame, which Space ticks
        EXPECT_EQ(Editor(), "a");
        EXPECT_EQ(ItemNamed("B").Completed, c.TicksB);

        QTest::keyClick(&list, Qt::Key_Space);
        EXPECT_TRUE(ItemNamed("A").Completed);
        EXPECT_EQ(ItemNamed("B").Completed, c.TicksB);
        QTest::keyClick(&list, Qt::Key_Space);
        EXPECT_FALSE(ItemNamed("A").Completed);
        QTest::keyClicks(form.itemtext, "+");
        EXPECT_EQ(ItemNamed("A").Description, "+a");
        QTest::mouseClick(form.butlater, Qt::LeftButton);
        EXPECT_EQ(DayOf(ItemNamed("A").StartDate), "3/15/24");
        EXPECT_EQ(Rows(), (std::vector<std::string> { "A" })); // the view follows the item moved
        EXPECT_EQ(ItemNamed("B").Description, "b");
        EXPECT_EQ(DayOf(ItemNamed("B").StartDate), "3/14/24");
    }
}

// Ticking another row's box leaves the selected item in the editor as it was, caret and undo
// history too: nothing shows that item afresh.
TEST_F(TodoListBoxInput, TickingAnotherRowsBoxLeavesTheEditorAlone)
{
    TfrmTodo& form = Make(kThreeRows);
    form.itemtext->setFocus();
    QTest::keyClick(form.itemtext, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form.itemtext, "1");
    QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, form.todobox->CheckBoxRect(1).center());
    ASSERT_TRUE(ItemNamed("B").Completed);
    EXPECT_EQ(form.todobox->SelectedRow(), 0);
    form.itemtext->setFocus();
    QTest::keyClicks(form.itemtext, "2");
    EXPECT_EQ(ItemNamed("A").Description, "a12");
    QTest::keyClick(form.itemtext, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form.itemtext, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ItemNamed("A").Description, "a");
}

// The gestures that do raise the click select the row under them and make its item current.
TEST_F(TodoListBoxInput, ClicksAndKeysSelectTheRowAndShowItsItem)
{
    struct TCase {
        const char* Name;
        std::function<void(TTodoListBox&)> Gesture;
        int Row;
    };
    const std::vector<TCase> cases = {
        { "click on a row",
            [](TTodoListBox& l) { QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, RowPoint(2)); }, 2 },
        { "Ctrl+click on another row",
            [](TTodoListBox& l) {
                QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(1));
            },
            1 },
        { "Down", [](TTodoListBox& l) { QTest::keyClick(&l, Qt::Key_Down); }, 1 },
        { "Shift+Down", [](TTodoListBox& l) { QTest::keyClick(&l, Qt::Key_Down, Qt::ShiftModifier); }, 1 },
        { "End", [](TTodoListBox& l) { QTest::keyClick(&l, Qt::Key_End); }, 2 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(kThreeRows);
        form.todobox->setFocus();
        c.Gesture(*form.todobox);
        EXPECT_EQ(form.todobox->SelectedRow(), c.Row);
        EXPECT_EQ(form.todobox->currentRow(), c.Row);
        EXPECT_EQ(form.Items().FCurrentIndex, c.Row);
        EXPECT_EQ(Editor(), std::string(1, static_cast<char>('a' + c.Row)));
    }
}

// A double click renames the row under the pointer, and only when that row is the selected one.
TEST_F(TodoListBoxInput, DoubleClickRenamesOnlyTheSelectedRowUnderThePointer)
{
    struct TCase {
        const char* Name;
        std::function<QPoint(TTodoListBox&)> Where;
        const char* Renamed; // nullptr: no input box
    };
    const std::vector<TCase> cases = {
        { "on another row's box", [](TTodoListBox& l) { return l.CheckBoxRect(1).center(); }, nullptr },
        { "below the rows", [](TTodoListBox&) { return QPoint(20, 3 * TTodoListBox::kRowHeight + 20); },
            nullptr },
        { "on another row's text", [](TTodoListBox&) { return RowPoint(2); }, "C" },
        { "on the selected row's text", [](TTodoListBox&) { return RowPoint(0); }, "A" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(kThreeRows);
        Dialogs->InputBoxes.clear();
        if (c.Renamed)
            Dialogs->InputAnswers = { QStringLiteral("New") };
        QTest::mouseDClick(form.todobox->viewport(), Qt::LeftButton, {}, c.Where(*form.todobox));

        if (!c.Renamed) {
            EXPECT_TRUE(Dialogs->InputBoxes.empty());
            EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "B", "C" }));
            EXPECT_EQ(form.todobox->SelectedRow(), 0);
            EXPECT_EQ(Editor(), "a");
            continue;
        }
        ASSERT_EQ(Dialogs->InputBoxes.size(), 1u);
        EXPECT_EQ(Dialogs->InputBoxes[0].Default, c.Renamed);
        const int row = c.Renamed[0] - 'A';
        EXPECT_EQ(form.todobox->RowText(row), "New");
        EXPECT_EQ(form.todobox->SelectedRow(), row);
        EXPECT_EQ(form.Items().Item(row).Subject, "New");
    }
}

// A long description makes a hint of at most 20 lines and 1,000 characters, with an ellipsis
// where it was cut; a short one is shown whole.
TEST_F(TodoListBoxInput, HintIsBoundedToAScreenful)
{
    const QString ellipsis(QChar(0x2026));
    QString manyLines;
    for (int i = 1; i <= 5000; ++i)
        manyLines += QStringLiteral("line %1\r\n").arg(i);
    QString first20;
    for (int i = 1; i <= 20; ++i)
        first20 += QStringLiteral("line %1").arg(i) + (i < 20 ? QStringLiteral("\r\n") : QString());
    const QString longLine(5000, QLatin1Char('x'));
    QString exactly20;
    for (int i = 1; i <= 20; ++i)
        exactly20 += QStringLiteral("l") + (i < 20 ? QStringLiteral("\n") : QString());

    struct TCase {
        const char* Name;
        QString Text;
        QString Hint;
    };
    const std::vector<TCase> cases = {
        { "short", QStringLiteral("one   two"), QStringLiteral("one   two") },
        { "thousands of lines", manyLines, first20 + ellipsis },
        { "one long line", longLine, QString(1000, QLatin1Char('x')) + ellipsis },
        { "exactly 20 lines", exactly20, exactly20 },
        { "exactly 1,000 characters", QString(1000, QLatin1Char('y')), QString(1000, QLatin1Char('y')) },
        // A character outside the basic plane is never cut in half.
        { "cut before a pair", QString(999, QLatin1Char('z')) + QString::fromUtf8("\xF0\x9F\x98\x80"),
            QString(999, QLatin1Char('z')) + ellipsis },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TTodoListBox::BoundedHint(c.Text), c.Hint) << c.Name;

    // The window shows an item's description through the bounded hint.
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", ToBytes(manyLines), "" } }));
    EXPECT_EQ(form.todobox->toolTip(), first20 + ellipsis);
}
