#include "AboutForm.h"
#include "QtTodoDialogs.h"
#include "ScreenFit.h"
#include "TodoWindowFixture.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

// The window's focus, its modal boxes, its editor without an item, its band, its place on the
// screen, its images and the clipboard's kinds of data.

using TodoWindowState = TodoWindowTest;

namespace {
// Closes the modal box that opens next with Esc, typed into it, once it is up.
void EscapeTheNextBox()
{
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr) << "no modal box opened";
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
    });
}
} // namespace

// Space or Enter at start would press "Sooner"; the editor takes them instead, at every showing.
TEST_F(TodoWindowState, EachShowingStartsInTheEditor)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "a", "" } }));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.itemtext);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(DayOf(ItemNamed("A").StartDate), "3/14/24");
    EXPECT_EQ(ItemNamed("A").Description, " a");

    form.butsooner->setFocus();
    form.close();
    form.ShowTodo();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.itemtext);
}

// With no item current, typing in the editor would be thrown away at the next refresh: the
// editor is read-only then, yet keeps its place in the focus order, and its menu offers nothing
// that changes text.
TEST_F(TodoWindowState, EditorIsReadOnlyWhileNoItemIsCurrent)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "a", "" } }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_FALSE(form.itemtext->isReadOnly());

    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    QTest::mouseClick(form.butlater, Qt::LeftButton); // the only item goes, the view follows it
    form.datetime->SetDateTime(EncodeDate(2024, 3, 20));
    form.datetimeChange();
    ASSERT_EQ(form.Items().FCurrentIndex, -1);
    EXPECT_TRUE(form.itemtext->isReadOnly());
    form.itemtext->setFocus();
    QTest::keyClicks(form.itemtext, "lost");
    QTest::keyClick(form.itemtext, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Editor(), "");
    form.popContextPopup();
    EXPECT_FALSE(form.popPaste->isEnabled());

    // Tab still leaves the editor, the last stop, for the list, the first.
    QTest::keyClick(form.itemtext, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.todobox);

    // Add makes an item current and the editor takes typing again.
    form.headerSectionClick("Add");
    EXPECT_FALSE(form.itemtext->isReadOnly());
    form.itemtext->setFocus();
    form.itemtext->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.itemtext, "!");
    EXPECT_EQ(ItemNamed("<<new>>").Description, "<<extra>!");
    // Deleting the only row leaves nothing current again.
    form.headerSectionClick("Delete");
    EXPECT_TRUE(form.itemtext->isReadOnly());
}

// Only plain text is pasted: Qt offers file links as text too.
TEST_F(TodoWindowState, PasteTakesPlainTextOnly)
{
    TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "", "" } }));
    struct TCase {
        const char* Name;
        std::function<QMimeData*()> Data;
        bool Pastes;
    };
    const std::vector<TCase> cases = {
        { "plain text",
            [] {
                auto* data = new QMimeData;
                data->setText(QStringLiteral("words"));
                return data;
            },
            true },
        { "file links only",
            [] {
                auto* data = new QMimeData;
                data->setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/a file.txt")) });
                return data;
            },
            false },
        { "an image only",
            [] {
                auto* data = new QMimeData;
                data->setImageData(QImage(4, 4, QImage::Format_RGB32));
                return data;
            },
            false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        form.itemtext->clear();
        QGuiApplication::clipboard()->setMimeData(c.Data());
        form.popContextPopup();
        EXPECT_EQ(form.popPaste->isEnabled(), c.Pastes);
        form.itemtext->setFocus();
        QTest::keyClick(form.itemtext, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Editor(), c.Pastes ? "words" : "");
    }
}

// Switching the band changes the window in place: it is not made anew (which hides it, and
// the window manager forgets that it keeps it off the taskbar).
TEST_F(TodoWindowState, AlwaysOnTopChangesTheWindowInPlace)
{
    TfrmTodo& form = Make();
    QWindow* window = form.windowHandle();
    ASSERT_NE(window, nullptr);
    int hides = 0;
    // Disconnected at the end of the test, before the fixture closes the window.
    QObject counting;
    QObject::connect(
        window, &QWindow::visibleChanged, &counting, [&](bool visible) { hides += visible ? 0 : 1; });
    for (bool on : { false, true, false, true }) { // on from the start
        form.FAlwaysOnTopItem->trigger();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(form.StayOnTop(), on);
        EXPECT_EQ(form.windowHandle(), window);
        EXPECT_EQ(window->flags().testFlag(Qt::WindowStaysOnTopHint), on);
        EXPECT_EQ(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
    }
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(form.isVisible());
}

TEST(ScreenFit, KeepsThePlaceThatFitsAndMovesInJustEnough)
{
    const QRect screen(0, 0, 1024, 768);
    const QSize smallest(347, 209);
    struct TCase {
        const char* Name;
        QRect Frame;
        QRect Area;
        QRect Fitted;
    };
    const std::vector<TCase> cases = {
        { "fits where it is", QRect(472, 392, 347, 239), screen, QRect(472, 392, 347, 239) },
        // QT_SCALE_FACTOR=2 on 1024 by 768: 512 by 384 in the window's pixels, a panel on top.
        { "scale 2", QRect(472, 392, 347, 239), QRect(0, 12, 512, 372), QRect(165, 145, 347, 239) },
        { "off the left and top", QRect(-100, -50, 347, 239), screen, QRect(0, 0, 347, 239) },
        { "partly off the right only", QRect(900, 100, 347, 239), screen, QRect(677, 100, 347, 239) },
        { "second screen to the left", QRect(-900, 100, 347, 239), QRect(-1280, 0, 1280, 1024),
            QRect(-900, 100, 347, 239) },
        { "larger than the area", QRect(10, 10, 1200, 900), screen, QRect(0, 0, 1024, 768) },
        { "area below the smallest size", QRect(50, 50, 347, 239), QRect(0, 0, 320, 200),
            QRect(0, 0, 347, 209) },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FitOnScreen(c.Frame, c.Area, smallest), c.Fitted) << c.Name;
}

// A window placed partly off the screen comes back wholly on it at its next showing.
TEST_F(TodoWindowState, ShownWhollyOnTheScreen)
{
    TfrmTodo& form = Make();
    const QRect area = form.screen()->availableGeometry();
    form.hide();
    form.move(area.right() - 100, area.bottom() - 50);
    form.show();
    EXPECT_TRUE(area.contains(form.frameGeometry()))
        << "frame " << form.frameGeometry().x() << "," << form.frameGeometry().y() << " in " << area.width()
        << "x" << area.height();
    EXPECT_EQ(form.size(), QSize(339, 205));
}

// On a screen of two device pixels to the pixel the images are drawn at 32 pixels, not blown up
// from their 16-pixel pictures.
TEST_F(TodoWindowState, ImagesHaveTheirOwn32PixelDrawings)
{
    TfrmTodo& form = Make();
    ASSERT_EQ(form.imgContext.size(), 9);
    std::vector<QIcon> icons(form.imgContext.begin(), form.imgContext.end());
    icons.push_back(form.windowIcon());
    for (const QAction* item : { form.popCut, form.popCopy, form.popPaste, form.popDelete })
        icons.push_back(item->icon());
    for (size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage small = icons[i].pixmap(QSize(16, 16), 1.0).toImage();
        const QImage large = icons[i].pixmap(QSize(16, 16), 2.0).toImage();
        ASSERT_EQ(small.size(), QSize(16, 16));
        ASSERT_EQ(large.size(), QSize(32, 32));
        EXPECT_NE(large.convertToFormat(QImage::Format_ARGB32),
            small.scaled(32, 32).convertToFormat(QImage::Format_ARGB32))
            << "the 32-pixel image is the 16-pixel one blown up";
    }
    // The toolbar shows them: each section's image is one of the list's.
    for (int i = 0; i < form.header->count(); ++i) {
        const QIcon shown
            = form.header->model()->headerData(i, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
        EXPECT_EQ(shown.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32)) << i;
    }
}

// Error boxes open over the to-do window while it is shown, whichever window is active.
TEST_F(TodoWindowState, ErrorBoxesOpenOverTheShownWindow)
{
    TfrmTodo& form = Make();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(ErrorBoxParent(), &form);
    form.hide();
    EXPECT_EQ(ErrorBoxParent(), &other);
}

// After a modal box closes, the window it was opened over has the focus again, whatever the
// box was: the input box, a notice, a file dialog, the About box.
TEST_F(TodoWindowState, FocusComesBackAfterEveryModalBox)
{
    TfrmTodo& form = Make();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TQtTodoDialogs dialogs;
    QWidget thief; // what a window manager might activate when a box goes
    const std::vector<std::pair<const char*, std::function<void()>>> boxes = {
        { "input box",
            [&] {
                QString text;
                dialogs.InputQuery(&form, QStringLiteral("Rewrite"), QStringLiteral("Rename away..."), text);
            } },
        { "notice", [&] { dialogs.ShowMessage(&form, QStringLiteral("note")); } },
        { "file dialog",
            [&] {
                QString name;
                dialogs.ExecuteFileDialog(
                    &form, TFileDialogKind::Open, QStringLiteral("All files (*.*)|*.*"), name);
            } },
        { "About box", [&] { ShowAboutBox(&form); } },
    };
    for (const auto& [name, open] : boxes) {
        SCOPED_TRACE(name);
        // Another window was active before: nothing but the mend gives the focus back.
        thief.show();
        thief.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&thief));
        form.itemtext->setFocus();
        EscapeTheNextBox();
        open();
        thief.hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 2000));
        EXPECT_EQ(QApplication::focusWidget(), form.itemtext);
    }
}
