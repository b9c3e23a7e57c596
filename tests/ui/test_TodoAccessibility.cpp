#include "AccessibleFactory.h"
#include "TodoWindowFixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>

// The to-do window as a screen reader finds it through Qt's accessibility interfaces, which the
// accessibility bus carries. Qt sends its accessibility events only to a platform's bridge, which
// the offscreen platform has not: the events (a tick's state change, no focus moved by the
// program's selection) are checked on a real bus, tests/desktop/accessibility.py.

namespace {
const std::string kThreeRows = TodoWindowTest::ListFile(
    { { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b", "x" }, { "C", "3/14/24", "c", "" } });

class TodoAccessibility : public TodoWindowTest {
protected:
    TodoAccessibility() { InstallAccessibleFactory(); }

    static QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
    static QAccessibleInterface* Button(TfrmTodo& form, const QString& name)
    {
        QAccessibleInterface* bar = Of(form.header);
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->text(QAccessible::Name) == name)
                return bar->child(i);
        return nullptr;
    }
    // Presses a toolbar button through its action, as a screen reader does.
    static void Press(TfrmTodo& form, const QString& name)
    {
        QAccessibleInterface* button = Button(form, name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_NE(button->actionInterface(), nullptr) << name.toStdString();
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Taken up once the screen reader's call has returned.
        QApplication::processEvents();
    }
};
} // namespace

// The header is a tool bar of six push buttons, named by the sections, placed on them, each with
// a Press action; the header itself still takes no focus.
TEST_F(TodoAccessibility, ToolbarIsAToolBarOfNamedPushButtons)
{
    TfrmTodo& form = Make();
    QAccessibleInterface* bar = Of(form.header);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Toolbar"));
    EXPECT_EQ(form.header->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Of(&form)->indexOfChild(bar), 0) << "the tool bar is not the window's first child";

    const QStringList names { "Add", "Delete", "Save", "Load", "Search", "About" };
    const QStringList keys { "Ctrl+N", "Del", "Ctrl+S", "Ctrl+O", "Ctrl+F", "F1" };
    ASSERT_EQ(bar->childCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        QAccessibleInterface* button = bar->child(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button, bar->child(i)) << "a button is made anew each time it is asked for";
        EXPECT_EQ(button->role(), QAccessible::PushButton);
        EXPECT_EQ(button->text(QAccessible::Name), names[i]);
        EXPECT_EQ(button->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(button), i);
        EXPECT_FALSE(button->state().invisible);
        EXPECT_FALSE(button->state().focusable);
        ASSERT_NE(button->actionInterface(), nullptr);
        EXPECT_EQ(button->actionInterface()->actionNames(),
            QStringList { QAccessibleActionInterface::pressAction() });
        EXPECT_EQ(button->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
            QStringList { keys[i] });

        const QRect section(form.header->mapToGlobal(QPoint(form.header->sectionPosition(i), 0)),
            QSize(form.header->sectionSize(i), form.header->height()));
        EXPECT_EQ(button->rect(), section);
        EXPECT_EQ(bar->childAt(section.center().x(), section.center().y()), button);
    }
}

// Press runs the section's command, as a click on it does: Add adds a row and makes it current,
// Delete takes the selected row out.
TEST_F(TodoAccessibility, PressRunsTheSectionsCommand)
{
    TfrmTodo& form = Make(kThreeRows);
    Press(form, "Add");
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "B", "C", "<<new>>" }));
    EXPECT_EQ(form.todobox->SelectedRow(), 3);
    EXPECT_EQ(Editor(), "<<extra>");

    form.todobox->SelectRow(1);
    Press(form, "Delete");
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "C", "<<new>>" }));
    EXPECT_EQ(Subjects(), (std::vector<std::string> { "A", "C", "<<new>>" }));

    // A failing command fails under the guard, as a click's does: shown, and the program goes on.
    Dialogs->FileAnswers.push_back(QString::fromStdString(Folder / "no-such-folder/list.txt"));
    Press(form, "Save");
    EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(TodoAccessibility, ControlsAreNamed)
{
    TfrmTodo& form = Make();
    EXPECT_EQ(Of(form.datetime)->text(QAccessible::Name), QStringLiteral("Due Date: "));
    const auto labels = Of(form.datetime)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->object(), form.lblDate);
    EXPECT_EQ(form.lblDate->text(), QStringLiteral("Due Date: "));
    EXPECT_EQ(Of(form.todobox)->text(QAccessible::Name), QStringLiteral("Items of the day"));
    EXPECT_EQ(Of(form.itemtext)->text(QAccessible::Name), QStringLiteral("Description"));
}

// A row selected through the accessibility interface, by its Toggle action or by the list's
// selection, becomes the current item as a click makes it: the editor then edits that item.
TEST_F(TodoAccessibility, RowSelectedByTheScreenReaderBecomesCurrent)
{
    const std::vector<std::pair<const char*, std::function<void(QAccessibleInterface*, int)>>> selections = {
        { "Toggle",
            [](QAccessibleInterface* list, int row) {
                list->child(row)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            } },
        { "the list's selection",
            [](QAccessibleInterface* list, int row) { list->tableInterface()->selectRow(row); } },
    };
    for (const auto& [name, select] : selections) {
        SCOPED_TRACE(name);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(kThreeRows);
        select(Of(form.todobox), 2);
        EXPECT_EQ(form.todobox->SelectedRow(), 2);
        EXPECT_EQ(form.todobox->currentRow(), 2);
        EXPECT_EQ(Editor(), "c");
        QTest::keyClicks(form.itemtext, "+");
        EXPECT_EQ(ItemNamed("C").Description, "+c");
        EXPECT_EQ(ItemNamed("A").Description, "a");
    }
}

// A search that finds an item makes it the current row and gives the list the focus, so a screen
// reader speaks the item, with its day as the row's description. One that finds nothing says so
// in a box; a cancelled or empty one shows nothing.
TEST_F(TodoAccessibility, SearchResultReachesTheScreenReader)
{
    const std::string content = ListFile(
        { { "A", "3/14/24", "a", "" }, { "B", "3/15/24", "b", "" }, { "C", "3/15/24", "the needle", "" } });
    TfrmTodo& form = Make(content);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.itemtext->setFocus();
    Dialogs->InputAnswers = { QStringLiteral("needle") };
    QTest::keyClick(form.itemtext, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.todobox);
    EXPECT_EQ(form.todobox->currentRow(), 1);
    EXPECT_EQ(form.todobox->SelectedRow(), 1);
    QAccessibleInterface* row = Of(form.todobox)->child(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name), "C");
    EXPECT_EQ(row->text(QAccessible::Description), "Not checked. Due Date: 3/15/24");
    EXPECT_TRUE(row->state().focused);
    EXPECT_TRUE(Dialogs->Messages.empty());

    for (const std::optional<QString>& answer : { std::optional<QString>(QStringLiteral("nowhere")),
             std::optional<QString>(QString()), std::optional<QString>() }) {
        Dialogs->InputAnswers = { answer };
        QTest::keyClick(form.todobox, Qt::Key_F, Qt::ControlModifier);
    }
    EXPECT_EQ(Dialogs->Messages, (std::vector<QString> { "No open item holds nowhere." }));
    EXPECT_EQ(PickedDay(), "3/15/24");
}

// Rows say that they can be ticked, so an unticked one is "not checked"; the state follows a tick.
// Qt 6.4's bridge carries "checked" but not "checkable": an unticked row says so in its
// description too, and stops saying it once ticked, by the user or by the program.
TEST_F(TodoAccessibility, RowsAreCheckable)
{
    TfrmTodo& form = Make(kThreeRows);
    QAccessibleInterface* list = Of(form.todobox);
    const auto description = [&](int row) { return list->child(row)->text(QAccessible::Description); };
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(list->child(row)->state().checkable) << row;
        EXPECT_EQ(list->child(row)->state().checked, row == 1) << row;
        EXPECT_EQ(description(row), row == 1 ? "Due Date: 3/14/24" : "Not checked. Due Date: 3/14/24") << row;
    }
    form.todobox->setFocus();
    QTest::keyClick(form.todobox, Qt::Key_Space);
    EXPECT_TRUE(list->child(0)->state().checked);
    EXPECT_TRUE(list->child(0)->state().checkable);
    EXPECT_EQ(description(0), "Due Date: 3/14/24");
    QTest::keyClick(form.todobox, Qt::Key_Space);
    EXPECT_EQ(description(0), "Not checked. Due Date: 3/14/24");

    // The program setting a box, and the day shown.
    form.todobox->SetChecked(2, true);
    EXPECT_EQ(description(2), "Due Date: 3/14/24");
    form.todobox->SetDayText(QStringLiteral("3/15/24"));
    EXPECT_EQ(description(0), "Not checked. Due Date: 3/15/24");
    EXPECT_EQ(description(2), "Due Date: 3/15/24");
}

// Sooner and Later leave the focus on their button: the result, the item and its new day, is the
// button's description while it keeps the focus, and goes once the focus leaves.
TEST_F(TodoAccessibility, SoonerAndLaterTellWhereTheItemWent)
{
    TfrmTodo& form = Make(kThreeRows);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.butlater->setFocus();
    QTest::keyClick(form.butlater, Qt::Key_Space);
    EXPECT_EQ(Of(form.butlater)->text(QAccessible::Description), "A moved to 3/15/24");
    QTest::keyClick(form.butlater, Qt::Key_Space);
    EXPECT_EQ(Of(form.butlater)->text(QAccessible::Description), "A moved to 3/16/24");
    QTest::keyClick(form.butlater, Qt::Key_Tab);
    EXPECT_EQ(Of(form.butlater)->text(QAccessible::Description), "");

    // On an empty day the view moves, and its day is told.
    form.butsooner->setFocus();
    form.todobox->SelectRow(-1);
    form.datetime->SetDateTime(EncodeDate(2024, 4, 1));
    form.RefreshList();
    QTest::keyClick(form.butsooner, Qt::Key_Space);
    EXPECT_EQ(Of(form.butsooner)->text(QAccessible::Description), "3/31/24, no items");
}

// Commands that leave the focus where it was say what they did: Ctrl+N, from any control, that a
// new item is there and how to name it; Delete which item went, and when the day is left empty,
// that too. An empty list says it holds no items, where it would be read as a bare list.
TEST_F(TodoAccessibility, AddAndDeleteAreHeardAndAnEmptyDaySaysSo)
{
    TfrmTodo& form = Make(kThreeRows);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* spoken = form.findChild<QWidget*>(QStringLiteral("spokenNotice"));
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(Of(form.todobox)->text(QAccessible::Description), "");
    const QString added = QStringLiteral("New item added on 3/14/24; F2 renames it");
    for (QWidget* control :
        std::vector<QWidget*> { form.itemtext, form.datetime, form.butsooner, form.butlater, form.todobox }) {
        SCOPED_TRACE(control->metaObject()->className());
        control->setFocus(Qt::TabFocusReason);
        const int before = form.todobox->count();
        QTest::keyClick(control, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(form.todobox->count(), before + 1);
        EXPECT_EQ(QApplication::focusWidget(), control);
        EXPECT_EQ(Of(control)->text(QAccessible::Description), added);
        EXPECT_TRUE(spoken->isVisible());
        EXPECT_EQ(spoken->accessibleName(), added);
    }

    // Down to one row, deleted: its name, then the day left empty.
    form.todobox->setFocus();
    while (form.todobox->count() > 1) {
        form.todobox->SelectRow(0);
        const QString subject = form.todobox->RowText(0);
        QTest::keyClick(form.todobox, Qt::Key_Delete);
        EXPECT_EQ(spoken->accessibleName(), subject + " deleted");
    }
    form.todobox->SelectRow(0);
    QTest::keyClick(form.todobox, Qt::Key_Delete);
    EXPECT_EQ(spoken->accessibleName(), "<<new>> deleted; 3/14/24, no items");
    EXPECT_EQ(Of(form.todobox)->text(QAccessible::Description), "<<new>> deleted; 3/14/24, no items");
    form.itemtext->setFocus(); // the result goes with the focus, the list's own description stays
    EXPECT_EQ(Of(form.todobox)->text(QAccessible::Description), "No items on 3/14/24");

    // Another day, empty or not.
    form.datetime->SetDateTime(EncodeDate(2024, 3, 20));
    form.RefreshList();
    EXPECT_EQ(Of(form.todobox)->text(QAccessible::Description), "No items on 3/20/24");
    form.headerSectionClick("Add");
    EXPECT_EQ(Of(form.todobox)->text(QAccessible::Description), "");
}

// Each date the user gives the picker is a new value, so a screen reader speaks every one.
TEST_F(TodoAccessibility, EachDateIsANewValue)
{
    TfrmTodo& form = Make(kThreeRows);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QAccessibleValueInterface* value = Of(form.datetime)->valueInterface();
    ASSERT_NE(value, nullptr);
    form.datetime->setFocus(Qt::TabFocusReason);
    form.datetime->setCurrentSection(QDateTimeEdit::DaySection);
    std::vector<double> values { value->currentValue().toDouble() };
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(form.datetime, Qt::Key_Up);
        values.push_back(value->currentValue().toDouble());
    }
    EXPECT_EQ(PickedDay(), "3/16/24");
    EXPECT_LT(values[0], values[1]);
    EXPECT_LT(values[1], values[2]);
}

// Always on Top is a checkable menu item whose state a screen reader reads either way.
TEST_F(TodoAccessibility, AlwaysOnTopIsCheckable)
{
    TfrmTodo& form = Make();
    QAccessibleInterface* menu = Of(form.FSystemMenu);
    QAccessibleInterface* item = nullptr;
    for (int i = 0; i < menu->childCount(); ++i)
        if (menu->child(i)->text(QAccessible::Name) == "Always on Top")
            item = menu->child(i);
    ASSERT_NE(item, nullptr);
    for (bool on : { true, false }) {
        form.SetStayOnTop(on);
        EXPECT_TRUE(item->state().checkable);
        EXPECT_EQ(item->state().checked, on);
    }
}

// Shown, the window says which day it shows and which item the editor, which has the focus, edits
// (a notification, which a screen reader speaks whatever has the focus as the window comes up).
TEST_F(TodoAccessibility, ShowingSaysTheDayAndTheItem)
{
    TfrmTodo& form = Make(kThreeRows);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QApplication::processEvents();
    auto* spoken = form.findChild<QWidget*>(QStringLiteral("spokenNotice"));
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), form.itemtext);
    EXPECT_TRUE(spoken->isVisible());
    EXPECT_EQ(spoken->accessibleName(), "3/14/24: A");

    form.datetime->SetDateTime(EncodeDate(2024, 3, 20));
    form.RefreshList();
    form.hide();
    form.ShowTodo();
    QApplication::processEvents();
    EXPECT_EQ(spoken->accessibleName(), "3/20/24, no items");
}

// The calendar, opened by a key, takes the focus named by its month, its year and the day chosen
// (a screen reader would say only "table"), and its name follows a day or a month chosen in it;
// closed, it changes nothing a screen reader would hear.
TEST_F(TodoAccessibility, CalendarSaysItsMonthYearAndChosenDay)
{
    TfrmTodo& form = Make(kThreeRows);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.datetime->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.datetime, Qt::Key_F4);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QWidget* days = QApplication::focusWidget();
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(Of(days)->text(QAccessible::Name), "Calendar, March 2024, chosen 3/14/24");
    QTest::keyClick(days, Qt::Key_Right);
    EXPECT_EQ(Of(days)->text(QAccessible::Name), "Calendar, March 2024, chosen 3/15/24");
    QTest::keyClick(days, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_TRUE(Of(days)->text(QAccessible::Name).startsWith("Calendar, April 2024"));
    QTest::keyClick(days, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Closed, it follows the field's date unheard; opened again, it is named anew.
    const QString closed = Of(days)->text(QAccessible::Name);
    form.datetime->SetDateTime(EncodeDate(2024, 6, 1));
    EXPECT_EQ(Of(days)->text(QAccessible::Name), closed);
    form.datetime->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.datetime, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), days);
    EXPECT_EQ(Of(days)->text(QAccessible::Name), "Calendar, June 2024, chosen 6/1/24");
    auto* table = qobject_cast<QAbstractItemView*>(days);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->currentIndex().data().toString(), "1");
    // Caught up: the keys go on from the day chosen, and Enter takes it.
    QTest::keyClick(days, Qt::Key_Right);
    EXPECT_EQ(table->currentIndex().data().toString(), "2");
    EXPECT_EQ(Of(days)->text(QAccessible::Name), "Calendar, June 2024, chosen 6/2/24");
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(PickedDay(), "6/2/24");
}
