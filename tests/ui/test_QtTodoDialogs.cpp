/*
 * Checks how the dialogs translate a Windows-style filter string for Qt, and how the input box
 * applies its length limit. The first test looks at the translated strings and then at a real file
 * dialog on a temporary folder. The second runs the modal input box once per case, with a timer
 * that types into it and presses Return while the call is blocked.
 */
#include "FileBytes.h"
#include "QtTodoDialogs.h"
#include "TempFolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// The list's filter "All files (*.*)" keeps its label and, as on Windows, matches every name,
// also one without a dot.
TEST(QtTodoDialogs, AllFilesFilterKeepsItsLabelAndMatchesEveryName)
{
    // The string alternates label and patterns between bars. Semicolons become spaces, and *.*
    // becomes *, because Qt would otherwise demand a dot in the name.
    EXPECT_EQ(TQtTodoDialogs::QtNameFilters("All files (*.*)|*.*"), QStringList { "All files (*.*) (*)" });
    EXPECT_EQ(TQtTodoDialogs::QtNameFilters("Text (*.txt)|*.txt;*.csv|All|*.*"),
        (QStringList { "Text (*.txt) (*.txt *.csv)", "All (*)" }));

    TTempFolder folder;
    WriteBytes(folder / "todo", "");
    WriteBytes(folder / "list.txt", "");
    QFileDialog dialog;
    TQtTodoDialogs::SetUpFileDialog(dialog, TFileDialogKind::Open, "All files (*.*)|*.*", QString());
    dialog.setDirectory(QString::fromStdString(folder.Path()));
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    // The box shows the label alone, without the "(*)" added for Qt.
    EXPECT_EQ(types->currentText(), "All files (*.*)");

    // Both files are listed once the folder is read.
    auto* list = dialog.findChild<QAbstractItemView*>("listView");
    ASSERT_NE(list, nullptr);
    // Qt reads the folder in the background, so the row count is polled for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 2, 5000);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
}

// The input box's 255 characters limit what the user types; a longer text it is given (a subject
// from a list file) comes back whole from an unchanged OK, and typing never makes it longer.
TEST(QtTodoDialogs, InputBoxLimitsTypingButKeepsALongerTextWhole)
{
    // 300 characters, half of them outside ASCII, so a limit or cut counted in UTF-8 bytes would
    // show up as a wrong length.
    const QString longText = QString(150, u'a') + QString(150, u'\u00e9');
    struct TCase {
        const char* Name;
        QString Given;
        std::function<void(QLineEdit&)> Type;
        QString Expected;
    };
    const TCase cases[] = {
        { "unchanged OK", longText, [](QLineEdit&) {}, longText },
        { "typing at the end of a longer text", longText,
            [](QLineEdit& edit) {
                edit.end(false);
                QTest::keyClicks(&edit, "xy");
            },
            longText },
        { "shortened, then typed", longText,
            [](QLineEdit& edit) {
                edit.end(false);
                // Leaves 299 characters, still over 255, so the "x" that follows is refused.
                QTest::keyClick(&edit, Qt::Key_Backspace);
                QTest::keyClicks(&edit, "x");
            },
            longText.chopped(1) },
        { "typed into an empty box", QString(),
            [](QLineEdit& edit) { QTest::keyClicks(&edit, QString(300, u'b')); }, QString(255, u'b') },
        { "a typo mended in a longer text", longText,
            [](QLineEdit& edit) {
                // Replacing one selected character keeps the length at 300, so it is accepted
                // although the text is over the limit.
                edit.setSelection(0, 1);
                QTest::keyClicks(&edit, "A");
            },
            u'A' + longText.mid(1) },
        { "pasted into a shortened text: what fits", longText,
            [](QLineEdit& edit) {
                // Removing 50 of 300 leaves 250, so only 5 of the 20 pasted characters fit under
                // 255.
                edit.setSelection(0, 50);
                QTest::keyClick(&edit, Qt::Key_Backspace);
                QGuiApplication::clipboard()->setText(QString(20, u'c'));
                QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            },
            QString(5, u'c') + longText.mid(50) },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QString value = c.Given;
        bool typed = false;
        // Queued before InputQuery is called, since that call returns only when the box closes;
        // the timer fires inside the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QLineEdit* edit = dialog ? dialog->findChild<QLineEdit*>() : nullptr;
            if (!edit) {
                ADD_FAILURE() << "no input box";
                return;
            }
            c.Type(*edit);
            // Stays false if no input box was found, so a case cannot pass without its typing
            // having run.
            typed = true;
            QTest::keyClick(edit, Qt::Key_Return);
        });
        TQtTodoDialogs dialogs;
        ASSERT_TRUE(dialogs.InputQuery(nullptr, "Rewrite", "Rename away...", value));
        EXPECT_TRUE(typed);
        // Compared first because a wrong length is easier to read than two long texts.
        EXPECT_EQ(value.size(), c.Expected.size());
        EXPECT_EQ(value, c.Expected);
    }
}
