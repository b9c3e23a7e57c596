/*
 * Drives the tray form through a fake notify area and fake atoms, with counters standing in for
 * what its callbacks would do. Input arrives as mouse messages on the icon, real clicks in the
 * popup menu, or window messages handed straight to WndProc. Results are read from the counters,
 * the area's recorded requests, the collected error texts and a window's taskbar state. Menu
 * commands are posted, so a test has to deliver posted events before it looks at their effect.
 */
#include "FakeAtoms.h"
#include "FakeNotifyArea.h"
#include "Guard.h"
#include "TaskbarEntry.h"
#include "TrayIcon.h"
#include "trayform.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Lets the test keep the record of requests after the form, which owns its area, is gone.
class ForwardingArea : public INotifyArea {
public:
    // Keeps only a reference, so the fake has to outlive the form that owns this object.
    explicit ForwardingArea(FakeNotifyArea& to)
        : FTo(to)
    {
    }
    bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) override
    {
        return FTo.Shell_NotifyIcon(message, data);
    }
    bool IsAvailable() const override { return FTo.IsAvailable(); }
    void SetOnAvailableChanged(std::function<void()> handler) override
    {
        FTo.SetOnAvailableChanged(std::move(handler));
    }
    bool SetContextMenu(QMenu* menu) override { return FTo.SetContextMenu(menu); }

private:
    FakeNotifyArea& FTo;
};

class TrayFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the form is made, so that an error raised during its construction is
        // recorded too.
        SetErrorBox([this](const std::string& message) { errors.push_back(message); });
        // The actions are matched by position: show, close, about, quit. The close action's result
        // decides whether quit follows.
        form = std::make_unique<TfrmTray>(std::make_unique<ForwardingArea>(area), atoms,
            TTrayWindowActions {
                [this] { ++shows; },
                [this] {
                    ++closings;
                    return closingSucceeds;
                },
                [this] { ++abouts; },
                [this] { ++quits; },
            });
    }
    // The handler captures this fixture, so it is taken out before the fixture is destroyed.
    void TearDown() override { SetErrorBox(nullptr); }

    // Chooses the entry in the tray's menu with the mouse, as a person does.
    void choose(QAction* entry)
    {
        QMenu& menu = *form->todopopup;
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        // The entry's rectangle is asked for only once the menu is exposed, when its layout is
        // final.
        const QPoint at = menu.actionGeometry(entry).center();
        QTest::mouseMove(&menu, at);
        QTest::mouseClick(&menu, Qt::LeftButton, {}, at);
        ASSERT_FALSE(menu.isVisible()) << "the menu stayed open";
    }

    FakeNotifyArea area;
    FakeAtoms atoms;
    std::vector<std::string> errors;
    int shows = 0;
    int closings = 0;
    int abouts = 0;
    int quits = 0;
    bool closingSucceeds = true;
    // Declared last and so destroyed first: removing the icon still sends a request to the area
    // above.
    std::unique_ptr<TfrmTray> form;
};

TEST_F(TrayFormTest, CreationPutsTheWindowIconIntoTheTrayWithItsMenu)
{
    EXPECT_EQ(form->windowTitle(), "Listamo");
    EXPECT_EQ(form->size(), QSize(206, 114));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->pos(), QPoint(515, 454));
    EXPECT_FALSE(form->isVisible());

    ASSERT_EQ(area.Requests.size(), 1u);
    EXPECT_EQ(area.Requests[0].Message, NIM_ADD);
    // Equal cache keys mean that both icons share the same contents, not merely that they look
    // alike.
    EXPECT_EQ(area.Requests[0].Data.hIcon.cacheKey(), form->windowIcon().cacheKey());
    EXPECT_EQ(area.Requests[0].Tip(), "");
    EXPECT_TRUE(form->tray->Active());
    EXPECT_FALSE(form->tray->Animate());
    EXPECT_EQ(form->tray->Images(), nullptr);
    EXPECT_EQ(form->tray->PopupMenu(), form->todopopup);
    EXPECT_EQ(area.Menu, form->todopopup) << "the tray's own menu is not handed to the area";

    const QList<QAction*> entries = form->todopopup->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], form->trayabout);
    EXPECT_EQ(entries[1], form->traysep);
    EXPECT_EQ(entries[2], form->trayaction);
    EXPECT_EQ(entries[3], form->trayexit);
    EXPECT_EQ(form->trayabout->text(), "&About");
    EXPECT_TRUE(form->traysep->isSeparator());
    EXPECT_EQ(form->trayaction->text(), "&Show");
    EXPECT_EQ(form->trayexit->text(), "E&xit");
}

TEST_F(TrayFormTest, ShowingItOnlyShowsTheTodoWindow)
{
    form->show();
    EXPECT_EQ(shows, 1);
    // A widget that was never really shown may have no native window at all, so a null handle
    // passes as well.
    EXPECT_TRUE(form->windowHandle() == nullptr || !form->windowHandle()->isVisible());
    form->hide();
    EXPECT_EQ(shows, 1);
}

TEST_F(TrayFormTest, ClicksAndMenuCommandsReachTheirWindows)
{
    area.Mouse(WM_LBUTTONUP);
    EXPECT_EQ(shows, 1);
    // A double click is a click and then a double click: the window is shown twice.
    area.Mouse(WM_LBUTTONUP);
    area.Mouse(WM_LBUTTONDBLCLK);
    // One from the first click, then one each for the button release and the double click: 1 + 1 +
    // 1 = 3.
    EXPECT_EQ(shows, 3);

    // A command runs once the menu's own handling is over, never inside it.
    choose(form->trayaction);
    EXPECT_EQ(shows, 3);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shows, 4);
    choose(form->trayabout);
    EXPECT_EQ(abouts, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(closings + quits, 0);
    EXPECT_TRUE(errors.empty());
}

// The first attempt goes through the menu and is refused by the close action, so quit is not
// reached and the icon stays. The second calls ExitApplication directly and runs the close action
// again, which brings closings to 2 and quits to 1.
TEST_F(TrayFormTest, ExitSavesFirstAndKeepsRunningWhenSavingFailed)
{
    closingSucceeds = false;
    choose(form->trayexit);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(form->tray->Active());

    closingSucceeds = true;
    EXPECT_TRUE(form->ExitApplication());
    EXPECT_EQ(closings, 2);
    EXPECT_EQ(quits, 1);
}

TEST_F(TrayFormTest, SecondStartMessages)
{
    // The reply is checked as a plain number here and by its constant below, so changing the
    // constant alone makes the test fail.
    EXPECT_EQ(form->WndProc({ WM_TRAYPROBE, 0, 0 }), 3216);
    EXPECT_EQ(form->WndProc({ WM_TRAYSHOW, 0, 0 }), 0);
    EXPECT_EQ(shows, 1);
    form->show();
    form->hide();
    EXPECT_EQ(form->WndProc({ WM_TRAYSHOW, 0, 0 }), 0);
    // Two WM_TRAYSHOW messages and one show() make 3; hide() adds nothing.
    EXPECT_EQ(shows, 3);
    EXPECT_EQ(form->WndProc({ WM_TRAYPROBE, 0, 0 }), PROBE_REPLY);
    EXPECT_EQ(form->WndProc({ 0x8068, 0, 0 }), 0);
    EXPECT_TRUE(form->CommandLine().empty());
}

TEST_F(TrayFormTest, CommandLineIsReadFromTheAtomInTheLow16BitsOfWParam)
{
    // The longest command line kept is 259 characters: the last case sends 261 and loses its "yz".
    // The middle case sets bits above the low 16, which must not disturb the atom lookup.
    const std::string longest(259, 'x');
    struct Case {
        std::string name;
        uint64_t highBits;
        std::string kept;
    };
    for (const Case& c :
        { Case { "todo.txt --flag", 0, "todo.txt --flag" },
            Case { "spaces  inside", 0xABCD0000u, "spaces  inside" }, Case { longest + "yz", 0, longest } }) {
        SCOPED_TRACE(c.name);
        const TAtom atom = atoms.Add(c.name);
        EXPECT_EQ(form->WndProc({ WM_TRAYCMDLINE, c.highBits | atom, 0 }), 0);
        EXPECT_EQ(form->CommandLine(), c.kept);
        // The sender deletes the atom, not the receiver.
        char buffer[8];
        EXPECT_NE(atoms.GlobalGetAtomName(atom, buffer, sizeof buffer), 0u);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(TrayFormTest, AnAtomThatCannotBeReadIsShownAndKeepsTheCommandLine)
{
    form->SetCommandLine("earlier");
    struct Case {
        int code;
        std::string message;
    };
    // The atom 0x1234 was never added, so each lookup fails with the code set in the fake. Code 2
    // gives a message with the system's text, code 0 the general one.
    for (const Case& c : { Case { 2, "System Error.  Code: 2.\nNo such file or directory" },
             Case { 0, "A call to an OS function failed" } }) {
        // Cleared on each pass, so the comparison below also proves that exactly one box appeared.
        errors.clear();
        atoms.NotFound = c.code;
        EXPECT_EQ(form->WndProc({ WM_TRAYCMDLINE, 0x1234, 0 }), 0);
        EXPECT_EQ(errors, std::vector<std::string> { c.message });
        EXPECT_EQ(form->CommandLine(), "earlier");
    }
}

TEST_F(TrayFormTest, TheTodoWindowSkipsTheTaskbarOnlyWhileTheTrayCanReachIt)
{
    QWidget todo;
    form->KeepOffTaskbar(&todo);
    EXPECT_TRUE(TTaskbarEntry::SkipsTaskbar(&todo));

    // The tray went away: the next showing gives the window its entry back, and so on.
    area.Available = false;
    form->trayactionClick(form->trayaction);
    EXPECT_FALSE(TTaskbarEntry::SkipsTaskbar(&todo));
    area.Available = true;
    EXPECT_EQ(form->WndProc({ WM_TRAYSHOW, 0, 0 }), 0);
    EXPECT_TRUE(TTaskbarEntry::SkipsTaskbar(&todo));
    // The area is still available here; an inactive icon alone is enough to give the window its
    // taskbar entry back.
    form->tray->SetActive(false);
    form->trayClick(form->tray);
    EXPECT_FALSE(TTaskbarEntry::SkipsTaskbar(&todo));
}

TEST_F(TrayFormTest, DestroyingTheFormTakesTheIconOut)
{
    // Drops the request made at creation, so the one left to count is the removal.
    area.Requests.clear();
    form.reset();
    ASSERT_EQ(area.Requests.size(), 1u);
    EXPECT_EQ(area.Requests[0].Message, NIM_DELETE);
}

TEST_F(TrayFormTest, ATrayThatComesOrGoesLaterMovesTheTodoWindowAtOnce)
{
    area.Available = false;
    QWidget todo;
    form->KeepOffTaskbar(&todo);
    EXPECT_FALSE(TTaskbarEntry::SkipsTaskbar(&todo));

    area.SetAvailable(true);
    EXPECT_TRUE(TTaskbarEntry::SkipsTaskbar(&todo));
    area.SetAvailable(false);
    EXPECT_FALSE(TTaskbarEntry::SkipsTaskbar(&todo));
    // The taskbar state followed the area's change notice by itself, without the window being
    // shown.
    EXPECT_EQ(shows, 0);
}

} // namespace
