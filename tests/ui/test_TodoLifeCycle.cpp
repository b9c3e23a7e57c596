#include "SysCommandEvent.h"
#include "TodoWindowFixture.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

// Creation, closing and Always on Top.

using TodoLifeCycle = TodoWindowTest;

TEST_F(TodoLifeCycle, WithoutAListFileTheWindowStartsEmpty)
{
    TfrmTodo& form = Make();
    EXPECT_EQ(form.todobox->count(), 0);
    EXPECT_EQ(Editor(), "");
    EXPECT_EQ(form.Items().FCurrentIndex, -1);
    EXPECT_EQ(form.windowTitle(), "Listamo");
    EXPECT_EQ(form.LoadPath(), ListPath);
    EXPECT_DOUBLE_EQ(form.datetime->DateTime(), Now);
    EXPECT_TRUE(Errors.empty());
}

// The load stops at the bad date: the box says why, the items before it stay without being
// shown, and the window goes on working.
TEST_F(TodoLifeCycle, ErrorWhileLoadingAtCreationIsShownAndTheWindowWorks)
{
    TfrmTodo& form = Make(
        ListFile({ { "A", "3/14/24", "", "" }, { "B", "14.3.2024", "", "" }, { "C", "3/14/24", "", "" } }));
    EXPECT_EQ(Errors,
        (std::vector<std::string> { "'14.3.2024' is not a valid date (line 3 of '" + ListPath + "')" }));
    EXPECT_EQ(Subjects(), (std::vector<std::string> { "A" }));
    EXPECT_EQ(form.todobox->count(), 0);
    EXPECT_EQ(form.windowTitle(), "Listamo");

    form.datetimeChange();
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A" }));
    form.headerSectionClick("Add");
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "<<new>>" }));
}

// A FIFO where the list should be, or a link that leads back to itself: the box says so at
// start, naming the path, and closing (with an item added) is refused with the path too,
// leaving it as it was; the window goes on working. Opening the FIFO for reading would wait
// for a writer, so a window that comes up at all shows it was never opened that way.
TEST_F(TodoLifeCycle, AListPathThatIsNoFileIsToldAtStartAndLeftAlone)
{
    struct TCase {
        const char* Name;
        std::function<void()> Make;
        const char* Says;
    };
    const TCase cases[] = {
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(ListPath.c_str(), 0600), 0); },
            "is a FIFO (named pipe), not a file" },
        { "link to itself", [&] { ASSERT_EQ(::symlink("todo.txt", ListPath.c_str()), 0); },
            "Too many levels of symbolic links" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Form.reset();
        std::filesystem::remove(ListPath);
        c.Make();
        struct stat before { };
        ASSERT_EQ(::lstat(ListPath.c_str(), &before), 0);
        Errors.clear();
        TfrmTodo& form = Make();
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_NE(Errors[0].find("'" + ListPath + "'"), std::string::npos) << Errors[0];
        EXPECT_NE(Errors[0].find(c.Says), std::string::npos) << Errors[0];
        form.headerSectionClick("Add");
        EXPECT_EQ(Rows(), (std::vector<std::string> { "<<new>>" }));

        EXPECT_FALSE(form.RunClosingSteps());
        ASSERT_EQ(Errors.size(), 2u);
        EXPECT_NE(Errors[1].find("'" + ListPath + "'"), std::string::npos) << Errors[1];
        struct stat after { };
        ASSERT_EQ(::lstat(ListPath.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST_F(TodoLifeCycle, ClosingSummarisesTodaysFirstOpenItems)
{
    struct TCase {
        const char* Name;
        std::vector<std::vector<std::string>> Records;
        const char* Summary;
    };
    const std::vector<TCase> cases = {
        { "no items", {}, "You have nothing left to do" },
        { "only completed and other days'", { { "A", "3/14/24", "", "x" }, { "F", "3/15/24", "", "" } },
            "You have nothing left to do" },
        { "a completed item takes no number",
            { { "A", "3/14/24", "", "x" }, { "B", "3/14/24", "", "" }, { "C", "3/14/24", "", "" } },
            "To do:\n1) B\n2) C" },
        { "three lines at most",
            { { "A", "3/14/24", "", "x" }, { "B", "3/14/24", "", "" }, { "C", "3/14/24", "", "" },
                { "D", "3/14/24", "", "" }, { "E", "3/14/24", "", "" }, { "F", "3/15/24", "", "" } },
            "To do:\n1) B\n2) C\n3) D" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ToolTips.clear();
        std::filesystem::remove(ListPath);
        TfrmTodo& form = Make(c.Records.empty() ? std::string() : ListFile(c.Records));
        form.datetime->SetDateTime(EncodeDate(2024, 3, 15)); // another day on view when closing
        form.RefreshList();
        ASSERT_TRUE(form.RunClosingSteps());
        EXPECT_EQ(ToolTips, (std::vector<std::string> { c.Summary }));
        EXPECT_EQ(PickedDay(), "3/14/24");
    }
}

TEST_F(TodoLifeCycle, AnItemWithAnEmptySubjectStillTakesALine)
{
    // Only a file brings one: a name cleared in the window keeps the old one.
    TfrmTodo& form = Make(ListFile({ { "", "3/14/24", "", "" } }));
    ASSERT_TRUE(form.RunClosingSteps());
    EXPECT_EQ(ToolTips.back(), "To do:\n1) ");
}

TEST_F(TodoLifeCycle, ClosingStoresThePathSavesEverythingAndHides)
{
    const std::string content = ListFile({ { "A", "3/14/24", "a", "x" }, { "F", "3/15/24", "f", "" } });
    TfrmTodo& form = Make(content);
    Settings->Values.clear();

    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Settings->Values["Load Path"], ListPath);
    EXPECT_EQ(ReadBytes(ListPath), content);
    EXPECT_EQ(Subjects(), (std::vector<std::string> { "A", "F" }));

    // Closing again writes the same file again.
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadBytes(ListPath), content);
}

TEST_F(TodoLifeCycle, ErrorWhileClosingIsShownAndTheWindowStays)
{
    std::filesystem::create_directory(ListPath); // a folder where the list file should be
    TfrmTodo& form = Make();
    Dialogs->FileAnswers = { QString::fromStdString(ListPath) };
    form.headerSectionClick("Load");
    Errors.clear();

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(ToolTips, (std::vector<std::string> { "You have nothing left to do" }));
}

// Settings that cannot be written, or written only in part, never take the list with them: the
// stored list loads and shows, closing saves it without an error box, and the notice line says
// once, naming the settings' path and the system's reason, that the settings cannot be stored.
TEST_F(TodoLifeCycle, SettingsThatCannotBeStoredDoNotStopTheList)
{
    struct TCase {
        const char* Name;
        bool CanOpen;
        bool WriteFails;
    };
    const TCase cases[] = { { "cannot be opened to write", false, false }, { "writes fail", true, true } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Settings->CanOpen = c.CanOpen;
        Settings->CanRead = true;
        Settings->WriteFails = c.WriteFails;
        Settings->Problem = "/home/me/.config/Quorvel/Listamo.conf: Is a directory";
        TfrmTodo& form = Make(ListFile({ { "A", "3/14/24", "", "" } }));
        EXPECT_EQ(form.LoadPath(), ListPath);
        EXPECT_EQ(Rows(), (std::vector<std::string> { "A" }));
        const std::vector<std::string> told = { "The settings cannot be stored (/home/me/.config/Quorvel/"
                                                "Listamo.conf: Is a directory); the list is still read and "
                                                "saved as usual." };
        EXPECT_EQ(Notices(), c.CanOpen ? std::vector<std::string>() : told);
        EXPECT_EQ(form.FNotice->accessibleName().toStdString(), c.CanOpen ? "" : told.front());

        form.headerSectionClick("Add");
        EXPECT_TRUE(form.RunClosingSteps());
        EXPECT_TRUE(form.RunClosingSteps());
        EXPECT_TRUE(Errors.empty()) << Errors.front();
        EXPECT_EQ(ReadBytes(ListPath),
            ListFile({ { "A", "3/14/24", "", "" }, { "<<new>>", "3/14/24", "<<extra>", "" } }));
        EXPECT_EQ(Notices(), told);
        Form.reset();
    }
}

// The notice line takes no room while it has nothing to say, and one line however many notices it
// holds, so the editor and every control keep their room even in the smallest window. Each notice
// is spoken as it comes, as a notification. F6 brings the keyboard to the line (so does Ctrl+Tab
// from the editor), where a screen reader reads them all; Escape puts them away and the focus
// goes back where it was; so does a click. F6 with nothing to tell says so.
TEST_F(TodoLifeCycle, TheNoticeLineShowsOnlyWhenThereIsSomethingToTell)
{
    TfrmTodo& form = Make();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.resize(form.minimumSize());
    QApplication::processEvents();
    const QSize size = form.itemtext->size();
    EXPECT_FALSE(form.FNotice->isVisible());
    auto* spoken = form.findChild<QWidget*>(QStringLiteral("noticeSpoken"));
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(spoken)->role(), QAccessible::Notification);

    const QString longOne = QStringLiteral("A notice about a file far away, ").repeated(8);
    const QString lines = QStringLiteral("three\nlines\nlong");
    for (const auto& [notice, said] : std::vector<std::pair<QString, QString>> {
             { "one", "one" }, { longOne, longOne }, { "one", longOne }, { lines, lines } }) {
        form.FNotice->Tell(notice);
        EXPECT_TRUE(spoken->isVisible());
        EXPECT_EQ(spoken->accessibleName(), said);
    }
    QApplication::processEvents();
    EXPECT_EQ(Notices(), (std::vector<std::string> { "one", longOne.toStdString(), lines.toStdString() }));
    EXPECT_EQ(form.FNotice->accessibleName(), QStringList({ "one", longOne, lines }).join('\n'));
    EXPECT_TRUE(form.FNotice->text().startsWith("3 notices, the last: three lines long"));
    EXPECT_LT(form.FNotice->height(), 2 * form.FNotice->fontMetrics().lineSpacing());
    EXPECT_GE(form.itemtext->height(), form.itemtext->minimumHeight());
    for (QWidget* control :
        std::vector<QWidget*> { form.todobox, form.datetime, form.butsooner, form.butlater, form.itemtext }) {
        SCOPED_TRACE(control->metaObject()->className());
        const QRect place(control->mapTo(&form, QPoint(0, 0)), control->size());
        EXPECT_LE(place.bottom(), form.FNotice->y()) << "under the notices";
        EXPECT_FALSE(control->visibleRegion().isEmpty());
    }

    form.itemtext->setFocus();
    QTest::keyClick(form.itemtext, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), form.FNotice);
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(form.FNotice);
    EXPECT_TRUE(line->state().focused);
    EXPECT_EQ(line->text(QAccessible::Name), form.FNotice->accessibleName());
    QTest::keyClick(form.FNotice, Qt::Key_Escape);
    EXPECT_TRUE(Notices().empty());
    EXPECT_FALSE(spoken->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form.itemtext);
    QTest::keyClick(form.itemtext, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), form.itemtext);
    EXPECT_TRUE(spoken->isVisible());
    EXPECT_EQ(spoken->accessibleName(), "No notices");

    form.FNotice->Tell(QStringLiteral("four"));
    QTest::keyClick(form.itemtext, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.FNotice);
    QTest::mouseClick(form.FNotice, Qt::LeftButton);
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(QApplication::focusWidget(), form.itemtext);
    QApplication::processEvents();
    EXPECT_EQ(form.itemtext->size(), size);
}

// A file read only in part is kept beside itself before the first save over it, under a name
// that does not replace an earlier copy, and the user is told once where it went.
TEST_F(TodoLifeCycle, PartlyReadFileIsKeptBeforeItIsSavedOver)
{
    struct TCase {
        const char* Name;
        std::string Content;
        std::vector<std::string> Subjects;
    };
    const std::vector<TCase> cases = {
        { "invalid date", ListFile({ { "A", "3/14/24", "", "" }, { "B", "2024-03-14", "", "" } }), { "A" } },
        { "no SUBJECT column", "\"NAME\",\"START DATE\"\r\n\"A\",\"3/14/24\"\r\n", {} },
        { "no header, only NUL bytes", std::string(64, '\0'), {} },
        { "cut inside a record", ListFile({ { "A", "3/14/24", "", "" } }) + "\"B\",\"3/14/24\",\"never",
            { "A" } },
        { "bytes behind a Ctrl-Z",
            ListFile({ { "A", "3/14/24", "", "" } }) + "\x1A" + ListFile({ { "B", "3/14/24", "", "" } }),
            { "A" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        ListPath = folder / "todo.txt";
        Settings->Values["Load Path"] = ListPath;
        WriteBytes(ListPath + ".bak", "an earlier copy");
        Dialogs->Messages.clear();

        TfrmTodo& form = Make(c.Content);
        EXPECT_EQ(Subjects(), c.Subjects);
        // A file of which nothing reads is told at once, not only once it has been kept aside.
        const std::vector<std::string> told = Notices();
        EXPECT_EQ(told.size(), c.Subjects.empty() ? 1u : 0u);
        if (!told.empty()) {
            EXPECT_TRUE(told[0].starts_with("Nothing in \"" + ListPath + "\" reads as a list")) << told[0];
        }
        ASSERT_TRUE(form.RunClosingSteps());

        EXPECT_EQ(ReadBytes(ListPath + ".bak"), "an earlier copy");
        EXPECT_EQ(ReadBytes(ListPath + ".bak.1"), c.Content);
        ASSERT_EQ(Dialogs->Messages.size(), 1u);
        EXPECT_TRUE(Dialogs->Messages[0].contains(QString::fromStdString(ListPath + ".bak.1")));
        std::vector<std::vector<std::string>> saved;
        for (const std::string& subject : c.Subjects)
            saved.push_back({ subject, "3/14/24", "", "" });
        EXPECT_EQ(ReadBytes(ListPath), ListFile(saved));

        ASSERT_TRUE(form.RunClosingSteps()); // the file now holds what the list holds
        EXPECT_EQ(Dialogs->Messages.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(ListPath + ".bak.2"));
        Form.reset();
    }
}

TEST_F(TodoLifeCycle, AlwaysOnTopFollowsItsStateTable)
{
    TfrmTodo& form = Make();
    const QPoint place = form.pos();
    ASSERT_NE(form.FAlwaysOnTopItem, nullptr);
    // Always on Top, then the program's Exit.
    ASSERT_EQ(form.FSystemMenu->actions().size(), 4);
    EXPECT_TRUE(form.FSystemMenu->actions()[0]->isSeparator());
    EXPECT_EQ(form.FSystemMenu->actions()[1], form.FAlwaysOnTopItem);
    EXPECT_EQ(form.FAlwaysOnTopItem->text(), "Always on &Top");
    EXPECT_TRUE(form.FSystemMenu->actions()[2]->isSeparator());
    EXPECT_EQ(form.FSystemMenu->actions()[3]->text(), "E&xit");

    struct TState {
        bool StayOnTop;
        bool Topmost;
        bool Checked;
    };
    const auto expectState = [&](const TState& s) {
        EXPECT_EQ(form.StayOnTop(), s.StayOnTop);
        EXPECT_EQ(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint), s.Topmost);
        EXPECT_EQ(form.FAlwaysOnTopItem->isChecked(), s.Checked);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.pos(), place);
    };
    // The window starts on top, and the menu says so; each choice then switches both.
    expectState({ true, true, true });
    for (const TState& next :
        { TState { false, false, false }, TState { true, true, true }, TState { false, false, false } }) {
        form.FAlwaysOnTopItem->trigger();
        EXPECT_EQ(form.FAlwaysOnTopItem->isChecked(), !next.StayOnTop)
            << "changes only when the command is handled";
        QCoreApplication::sendPostedEvents();
        expectState(next);
    }
}

TEST_F(TodoLifeCycle, TheHookTogglesOnCommand99OnlyWhateverTheTarget)
{
    TfrmTodo& form = Make();
    QObject elsewhere;
    QCoreApplication::postEvent(&elsewhere, new TSysCommandEvent(99 | 0x10000));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(form.StayOnTop());
    QCoreApplication::postEvent(&elsewhere, new TSysCommandEvent(99));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(form.StayOnTop());
}

TEST_F(TodoLifeCycle, RightClickOnTheToolbarOrThePanelBackgroundOpensTheWindowMenu)
{
    TfrmTodo& form = Make();
    struct TCase {
        QWidget* Target;
        QPoint At;
        bool Opens;
    };
    for (const TCase& c : { TCase { form.header->viewport(), QPoint(100, 10), true },
             TCase { form.panel, QPoint(300, 50), true },
             TCase { form.todobox->viewport(), QPoint(10, 10), false } }) {
        SCOPED_TRACE(c.Target->metaObject()->className());
        QContextMenuEvent event(QContextMenuEvent::Mouse, c.At, c.Target->mapToGlobal(c.At));
        QApplication::sendEvent(c.Target, &event);
        EXPECT_EQ(form.FSystemMenu->isVisible(), c.Opens);
        form.FSystemMenu->hide();
    }
}

// Another program's version of the list file, with no change of the window's own, is what closing
// leaves in the file: it is not saved over and nothing is kept aside, also when the file appeared
// only after the window found none.
TEST_F(TodoLifeCycle, AnotherProgramsVersionIsNotSavedOverWithoutAChangeOfItsOwn)
{
    struct TCase {
        const char* Name;
        std::string AtStart; // empty: no file at start
    };
    const std::string theirs = ListFile({ { "Theirs", "3/14/24", "", "" } });
    for (const TCase& c :
        { TCase { "changed", ListFile({ { "A", "3/14/24", "", "" } }) }, TCase { "appeared", "" } }) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        ListPath = folder / "todo.txt";
        Settings->Values["Load Path"] = ListPath;
        Dialogs->Messages.clear();
        TfrmTodo& form = Make(c.AtStart);
        WriteBytes(ListPath, theirs);

        ASSERT_TRUE(form.RunClosingSteps());
        EXPECT_EQ(ReadBytes(ListPath), theirs);
        EXPECT_FALSE(std::filesystem::exists(ListPath + ".bak"));
        EXPECT_TRUE(Dialogs->Messages.empty());
        EXPECT_EQ(Rows(), (std::vector<std::string> { "Theirs" }));
        Form.reset();
    }
}

TEST_F(TodoLifeCycle, ShowingTheWindowBringsItBackFromMinimisedAsItWas)
{
    TfrmTodo& form = Make();
    for (const Qt::WindowStates before :
        { Qt::WindowStates(Qt::WindowNoState), Qt::WindowStates(Qt::WindowMaximized) }) {
        SCOPED_TRACE(static_cast<int>(before));
        form.setWindowState(before | Qt::WindowMinimized);
        QApplication::processEvents();
        ASSERT_TRUE(form.isMinimized());
        form.ShowTodo();
        QApplication::processEvents();
        EXPECT_FALSE(form.isMinimized());
        EXPECT_EQ(form.windowState() & ~Qt::WindowActive, before);
        EXPECT_TRUE(form.isVisible());
    }
    form.hide();
    form.ShowTodo();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

// With the list changed on disk by another program into a file that reads only in part (so it
// cannot be merged), that version is kept beside it and the list saved on every road; the notice comes after
// the save, never before it. On the program's way out nothing waits for the user: no notice at all. The
// session manager's request to save saves as well, leaves the view and the window as they are, and gives the
// notice only once it has been answered.
TEST_F(TodoLifeCycle, KeptVersionNoticeComesAfterTheSaveAndNeverOnTheWayOut)
{
    const std::string ours = ListFile({ { "A", "3/14/24", "", "" } });
    const std::string theirs = ListFile({ { "Theirs", "3/14/24", "", "" } }) + "\"cut short\",\"3/";
    std::vector<std::string> onDiskAtNotice;
    Dialogs->WhenMessageShown = [&](const QString&) { onDiskAtNotice.push_back(ReadBytes(ListPath)); };
    struct TCase {
        const char* Name;
        std::function<bool(TfrmTodo&)> Save;
        bool NoticeAtReturn;
        bool NoticeLater;
        bool KeepsTheView;
    };
    const TCase cases[] = {
        { "closing", [](TfrmTodo& form) { return form.RunClosingSteps(); }, true, true, false },
        { "ending", [](TfrmTodo& form) { return form.RunEndingSteps(); }, false, false, false },
        { "session's save request", [](TfrmTodo& form) { return form.SaveForSession(); }, false, true, true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(ListPath + ".bak");
        Dialogs->Messages.clear();
        onDiskAtNotice.clear();
        Settings->Values["Load Path"] = ListPath;
        TfrmTodo& form = Make(ours);
        form.datetime->SetDateTime(Now + 1); // tomorrow, an empty day, on view
        form.datetimeChange();
        WriteBytes(ListPath, theirs);
        Settings->Values["Load Path"] = "changed meanwhile";

        ASSERT_TRUE(c.Save(form));
        EXPECT_EQ(PickedDay(), c.KeepsTheView ? "3/15/24" : "3/14/24");
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(ReadBytes(ListPath), ours);
        EXPECT_EQ(ReadBytes(ListPath + ".bak"), theirs);
        EXPECT_EQ(Settings->Values["Load Path"], ListPath);
        EXPECT_EQ(Dialogs->Messages.size(), c.NoticeAtReturn ? 1u : 0u);
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(Dialogs->Messages.size(), c.NoticeLater ? 1u : 0u);
        if (c.NoticeLater) {
            EXPECT_TRUE(Dialogs->Messages[0].contains("changed by another program"));
            EXPECT_EQ(onDiskAtNotice, std::vector<std::string> { ours }) << "the notice came before the save";
        }
        EXPECT_TRUE(Errors.empty());
        Form.reset();
    }
}

// A list saved under m/d/yy, opened after the locale changed to German: the dates read in the
// format the list was last saved with, the items show, and the next save writes German dates and
// remembers that format beside the path.
TEST_F(TodoLifeCycle, AListStaysReadableAfterTheLocaleChanges)
{
    const std::string american
        = ListFile({ { "A", "3/14/24", "", "" }, { "B", "12/16/24", "", "x" }, { "C", "3/14/24", "", "" } });
    TfrmTodo& before = Make(american);
    ASSERT_TRUE(before.RunClosingSteps());
    EXPECT_EQ(Settings->Values["Date Format"], "m/d/yy");
    EXPECT_EQ(ReadBytes(ListPath), american);
    Form.reset();

    DateFormat = { "dd/mm/yy", '.' };
    TfrmTodo& form = Make();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(Rows(), (std::vector<std::string> { "A", "C" }));
    ASSERT_TRUE(form.RunClosingSteps());
    EXPECT_EQ(ReadBytes(ListPath),
        ListFile({ { "A", "14.03.24", "", "" }, { "B", "16.12.24", "", "x" }, { "C", "14.03.24", "", "" } }));
    EXPECT_EQ(Settings->Values["Date Format"], "dd.mm.yy");
    EXPECT_TRUE(Dialogs->Messages.empty()) << "the whole list was read: nothing to keep";
}

// A list saved under m/d/yy whose every date also reads day first, opened after the locale became
// British: the stored format wins, every item stays on its day, and the notice line says which
// format was taken. The save writes the British format and the next start has nothing to say.
TEST_F(TodoLifeCycle, AListThatReadsInTwoFormatsTakesTheStoredOneAndSaysSo)
{
    const std::string american = ListFile({ { "A", "3/4/24", "", "" }, { "B", "5/6/24", "", "x" } });
    TfrmTodo& before = Make(american);
    ASSERT_TRUE(before.RunClosingSteps());
    EXPECT_TRUE(Notices().empty());
    Form.reset();

    DateFormat = { "dd/mm/yyyy", '/' };
    Make();
    EXPECT_EQ(ItemNamed("A").StartDate, EncodeDate(2024, 3, 4));
    EXPECT_EQ(ItemNamed("B").StartDate, EncodeDate(2024, 5, 6));
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find("they were read as m/d/yy"), std::string::npos) << Notices()[0];
    EXPECT_NE(Notices()[0].find("dd/mm/yyyy"), std::string::npos) << Notices()[0];
    ASSERT_TRUE(Form->RunClosingSteps());
    EXPECT_EQ(
        ReadBytes(ListPath), ListFile({ { "A", "04/03/2024", "", "" }, { "B", "06/05/2024", "", "x" } }));
    Form.reset();

    Make();
    EXPECT_EQ(ItemNamed("A").StartDate, EncodeDate(2024, 3, 4));
    EXPECT_TRUE(Notices().empty());
}

// A copy kept by a save on the program's way out, when nothing may wait for the user, is told
// by the next start, once.
TEST_F(TodoLifeCycle, ACopyKeptOnTheWayOutIsToldAtTheNextStart)
{
    const std::string partly = ListFile({ { "A", "3/14/24", "", "" } }) + "\x1A" + "behind a Ctrl-Z\r\n";
    TfrmTodo& form = Make(partly);
    ASSERT_TRUE(form.RunEndingSteps());
    EXPECT_EQ(ReadBytes(ListPath + ".bak"), partly);
    EXPECT_TRUE(Dialogs->Messages.empty());
    Form.reset();

    Make();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find(ListPath + ".bak"), std::string::npos) << Notices()[0];
    Form.reset();
    Make();
    EXPECT_TRUE(Notices().empty());
}
