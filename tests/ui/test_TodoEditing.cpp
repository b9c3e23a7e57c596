#include "QtTodoDialogs.h"
#include "StrParser.h"
#include "TodoWindowFixture.h"

#include <QAction>
#include <QClipboard>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <filesystem>

// Renaming, the description editor, its menu and its shortcuts, and moving rows.

using TodoEditing = TodoWindowTest;

namespace {
// Types text beyond ASCII, which QTest's key clicks cannot: a key event carrying the character.
void Type(QWidget* widget, const char* utf8)
{
    for (const QChar c : QString::fromUtf8(utf8)) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}
} // namespace

TEST_F(TodoEditing, RenameTakesTheAnswerAsItStands)
{
    struct TCase {
        std::optional<QString> Answer;
        const char* Subject;
    };
    for (const TCase& c : { TCase { QStringLiteral(" New name "), " New name " }, TCase { std::nullopt, "B" },
             TCase { QStringLiteral(" "), " " } }) {
        SCOPED_TRACE(c.Subject);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "a\tz", "" }, { "B", "3/14/24", "b", "x" } }));
        Dialogs->InputAnswers = { c.Answer };
        Dialogs->InputBoxes.clear();
        const QRect rowB = form.todobox->visualItemRect(form.todobox->item(1));
        QTest::mouseDClick(form.todobox->viewport(), Qt::LeftButton, {}, rowB.center());

        ASSERT_EQ(Dialogs->InputBoxes.size(), 1u);
        EXPECT_EQ(Dialogs->InputBoxes[0].Caption, "Rewrite");
        EXPECT_EQ(Dialogs->InputBoxes[0].Prompt, "Rename away...");
        EXPECT_EQ(Dialogs->InputBoxes[0].Default, "B");
        EXPECT_EQ(Rows(), (std::vector<std::string> { "A", c.Subject }));
        EXPECT_EQ(form.Items().Item(1).Subject, c.Subject);
        EXPECT_TRUE(form.todobox->Checked(1));
        EXPECT_EQ(form.todobox->SelectedRow(), 1);
    }
    // A name of blanks is a name: the item is saved with it.
    ASSERT_TRUE(Form->RunClosingSteps());
    EXPECT_EQ(
        ReadBytes(ListPath), ListFile({ { "A", "3/14/24", "a\tz", "" }, { " ", "3/14/24", "b", "x" } }));
}

// F2, Ctrl+A, Backspace and Return in the program's own input box: the item keeps its name, its
// description and its place, in the window, in the file and at the next start, and the window
// says why. Escape after clearing the name changes nothing either.
TEST_F(TodoEditing, AClearedNameKeepsTheItem)
{
    RealDialogs = std::make_shared<TQtTodoDialogs>();
    const std::string content
        = ListFile({ { "A", "3/14/24", "a", "" }, { "B", "3/14/24", "b\r\nsecond line", "x" } });
    for (const Qt::Key answer : { Qt::Key_Return, Qt::Key_Escape }) {
        SCOPED_TRACE(answer == Qt::Key_Return ? "Return" : "Escape");
        TfrmTodo& form = Make(content);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(1));
        ASSERT_EQ(form.todobox->SelectedRow(), 1);
        QString cleared = QStringLiteral("not typed");
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QLineEdit* edit = dialog ? dialog->findChild<QLineEdit*>() : nullptr;
            if (!edit) {
                ADD_FAILURE() << "no input box";
                if (QWidget* box = QApplication::activeModalWidget())
                    box->close();
                return;
            }
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
            cleared = edit->text();
            QTest::keyClick(edit, answer);
        });
        QTest::keyClick(form.todobox, Qt::Key_F2);
        EXPECT_EQ(cleared, QString());
        EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "B" }));
        EXPECT_EQ(ItemNamed("B").Description, "b\r\nsecond line");
        EXPECT_EQ(Editor(), "b\nsecond line");
        if (answer == Qt::Key_Return)
            EXPECT_EQ(
                Notices(), (std::vector<std::string> { "A name cannot be empty: \"B\" keeps its name." }));
        else
            EXPECT_TRUE(Notices().empty());
        ASSERT_TRUE(form.RunClosingSteps());
        EXPECT_EQ(ReadBytes(ListPath), content);
        Form.reset();
        Make();
        EXPECT_EQ(Subjects(), (std::vector<std::string> { "A", "B" }));
        Form.reset();
    }
}

TEST_F(TodoEditing, RenameLeavesTheHintAndNeverRewritesUneditedBytes)
{
    // Bytes that are not UTF-8 survive a rename the user confirmed without a change.
    const std::string content = ListFile({ { "A\xff", "3/14/24", "a\tz", "" } });
    TfrmTodo& form = Make(content);
    Dialogs->InputAnswers = { form.todobox->RowText(0) };
    form.todoboxDblClick();
    EXPECT_EQ(form.Items().Item(0).Subject, "A\xff");
    EXPECT_EQ(form.todobox->toolTip(), "a   z");
    ASSERT_TRUE(form.RunClosingSteps());
    EXPECT_EQ(ReadBytes(ListPath), content);
}

TEST_F(TodoEditing, DoubleClickWithoutASelectedRowDoesNothing)
{
    TfrmTodo& form = Make();
    QTest::mouseDClick(form.todobox->viewport(), Qt::LeftButton, {}, RowPoint(2));
    form.todoboxDblClick();
    EXPECT_TRUE(Dialogs->InputBoxes.empty());
}

// Any change of the description by the user reaches the item at once; what the program puts
// into the editor never goes back into an item.
TEST_F(TodoEditing, EditsOfTheDescriptionReachTheItemAtOnce)
{
    const std::string content = ListFile(
        { { "A", "3/14/24", "line one\r\nline two", "" }, { "B", "3/14/24", "b\xff\xc2\xa0", "" } });
    TfrmTodo& form = Make(content);
    form.itemtext->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.itemtext, "!");
    EXPECT_EQ(ItemNamed("A").Description, "line one\r\nline two!");

    form.itemtext->undo();
    EXPECT_EQ(ItemNamed("A").Description, "line one\r\nline two");
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    form.popPasteClick(); // through the menu: no key is released
    EXPECT_EQ(ItemNamed("A").Description, "line one\r\nline twopasted");

    // Showing B and A again, and closing, change nothing in B's bytes.
    form.todobox->SelectRow(1);
    form.todoboxClick();
    form.todobox->SelectRow(0);
    form.todoboxClick();
    ASSERT_TRUE(form.RunClosingSteps());
    EXPECT_EQ(ItemNamed("B").Description, "b\xff\xc2\xa0");
    EXPECT_EQ(ReadBytes(ListPath),
        ListFile({ { "A", "3/14/24", "line one\r\nline twopasted", "" },
            { "B", "3/14/24", "b\xff\xc2\xa0", "" } }));
}

// Every line break the editor makes, typed or pasted, reaches the description as CR LF, the
// line break other tools read; Shift+Enter makes a line break of its own kind in the editor.
TEST_F(TodoEditing, EveryLineBreakOfTheEditorIsStoredAsCRLF)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "", "" } }));
    form.itemtext->setFocus();
    struct TCase {
        const char* Name;
        Qt::Key Key; // Qt::Key_V: the clipboard's text is pasted with Ctrl+V
        Qt::KeyboardModifiers Modifiers;
        const char16_t* Pasted;
    };
    const TCase cases[] = {
        { "Enter", Qt::Key_Return, {}, nullptr },
        { "keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, nullptr },
        { "Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, nullptr },
        { "Shift+keypad Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, nullptr },
        { "pasted LF", Qt::Key_V, Qt::ControlModifier, u"\n" },
        { "pasted CR", Qt::Key_V, Qt::ControlModifier, u"\r" },
        { "pasted CR LF", Qt::Key_V, Qt::ControlModifier, u"\r\n" },
        { "pasted line separator", Qt::Key_V, Qt::ControlModifier, u"\u2028" },
        { "pasted paragraph separator", Qt::Key_V, Qt::ControlModifier, u"\u2029" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTest::keyClick(form.itemtext, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.itemtext, Qt::Key_Backspace);
        QTest::keyClicks(form.itemtext, "one");
        if (c.Pasted)
            QGuiApplication::clipboard()->setText(QString::fromUtf16(c.Pasted));
        QTest::keyClick(form.itemtext, c.Key, c.Modifiers);
        QTest::keyClicks(form.itemtext, "two");
        EXPECT_EQ(form.itemtext->document()->lineCount(), 2);
        EXPECT_EQ(ItemNamed("A").Description, "one\r\ntwo");
    }
    ASSERT_TRUE(form.RunClosingSteps());
    EXPECT_EQ(ReadBytes(ListPath), ListFile({ { "A", "3/14/24", "one\r\ntwo", "" } }));
}

TEST_F(TodoEditing, MenuItemsFollowTheSelectionAndTheClipboard)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "some text", "" } }));
    struct TCase {
        bool Selection;
        const char* Clipboard; // nullptr: data that is not text
        bool PasteEnabled;
    };
    for (const TCase& c : { TCase { true, "clip", true }, TCase { false, "clip", true },
             TCase { true, nullptr, false }, TCase { false, nullptr, false } }) {
        SCOPED_TRACE(testing::Message() << c.Selection << (c.Clipboard ? c.Clipboard : "(no text)"));
        if (c.Clipboard) {
            QGuiApplication::clipboard()->setText(QString::fromLatin1(c.Clipboard));
        } else {
            auto* image = new QMimeData;
            image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
            QGuiApplication::clipboard()->setMimeData(image);
        }
        c.Selection ? form.itemtext->selectAll() : form.itemtext->moveCursor(QTextCursor::End);
        form.popContextPopup();
        EXPECT_EQ(form.popCut->isEnabled(), c.Selection);
        EXPECT_EQ(form.popCopy->isEnabled(), c.Selection);
        EXPECT_EQ(form.popDelete->isEnabled(), c.Selection);
        EXPECT_EQ(form.popPaste->isEnabled(), c.PasteEnabled);
    }
}

// The shortcuts go to the menu, which decides afresh whether its item is enabled, and never to
// the editor: without a selection Ctrl+Del does not delete a word.
TEST_F(TodoEditing, ShortcutsGoThroughTheMenuOnly)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "alpha beta", "" } }));
    QClipboard& clipboard = *QGuiApplication::clipboard();
    form.itemtext->setFocus();

    const auto select = [&](int from, int to) {
        QTextCursor cursor = form.itemtext->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        form.itemtext->setTextCursor(cursor);
    };
    clipboard.setText(QStringLiteral("before"));
    form.itemtext->moveCursor(QTextCursor::Start);
    for (Qt::Key key : { Qt::Key_C, Qt::Key_X, Qt::Key_Delete })
        QTest::keyClick(form.itemtext, key, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "before");
    EXPECT_EQ(Editor(), "alpha beta");

    select(0, 5);
    QTest::keyClick(form.itemtext, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "alpha");
    EXPECT_EQ(Editor(), "alpha beta");

    select(5, 10);
    QTest::keyClick(form.itemtext, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), " beta");
    EXPECT_EQ(ItemNamed("A").Description, "alpha");

    select(0, 2);
    QTest::keyClick(form.itemtext, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ItemNamed("A").Description, "pha");

    // Paste works from the key although the menu last found no text on the clipboard.
    clipboard.clear();
    form.popContextPopup();
    ASSERT_FALSE(form.popPaste->isEnabled());
    clipboard.setText(QStringLiteral("al"));
    form.itemtext->moveCursor(QTextCursor::Start);
    QTest::keyClick(form.itemtext, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ItemNamed("A").Description, "alpha");
}

TEST_F(TodoEditing, OnlyTheListItselfIsAcceptedAsADragSource)
{
    TfrmTodo& form = Make();
    EXPECT_TRUE(form.todoboxDragOver(form.todobox));
    EXPECT_FALSE(form.todoboxDragOver(form.itemtext));
    EXPECT_FALSE(form.todoboxDragOver(nullptr));
}

// The dragged row lands where the row under the drop point stood; the day's items take the
// same order in the list (other days' items keep their places), so the order survives a
// refresh and the save.
TEST_F(TodoEditing, DropMovesTheRowAndTheDaysOrderWithIt)
{
    const std::string content = ListFile({ { "A", "3/14/24", "a", "" }, { "X", "3/15/24", "x", "" },
        { "B", "3/14/24", "b", "" }, { "C", "3/14/24", "c", "x" } });
    struct TCase {
        const char* Name;
        int Dragged;
        int DropRow; // the row under the drop point, before the drag
        std::vector<std::string> Rows;
        std::vector<std::string> Items;
    };
    const std::vector<TCase> cases = {
        { "down onto the last row", 0, 2, { "B", "C", "A" }, { "B", "X", "C", "A" } },
        { "up onto the first row", 2, 0, { "C", "A", "B" }, { "C", "X", "A", "B" } },
        { "onto itself", 1, 1, { "A", "B", "C" }, { "A", "X", "B", "C" } },
        { "below the last row", 0, 5, { "B", "C", "A" }, { "B", "X", "C", "A" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(content);
        form.todobox->SelectRow(c.Dragged);
        form.todoboxClick();
        const std::string current = form.Items().Item(form.Items().FCurrentIndex).Subject;

        form.todoboxDragDrop(form.todobox, RowPoint(c.DropRow));
        EXPECT_EQ(Rows(), c.Rows);
        EXPECT_EQ(Subjects(), c.Items);
        // The dragged row stays selected and current where it landed.
        const int landed
            = static_cast<int>(std::find(c.Rows.begin(), c.Rows.end(), current) - c.Rows.begin());
        EXPECT_EQ(form.todobox->SelectedRow(), landed);
        EXPECT_EQ(form.todobox->currentRow(), landed);
        EXPECT_EQ(form.Items().Item(form.Items().FCurrentIndex).Subject, current);
        for (int row = 0; row < form.todobox->count(); ++row)
            EXPECT_EQ(form.todobox->Checked(row), form.todobox->RowText(row) == "C");

        QTest::keyClicks(form.itemtext, "+"); // the editor still edits the dragged item
        EXPECT_EQ(ItemNamed(current).Description, "+" + AsciiLowerCase(current));

        form.RefreshList();
        EXPECT_EQ(Rows(), c.Rows);
    }
}

// A list that is not UTF-8 is read as Windows-1252: é, û and € show as themselves, an edit is
// written in that encoding and every other byte stays as it was. A character it cannot hold
// turns the whole list to UTF-8, with a notice. A UTF-8 list, and an unedited mixed one, keep
// their bytes.
TEST_F(TodoEditing, ListsKeepTheirEncodingByteForByte)
{
    const std::string cp1252
        = ListFile({ { "caf\xE9", "3/14/24", "s\xFBr", "" }, { "B", "3/14/24", "\x80 5", "" } });
    TfrmTodo& form = Make(cp1252);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "caf\xC3\xA9", "B" }));
    EXPECT_EQ(Editor(), "s\xC3\xBBr");
    form.itemtext->moveCursor(QTextCursor::End);
    Type(form.itemtext, "\xC3\xA9");
    EXPECT_EQ(ItemNamed("caf\xE9").Description, "s\xFBr\xE9");
    ASSERT_TRUE(form.RunClosingSteps());
    EXPECT_EQ(ReadBytes(ListPath),
        ListFile({ { "caf\xE9", "3/14/24", "s\xFBr\xE9", "" }, { "B", "3/14/24", "\x80 5", "" } }));
    EXPECT_TRUE(Notices().empty());

    form.itemtext->moveCursor(QTextCursor::End);
    Type(form.itemtext, "\xE2\x86\x92");
    ASSERT_TRUE(form.RunClosingSteps());
    EXPECT_EQ(ReadBytes(ListPath),
        ListFile({ { "caf\xC3\xA9", "3/14/24", "s\xC3\xBBr\xC3\xA9\xE2\x86\x92", "" },
            { "B", "3/14/24", "\xE2\x82\xAC 5", "" } }));
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Rows(), (std::vector<std::string> { "caf\xC3\xA9", "B" }));
    Form.reset();

    for (const std::string& content : { ListFile({ { "caf\xC3\xA9", "3/14/24", "\xE2\x82\xAC", "" } }),
             ListFile({ { "caf\xC3\xA9", "3/14/24", "\x80", "" } }) }) {
        TfrmTodo& again = Make(content);
        ASSERT_TRUE(again.RunClosingSteps());
        EXPECT_EQ(ReadBytes(ListPath), content);
        Form.reset();
    }
    TfrmTodo& utf8 = Make(ListFile({ { "caf\xC3\xA9", "3/14/24", "\xE2\x82\xAC", "" } }));
    utf8.itemtext->moveCursor(QTextCursor::End);
    Type(utf8.itemtext, "\xC3\xBB");
    ASSERT_TRUE(utf8.RunClosingSteps());
    EXPECT_EQ(ReadBytes(ListPath), ListFile({ { "caf\xC3\xA9", "3/14/24", "\xE2\x82\xAC\xC3\xBB", "" } }));
}

// A description or a name that the list file could not carry as typed is kept in its carried
// form, shown at once in the window, with a notice; it reads back exactly as shown.
TEST_F(TodoEditing, TextsTheFileCannotCarryAreShownAsTheyAreSaved)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "", "" } }));
    form.itemtext->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.itemtext, "see\",\"12/16/26\",\"for details");
    EXPECT_EQ(Editor(), "see\", \"12/16/26\",\"for details");
    EXPECT_EQ(ItemNamed("A").Description, Editor());
    ASSERT_EQ(Notices().size(), 1u);

    Dialogs->InputAnswers = { QStringLiteral("a\",\"3/1/24\",\"b") };
    form.todoboxDblClick();
    EXPECT_EQ(Rows(), (std::vector<std::string> { "a\", \"3/1/24\",\"b" }));
    ASSERT_TRUE(form.RunClosingSteps());
    Form.reset();
    Make();
    EXPECT_EQ(Rows(), (std::vector<std::string> { "a\", \"3/1/24\",\"b" }));
    EXPECT_EQ(Editor(), "see\", \"12/16/26\",\"for details");
}
