#include "FileBytes.h"
#include "QtTodoDialogs.h"
#include "TempFolder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QTest>
#include <gtest/gtest.h>

// The list's filter "All files (*.*)" keeps its label and, as on Windows, matches every name,
// also one without a dot.
TEST(QtTodoDialogs, AllFilesFilterKeepsItsLabelAndMatchesEveryName)
{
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
    EXPECT_EQ(types->currentText(), "All files (*.*)");

    // Both files are listed once the folder is read.
    auto* list = dialog.findChild<QAbstractItemView*>("listView");
    ASSERT_NE(list, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 2, 5000);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
}
