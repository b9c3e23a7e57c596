#include "AboutForm.h"
#include "DateTimeParts.h"
#include "HeaderSections.h"
#include "StrParser.h"
#include "TodoWindowFixture.h"

#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <filesystem>
#include <functional>

// The window by keyboard alone: each key does what the mouse's way to the same command does.

using TodoKeys = TodoWindowTest;

namespace {
const std::string kThreeToday = TodoWindowTest::ListFile({ { "A", "3/14/24", "a", "" },
    { "X", "3/15/24", "x", "" }, { "B", "3/14/24", "b", "" }, { "C", "3/14/24", "c", "x" } });

using TRows = std::vector<std::string>;

// Runs check on the modal box that opens next, once it is up, then closes the box.
void OnTheNextBox(std::function<void(QWidget*)> check)
{
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget* box = QApplication::activeModalWidget();
        check(box);
        if (box)
            box->close();
    });
}

// The menu that a key opened: the window's own, shown and left open, or a control's, which runs
// until it is closed, so it is looked at and closed once it is up.
QWidget* MenuOpenedBy(const std::function<void()>& key)
{
    auto opened = std::make_shared<QWidget*>(nullptr);
    QTimer::singleShot(0, [opened] {
        *opened = QApplication::activePopupWidget();
        if (*opened)
            (*opened)->close();
    });
    key();
    QTest::qWait(20);
    return *opened;
}
} // namespace

// Each of the toolbar's window-wide keys, and F2, runs its command from the editor, the picker
// and the list alike, and types nothing there.
TEST_F(TodoKeys, ToolbarKeysRunTheirCommandsWhereverTheFocusIs)
{
    struct TCase {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::function<void()> Script; // the answers of the boxes the command opens
        std::function<void(TfrmTodo&)> Check;
    };
    const std::string saved = Folder / "saved.txt";
    const std::string other = Folder / "other.txt";
    WriteBytes(other, ListFile({ { "Loaded", "3/14/24", "l", "" } }));
    std::string shownBox;
    const std::vector<TCase> cases = {
        { "Ctrl+N adds", Qt::Key_N, Qt::ControlModifier, nullptr,
            [&](TfrmTodo& form) {
                EXPECT_EQ(Rows(), (TRows { "A", "B", "C", "<<new>>" }));
                EXPECT_EQ(form.todobox->SelectedRow(), 3);
                EXPECT_EQ(Editor(), "<<extra>");
            } },
        { "Ctrl+S saves", Qt::Key_S, Qt::ControlModifier,
            [&] { Dialogs->FileAnswers = { QString::fromStdString(saved) }; },
            [&](TfrmTodo& form) {
                ASSERT_EQ(Dialogs->FileDialogs.size(), 1u);
                EXPECT_EQ(Dialogs->FileDialogs[0].Kind, TFileDialogKind::Save);
                EXPECT_EQ(ReadBytes(saved), kThreeToday);
                EXPECT_EQ(form.LoadPath(), saved);
            } },
        { "Ctrl+O loads", Qt::Key_O, Qt::ControlModifier,
            [&] { Dialogs->FileAnswers = { QString::fromStdString(other) }; },
            [&](TfrmTodo& form) {
                ASSERT_EQ(Dialogs->FileDialogs.size(), 1u);
                EXPECT_EQ(Dialogs->FileDialogs[0].Kind, TFileDialogKind::Open);
                EXPECT_EQ(Rows(), (TRows { "A", "B", "C", "Loaded" }));
                EXPECT_EQ(form.LoadPath(), other);
            } },
        { "Ctrl+F searches", Qt::Key_F, Qt::ControlModifier, [&] { Dialogs->InputAnswers = { "B" }; },
            [&](TfrmTodo& form) {
                ASSERT_EQ(Dialogs->InputBoxes.size(), 1u);
                EXPECT_EQ(Dialogs->InputBoxes[0].Caption, "Search");
                EXPECT_EQ(form.todobox->SelectedRow(), 1);
                EXPECT_EQ(Editor(), "b");
            } },
        { "F1 shows the About box", Qt::Key_F1, {},
            [&] {
                shownBox.clear();
                OnTheNextBox([&](QWidget* box) { shownBox = box ? box->metaObject()->className() : "none"; });
            },
            [&](TfrmTodo&) { EXPECT_EQ(shownBox, "TAboutBox"); } },
        { "F2 renames the selected row", Qt::Key_F2, {}, [&] { Dialogs->InputAnswers = { "Renamed" }; },
            [&](TfrmTodo& form) {
                ASSERT_EQ(Dialogs->InputBoxes.size(), 1u);
                EXPECT_EQ(Dialogs->InputBoxes[0].Caption, "Rewrite");
                EXPECT_EQ(Dialogs->InputBoxes[0].Default, "B");
                EXPECT_EQ(Rows(), (TRows { "A", "Renamed", "C" }));
                EXPECT_EQ(form.todobox->SelectedRow(), 1);
                EXPECT_EQ(ItemNamed("Renamed").Description, "b");
            } },
    };
    for (const TCase& c : cases) {
        for (const char* place : { "editor", "picker", "list" }) {
            SCOPED_TRACE(std::string(c.Name) + " in the " + place);
            std::filesystem::remove(ListPath);
            std::filesystem::remove(saved);
            TfrmTodo& form = Make(kThreeToday);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(1));
            QWidget* focus = place == std::string("editor") ? static_cast<QWidget*>(form.itemtext)
                : place == std::string("picker")            ? static_cast<QWidget*>(form.datetime)
                                                            : static_cast<QWidget*>(form.todobox);
            focus->setFocus();
            Dialogs->FileDialogs.clear();
            Dialogs->InputBoxes.clear();
            if (c.Script)
                c.Script();
            QTest::keyClick(QApplication::focusWidget(), c.Key, c.Modifiers);
            c.Check(form);
            // The key typed nothing into the control that had the focus.
            for (const TTodoItem& item : form.Items().Items())
                EXPECT_EQ(item.Description.size(), item.Subject == "<<new>>" ? 8u : 1u) << item.Description;
            EXPECT_EQ(PickedDay(), "3/14/24");
            EXPECT_TRUE(Errors.empty());
        }
    }
}

// The Delete key deletes the selected row while the list has the focus, as the toolbar's Delete
// does; in the editor and the picker it stays their own key.
TEST_F(TodoKeys, DeleteKeyDeletesARowInTheListOnly)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(1));
    QTest::keyClick(form.todobox, Qt::Key_Delete);
    EXPECT_EQ(Rows(), (TRows { "A", "C" }));
    EXPECT_EQ(Subjects(), (TRows { "A", "X", "C" }));
    EXPECT_EQ(form.todobox->SelectedRow(), 1); // the row that took its place, and its item
    EXPECT_EQ(Editor(), "c");

    form.itemtext->setFocus();
    QTest::keyClick(form.itemtext, Qt::Key_Home);
    QTest::keyClick(form.itemtext, Qt::Key_Delete);
    EXPECT_EQ(Rows(), (TRows { "A", "C" }));
    EXPECT_EQ(ItemNamed("C").Description, "");

    form.datetime->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(Rows(), (TRows { "A", "C" }));

    // Nor where the key has no use of its own, on Sooner and Later.
    for (QWidget* button : { static_cast<QWidget*>(form.butsooner), static_cast<QWidget*>(form.butlater) }) {
        button->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        EXPECT_EQ(Rows(), (TRows { "A", "C" })) << button->objectName().toStdString();
    }
}

// Ctrl+Up and Ctrl+Down move the selected row as a drop on the row above or below would: the
// day's items take the new order (other days' items keep their places), and the row stays
// selected and current, so the keys go on moving it. At either end they move nothing. (That the
// list then holds a change of its own, kept from another program's rewrite, the list file
// watch's tests show.)
TEST_F(TodoKeys, CtrlUpAndDownMoveTheSelectedRowAsADropDoes)
{
    struct TCase {
        const char* Name;
        int Selected;
        std::vector<Qt::Key> Keys; // each with Ctrl
        TRows Rows;
        TRows Items;
        int SelectedAfter;
        int DropRow; // the drop that moves the row the same way; -1: none
    };
    const std::vector<TCase> cases = {
        { "down", 0, { Qt::Key_Down }, { "B", "A", "C" }, { "B", "X", "A", "C" }, 1, 1 },
        { "up", 2, { Qt::Key_Up }, { "A", "C", "B" }, { "A", "X", "C", "B" }, 1, 1 },
        { "down twice", 0, { Qt::Key_Down, Qt::Key_Down }, { "B", "C", "A" }, { "B", "X", "C", "A" }, 2, 2 },
        { "up at the top", 0, { Qt::Key_Up }, { "A", "B", "C" }, { "A", "X", "B", "C" }, 0, -1 },
        { "down at the bottom", 2, { Qt::Key_Down }, { "A", "B", "C" }, { "A", "X", "B", "C" }, 2, -1 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(kThreeToday);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(c.Selected));
        const std::string moved = Rows().at(static_cast<size_t>(c.Selected));
        for (Qt::Key key : c.Keys)
            QTest::keyClick(form.todobox, key, Qt::ControlModifier);

        EXPECT_EQ(Rows(), c.Rows);
        EXPECT_EQ(Subjects(), c.Items);
        EXPECT_EQ(form.todobox->SelectedRow(), c.SelectedAfter);
        EXPECT_EQ(form.todobox->currentRow(), c.SelectedAfter); // the focus frame, which Space ticks
        EXPECT_EQ(form.Items().Item(form.Items().FCurrentIndex).Subject, moved);
        for (int row = 0; row < form.todobox->count(); ++row)
            EXPECT_EQ(form.todobox->Checked(row), form.todobox->RowText(row) == "C");
        QTest::keyClick(form.todobox, Qt::Key_Space);
        EXPECT_EQ(ItemNamed(moved).Completed, moved != "C");
        QTest::keyClicks(form.itemtext, "+");
        EXPECT_EQ(ItemNamed(moved).Description, "+" + AsciiLowerCase(moved));

        if (c.DropRow >= 0) {
            // The same move by a drop gives the same order.
            std::filesystem::remove(ListPath);
            TfrmTodo& dropped = Make(kThreeToday);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dropped));
            QTest::mouseClick(dropped.todobox->viewport(), Qt::LeftButton, {}, RowPoint(c.Selected));
            // The drag itself runs the desktop's drag loop, which only a real desktop drives.
            dropped.todoboxDragDrop(dropped.todobox, RowPoint(c.DropRow));
            EXPECT_EQ(Rows(), c.Rows);
            EXPECT_EQ(Subjects(), c.Items);
        }
    }
}

// The keys that move rows belong to the list: in the editor and the picker they do what they
// do there, and with no row selected F2, Delete and Ctrl+Down do nothing.
TEST_F(TodoKeys, RowKeysActOnlyOnASelectedRowOfTheList)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const TDateTime picked = form.datetime->DateTime();
    for (QWidget* focus : { static_cast<QWidget*>(form.itemtext), static_cast<QWidget*>(form.datetime) }) {
        focus->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(Subjects(), (TRows { "A", "X", "B", "C" }));
    }
    // The picker's own keys may have changed the day: back to the list's.
    form.datetime->SetDateTime(picked);
    form.RefreshList();

    form.todoboxDragDrop(form.todobox, RowPoint(2)); // A to the end
    ASSERT_EQ(Rows(), (TRows { "B", "C", "A" }));
    form.todobox->SelectRow(-1);
    form.todobox->setFocus();
    for (Qt::Key key : { Qt::Key_F2, Qt::Key_Delete })
        QTest::keyClick(form.todobox, key);
    QTest::keyClick(form.todobox, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Rows(), (TRows { "B", "C", "A" }));
    EXPECT_EQ(Subjects(), (TRows { "B", "X", "C", "A" }));
    EXPECT_TRUE(Dialogs->InputBoxes.empty());
}

// While a modal box of the window is open, the window's keys do nothing: they belong to the box.
TEST_F(TodoKeys, KeysDoNothingWhileABoxIsOpen)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QDialog box(&form);
    box.setModal(true);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    for (auto [key, modifiers] :
        { std::pair { Qt::Key_N, Qt::ControlModifier }, { Qt::Key_F2, Qt::NoModifier },
            { Qt::Key_F, Qt::ControlModifier }, { Qt::Key_S, Qt::ControlModifier } })
        QTest::keyClick(&box, key, modifiers);
    EXPECT_EQ(Rows(), (TRows { "A", "B", "C" }));
    EXPECT_TRUE(Dialogs->InputBoxes.empty());
    EXPECT_TRUE(Dialogs->FileDialogs.empty());
}

// The Menu key (the event Qt makes of it) and Shift+F10 open the window's own menu, with Always
// on Top, from the list and the buttons, which have no menu of their own; the editor and the
// picker open theirs.
TEST_F(TodoKeys, MenuKeyOpensTheWindowMenuWhereTheControlHasNoneOfItsOwn)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    struct TCase {
        const char* Name;
        QWidget* Focus;
        bool WindowMenu;
    };
    const std::vector<TCase> cases = {
        { "list", form.todobox, true },
        { "Sooner", form.butsooner, true },
        { "Later", form.butlater, true },
        { "editor", form.itemtext, false },
        { "picker", form.datetime, false },
    };
    for (const TCase& c : cases) {
        for (const char* key : { "Menu", "Shift+F10" }) {
            SCOPED_TRACE(std::string(c.Name) + ", " + key);
            // A menu, once closed, may leave the window inactive here, as no window manager hands
            // the focus back.
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
            c.Focus->setFocus();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QWidget* opened = MenuOpenedBy([&] {
                if (key == std::string("Menu")) {
                    const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
                    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
                    QApplication::sendEvent(focus, &menuKey);
                } else {
                    QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
                }
            });
            if (c.WindowMenu) {
                EXPECT_EQ(opened, form.FSystemMenu);
                EXPECT_EQ(
                    form.FSystemMenu->pos(), form.header->mapToGlobal(QPoint(0, form.header->height())));
            } else {
                EXPECT_NE(opened, nullptr);
                EXPECT_NE(opened, form.FSystemMenu);
            }
            if (c.Focus == form.itemtext)
                EXPECT_EQ(opened, form.popContext);
            form.FSystemMenu->hide();
        }
    }

    // Opened by a key, the menu starts on Always on Top: Enter chooses it, as its own key does,
    // and it switches as when it is clicked.
    for (Qt::Key choose : { Qt::Key_Return, Qt::Key_T }) {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
        form.todobox->setFocus();
        const bool before = form.StayOnTop();
        QTest::keyClick(form.todobox, Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(form.FSystemMenu->isVisible());
        EXPECT_EQ(form.FSystemMenu->activeAction(), form.FAlwaysOnTopItem);
        QTest::keyClick(form.FSystemMenu, choose);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(form.StayOnTop(), !before);
        EXPECT_FALSE(form.FSystemMenu->isVisible());
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back along the focus order, also out of the
// editor, where Tab still types a tab; the toolbar still takes no focus.
TEST_F(TodoKeys, CtrlTabMovesTheFocusAlsoOutOfTheEditorWhichKeepsTab)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    struct TCase {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        QWidget* Next;
    };
    const std::vector<TCase> cases = {
        { "Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, form.todobox },
        // X gives Shift+Tab as Backtab, with Shift still held.
        { "Ctrl+Shift+Tab as X gives it", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
            form.butlater },
        { "Ctrl+Shift+Tab", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, form.butlater },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        form.itemtext->setFocus();
        QTest::keyClick(form.itemtext, c.Key, c.Modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.Next);
        EXPECT_EQ(ItemNamed("A").Description, "a");
    }
    form.itemtext->setFocus();
    QTest::keyClick(form.itemtext, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.itemtext);
    EXPECT_EQ(ItemNamed("A").Description, "\ta");

    // Ctrl+Tab goes round the window's controls from each of them, in the focus order, and
    // never stops on the toolbar; Ctrl+Shift+Tab goes round the other way.
    const std::vector<QWidget*> order
        = { form.todobox, form.datetime, form.butsooner, form.butlater, form.itemtext };
    for (size_t i = 0; i < order.size(); ++i) {
        for (bool back : { false, true }) {
            SCOPED_TRACE(std::string(order[i]->metaObject()->className()) + (back ? " back" : ""));
            order[i]->setFocus();
            QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            QWidget* next = order[(back ? i + order.size() - 1 : i + 1) % order.size()];
            EXPECT_TRUE(QApplication::focusWidget() == next
                || QApplication::focusWidget()->focusProxy() == next
                || next->focusProxy() == QApplication::focusWidget());
        }
    }
    EXPECT_EQ(Subjects(), (TRows { "A", "X", "B", "C" }));
    EXPECT_EQ(PickedDay(), "3/14/24");
}

// Tab follows the window's layout: the list, the date beside it, Sooner and Later below the date,
// then the editor under them all; Shift+Tab goes back the same way. The toolbar takes no focus.
TEST_F(TodoKeys, TabFollowsTheWindowsLayout)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const std::vector<QWidget*> order
        = { form.todobox, form.datetime, form.butsooner, form.butlater, form.itemtext };
    const auto focus = [] {
        QWidget* w = QApplication::focusWidget();
        return w != nullptr && w->focusProxy() != nullptr ? w->focusProxy() : w;
    };
    form.todobox->setFocus(Qt::TabFocusReason);
    for (size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focus(), order[i]) << "Tab number " << i;
    }
    form.butlater->setFocus(Qt::TabFocusReason);
    for (size_t i = 3; i-- > 0;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focus(), order[i]) << "Shift+Tab to " << i;
    }
    EXPECT_EQ(form.header->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Subjects(), (TRows { "A", "X", "B", "C" }));
}

// In the date field Tab and Shift+Tab go to the next and previous control and Left and Right
// through its parts; reached either way it starts on its first part, so Up changes the day.
// Alt+Down and F4 open the calendar and Escape closes it, the date unchanged.
TEST_F(TodoKeys, DateFieldKeysMoveOnAndOpenTheCalendar)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.datetime->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.datetime, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.butsooner);
    QTest::keyClick(form.butsooner, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.datetime);
    EXPECT_EQ(form.datetime->currentSection(), QDateTimeEdit::MonthSection); // m/d/yy starts with the month
    // Right moves the caret, the part following it: past the month's digit to the day.
    for (int i = 0; i < 3 && form.datetime->currentSection() != QDateTimeEdit::DaySection; ++i)
        QTest::keyClick(form.datetime, Qt::Key_Right);
    EXPECT_EQ(form.datetime->currentSection(), QDateTimeEdit::DaySection);
    EXPECT_EQ(QApplication::focusWidget(), form.datetime);
    QTest::keyClick(form.datetime, Qt::Key_Up);
    EXPECT_EQ(PickedDay(), "3/15/24");
    EXPECT_EQ(Rows(), (TRows { "X" }));
    for (int i = 0; i < 4 && form.datetime->currentSection() != QDateTimeEdit::MonthSection; ++i)
        QTest::keyClick(form.datetime, Qt::Key_Left);
    EXPECT_EQ(form.datetime->currentSection(), QDateTimeEdit::MonthSection);
    QTest::keyClick(form.datetime, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.todobox);

    for (auto [key, modifiers] :
        { std::pair { Qt::Key_Down, Qt::AltModifier }, { Qt::Key_F4, Qt::NoModifier } }) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        form.datetime->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.datetime, key, modifiers);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << "no calendar opened";
        EXPECT_NE(popup->findChild<QCalendarWidget*>(), nullptr);
        EXPECT_EQ(PickedDay(), "3/15/24");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(PickedDay(), "3/15/24");
    }
}

// A date typed as people type it, with the separators of the locale's format: every key stays in
// the field, a separator moves on to the next part (or passes over one that a filled part moved
// to already), and once typing ends the field, the view and the spoken text are that one day,
// reached in one change, not one per digit.
TEST_F(TodoKeys, DateTypedWithSeparatorsStaysInTheFieldAndEndsOnTheTypedDay)
{
    struct TCase {
        const char* Format;
        char Separator;
        const char* Typed;
        int Year, Month, Day;
        const char* Said;
    };
    const TCase cases[] = {
        { "m/d/yy", '/', "12/20/26", 2026, 12, 20, "12/20/26" },
        { "m/d/yy", '/', "1/5/26", 2026, 1, 5, "1/5/26" }, // parts that need their separator
        { "dd/mm/yy", '.', "20.12.26", 2026, 12, 20, "20.12.26" },
        { "yyyy/mm/dd", '/', "2026/12/20", 2026, 12, 20, "2026/12/20" },
        { "dd/mm/yyyy", '-', "05-01-2026", 2026, 1, 5, "05-01-2026" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        Form.reset();
        DateFormat = TDateFormat { c.Format, c.Separator };
        // The list holds an item on the day typed, written in the same format.
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(ListFile({ { "A", c.Said, "a", "" } }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ASSERT_TRUE(Rows().empty());
        QSignalSpy changes(form.datetime, &QDateEdit::dateChanged);
        form.datetime->setFocus(Qt::TabFocusReason);
        for (const char key : std::string(c.Typed)) {
            QTest::keyClick(form.datetime, key);
            ASSERT_EQ(QApplication::focusWidget(), form.datetime) << "after " << key;
        }
        // The typing ends with a pause.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty(); }, 5 * TDatePicker::kTypingEndMs));
        EXPECT_EQ(changes.size(), 1);
        EXPECT_EQ(DateOf(form.datetime->DateTime()), EncodeDate(c.Year, c.Month, c.Day));
        EXPECT_EQ(form.datetime->text(), c.Said);
        EXPECT_EQ(Rows(), (TRows { "A" }));
        EXPECT_EQ(QApplication::focusWidget(), form.datetime);
        EXPECT_EQ(form.datetime->accessibleDescription(), c.Said);
        auto* spoken = form.findChild<QWidget*>(QStringLiteral("spokenNotice"));
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->accessibleName(), c.Said);
    }

    // Enter ends the typing at once; the last part's separator, or Ctrl+Right, stays in the field.
    TfrmTodo& form = *Form;
    QSignalSpy changes(form.datetime, &QDateEdit::dateChanged);
    form.todobox->setFocus();
    form.datetime->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(form.datetime, "05-03-2024-");
    QTest::keyClick(form.datetime, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.datetime);
    QTest::keyClick(form.datetime, Qt::Key_Return);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(DateOf(form.datetime->DateTime()), EncodeDate(2024, 3, 5));
    EXPECT_TRUE(Rows().empty());
    // Nothing typed: Enter changes nothing.
    QTest::keyClick(form.datetime, Qt::Key_Return);
    EXPECT_EQ(changes.size(), 1);
}

// The window's menu ends with Exit, the tray's way out, so a keyboard that cannot reach the tray
// still can end the program.
TEST_F(TodoKeys, WindowMenuHasExit)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.todobox->setFocus();
    QTest::keyClick(form.todobox, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(form.FSystemMenu->isVisible());
    QAction* last = form.FSystemMenu->actions().constLast();
    EXPECT_EQ(last->text(), "E&xit");
    QTest::keyClick(form.FSystemMenu, Qt::Key_X);
    EXPECT_EQ(Exits, 0) << "the way out runs within the menu's own handling";
    QTest::qWait(0);
    EXPECT_EQ(Exits, 1);
    EXPECT_FALSE(form.FSystemMenu->isVisible());
}

// After Ctrl+N the editor, reached by a key, starts with its placeholder selected: what is typed
// takes its place. A description of the user's own is not selected.
TEST_F(TodoKeys, TypingInTheNewItemsEditorReplacesItsPlaceholder)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.todobox->setFocus();
    QTest::keyClick(form.todobox, Qt::Key_N, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) // the list to the date, Sooner, Later
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // Later to the editor
    ASSERT_EQ(QApplication::focusWidget(), form.itemtext);
    QTest::keyClicks(form.itemtext, "buy milk");
    EXPECT_EQ(ItemNamed("<<new>>").Description, "buy milk");

    form.butlater->setFocus();
    QTest::keyClick(form.butlater, Qt::Key_Tab);
    QTest::keyClicks(form.itemtext, "!");
    EXPECT_EQ(ItemNamed("<<new>>").Description, "buy milk!");
}

// A box keeps the keyboard: the window it blocks, activated by a click on it, hands the keyboard
// back to the box, and keys go to the box, never to the window.
TEST_F(TodoKeys, BlockedWindowActivatedGivesTheKeyboardToTheBox)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (bool windowModal : { true, false }) {
        SCOPED_TRACE(windowModal ? "window-modal box" : "application-modal box");
        QDialog box(windowModal ? &form : nullptr);
        box.setWindowModality(windowModal ? Qt::WindowModal : Qt::ApplicationModal);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        form.activateWindow(); // as the window manager does for a click on the window
        QTest::qWait(50);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 1000));
        QTest::keyClick(form.todobox, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(Rows(), (TRows { "A", "B", "C" }));
        box.close();
    }
}

// The list with the focus is framed in the palette's highlight colour, clear of the selected row;
// without the focus it has no such frame.
TEST_F(TodoKeys, ListWithTheFocusIsFramedInTheHighlightColour)
{
    TfrmTodo& form = Make(kThreeToday);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QColor highlight = form.todobox->palette().color(QPalette::Active, QPalette::Highlight);
    QWidget* rows = form.todobox->viewport();
    const auto framed = [&] {
        const QImage picture = rows->grab().toImage();
        const int dpr = static_cast<int>(picture.devicePixelRatio());
        // The left edge beside the last row, and the bottom edge below the rows.
        const QPoint left(0, (2 * TTodoListBox::kRowHeight + 7) * dpr);
        const QPoint bottom(rows->width() / 2 * dpr, picture.height() - 1);
        return picture.pixelColor(left) == highlight && picture.pixelColor(bottom) == highlight;
    };
    form.itemtext->setFocus();
    EXPECT_FALSE(framed());
    form.todobox->setFocus();
    EXPECT_TRUE(framed());
}

// The toolbar's tooltips name each command's key.
TEST_F(TodoKeys, ToolbarTooltipsShowTheKeys)
{
    TfrmTodo& form = Make();
    const TRows expected = { "Add (Ctrl+N)", "Delete (Del)", "Save (Ctrl+S)", "Load (Ctrl+O)",
        "Search (Ctrl+F)", "About (F1)" };
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        SCOPED_TRACE(expected[static_cast<size_t>(i)]);
        const QPoint at(form.header->sectionViewportPosition(i) + 5, 12);
        QHelpEvent hover(QEvent::ToolTip, at, form.header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(form.header->viewport(), &hover);
        EXPECT_EQ(QToolTip::text().toStdString(), expected[static_cast<size_t>(i)]);
        // The section's text stays the command's key.
        EXPECT_EQ(form.header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(),
            THeaderSections::Sections[static_cast<size_t>(i)].Text);
    }
    QToolTip::hideText();
}
