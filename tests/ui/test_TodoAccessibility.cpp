#include "AccessibleFactory.h"
#include "TodoWindowFixture.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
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
