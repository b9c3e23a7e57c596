/*
 * Tests how TQtNotifyArea turns Shell_NotifyIcon requests into a QSystemTrayIcon, and that icon's
 * activations back into messages for the record's window. Each area is built over FakeTrayHosts,
 * whose flags say which kind of tray is there, and is fed records from one helper. Some tests have
 * a tray from the start and look at the icon straight after the add; others add first, bring the
 * trays later with Set and check when the icon gets made. Clicks travel through Qt's event queue,
 * so a test has to flush posted events before it looks at what arrived.
 */
#include "FakeTrayHosts.h"
#include "MessageWindow.h"
#include "QtNotifyArea.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

NOTIFYICONDATA Record(QObject* window, const char* tip)
{
    NOTIFYICONDATA data;
    data.cbSize = 88;
    data.hWnd = window;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = 1025;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    data.hIcon = QIcon(pixmap);
    // Copies at most one byte less than the array holds, leaving the last byte for the terminator.
    std::strncpy(data.szTip, tip, sizeof(data.szTip) - 1);
    return data;
}

// Writes the flags directly instead of calling Set: the area does not exist yet, so nobody needs
// the Changed signal.
std::unique_ptr<FakeTrayHosts> Hosts(bool watcher, bool manager)
{
    auto hosts = std::make_unique<FakeTrayHosts>();
    hosts->Watcher = watcher;
    hosts->Manager = manager;
    return hosts;
}

class QtNotifyAreaTest : public ::testing::Test {
protected:
    // Declared before the window whose callback fills it, so it is destroyed after that window.
    std::vector<TMessage> received;
    TMessageWindow window { [this](const TMessage& message) {
        received.push_back(message);
        return 0;
    } };
    // An XEmbed tray with the session bus up. As it is there before the icon is added, the icon is
    // made at once, without the grace that a tray arriving later has to wait out.
    TQtNotifyArea area { Hosts(false, true) };
};

TEST_F(QtNotifyAreaTest, AddShowsModifyUpdatesDeleteHides)
{
    // With no icon added yet there is nothing to change or remove, so both requests are refused.
    EXPECT_FALSE(area.Shell_NotifyIcon(NIM_MODIFY, Record(&window, "early")));
    EXPECT_FALSE(area.Shell_NotifyIcon(NIM_DELETE, Record(&window, "early")));

    const NOTIFYICONDATA added = Record(&window, "first");
    EXPECT_TRUE(area.Shell_NotifyIcon(NIM_ADD, added));
    ASSERT_NE(area.SystemTrayIcon(), nullptr);
    EXPECT_FALSE(area.Shell_NotifyIcon(NIM_ADD, added));
    EXPECT_TRUE(area.SystemTrayIcon()->isVisible());
    EXPECT_EQ(area.SystemTrayIcon()->toolTip(), "first");
    // Equal cache keys mean the icon in the record was passed on as it is, not redrawn.
    EXPECT_EQ(area.SystemTrayIcon()->icon().cacheKey(), added.hIcon.cacheKey());

    EXPECT_TRUE(area.Shell_NotifyIcon(NIM_MODIFY, Record(&window, "To do:\n1) second")));
    EXPECT_EQ(area.SystemTrayIcon()->toolTip(), "To do:\n1) second");

    EXPECT_TRUE(area.Shell_NotifyIcon(NIM_DELETE, added));
    // The delete hides the icon but keeps the QSystemTrayIcon object, which is still read here.
    EXPECT_FALSE(area.SystemTrayIcon()->isVisible());
}

TEST_F(QtNotifyAreaTest, ATipCutInsideACharacterShowsNoBrokenCharacter)
{
    // "ä" is two bytes in UTF-8; the cut kept only the first.
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_ADD, Record(&window, "Eink\xC3")));
    // The lone first byte is dropped, not turned into a replacement character.
    EXPECT_EQ(area.SystemTrayIcon()->toolTip(), "Eink");
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_MODIFY, Record(&window, "Eink\xC3\xA4ufe")));
    EXPECT_EQ(area.SystemTrayIcon()->toolTip(), QString::fromUtf8("Einkäufe"));
}

TEST_F(QtNotifyAreaTest, ClicksArePostedToTheRecordsWindowAsItsCallbackMessage)
{
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_ADD, Record(&window, "tip")));
    // Each activation reason has its own mouse code, which arrives in LParam; WParam carries the
    // record's icon id.
    const std::vector<std::pair<QSystemTrayIcon::ActivationReason, int64_t>> cases {
        { QSystemTrayIcon::Trigger, 514 },
        { QSystemTrayIcon::DoubleClick, 515 },
        { QSystemTrayIcon::Context, 517 },
        { QSystemTrayIcon::MiddleClick, 520 },
    };
    ASSERT_NE(area.SystemTrayIcon(), nullptr);
    for (const auto& [reason, mouse] : cases)
        emit area.SystemTrayIcon()->activated(reason);
    // Unknown has no mouse code and must post nothing, or the count below would be five instead of
    // four.
    emit area.SystemTrayIcon()->activated(QSystemTrayIcon::Unknown);
    EXPECT_TRUE(received.empty()) << "delivered before the queue was handled";
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(received.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(received[i].Msg, 1025u);
        EXPECT_EQ(received[i].WParam, 0u);
        EXPECT_EQ(received[i].LParam, cases[i].second);
    }

    received.clear();
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_DELETE, Record(&window, "tip")));
    // The Qt object outlives the delete and can still emit, but its activations must no longer
    // reach the window.
    emit area.SystemTrayIcon()->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(received.empty());
}

// Qt settles on a tray protocol when the process makes its first icon, so none is made before
// a tray is there to say which.
TEST(QtNotifyAreaLaterTray, AnIconAddedBeforeAnyTrayIsMadeWhenOneComes)
{
    // atOnce tells whether the icon must exist as soon as the tray comes, or only after the wait
    // for a watcher.
    struct Case {
        const char* name;
        bool bus;
        bool watcher;
        bool manager;
        bool atOnce;
    };
    for (const Case& c : {
             Case { "a StatusNotifierItem watcher", true, true, false, true },
             Case { "an XEmbed tray, no session bus", false, false, true, true },
             Case { "an XEmbed tray beside a bus whose watcher may still come", true, false, true, false },
         }) {
        SCOPED_TRACE(c.name);
        auto owned = Hosts(false, false);
        // Taken before the move: the area owns the hosts from then on, and this reference stays
        // good as long as the area lives.
        FakeTrayHosts& hosts = *owned;
        hosts.Bus = c.bus;
        TQtNotifyArea area(std::move(owned));
        QMenu menu;
        EXPECT_TRUE(area.SetContextMenu(&menu));
        int changes = 0;
        area.SetOnAvailableChanged([&] { ++changes; });
        TMessageWindow window { [](const TMessage&) { return 0; } };

        EXPECT_FALSE(area.IsAvailable());
        // Without a tray the add still succeeds and the record is kept; the modify after it
        // changes that kept record, so the icon made later shows the second tip.
        EXPECT_TRUE(area.Shell_NotifyIcon(NIM_ADD, Record(&window, "early")));
        EXPECT_TRUE(area.Shell_NotifyIcon(NIM_MODIFY, Record(&window, "changed while waiting")));
        EXPECT_EQ(area.SystemTrayIcon(), nullptr);

        hosts.Set(c.watcher, c.manager);
        EXPECT_TRUE(area.IsAvailable());
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(area.SystemTrayIcon() != nullptr, c.atOnce);
        if (!c.atOnce) {
            // Halfway through the grace: a timer may fire a little early, never this early.
            QTest::qWait(static_cast<int>(TQtNotifyArea::kWatcherGrace.count() / 2));
            EXPECT_EQ(area.SystemTrayIcon(), nullptr) << "made before the watcher's grace ran out";
        }
        // 5000 ms is only an upper limit; the wait ends as soon as the icon is there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.SystemTrayIcon() != nullptr; }, 5000));
        ASSERT_NE(area.SystemTrayIcon(), nullptr);
        EXPECT_TRUE(area.SystemTrayIcon()->isVisible());
        EXPECT_EQ(area.SystemTrayIcon()->toolTip(), "changed while waiting");
        EXPECT_EQ(area.SystemTrayIcon()->contextMenu(), &menu);

        // The tray goes and comes back: Qt docks the same icon again. A tray of the other
        // protocol alone cannot show an icon made for this one.
        QSystemTrayIcon* made = area.SystemTrayIcon();
        // The arguments are swapped on purpose: a case that began with a watcher alone now gets an
        // XEmbed manager alone, and the other way round.
        hosts.Set(c.manager, c.watcher);
        EXPECT_FALSE(area.IsAvailable());
        hosts.Set(false, false);
        EXPECT_FALSE(area.IsAvailable());
        hosts.Set(c.watcher, c.manager);
        EXPECT_TRUE(area.IsAvailable());
        EXPECT_EQ(area.SystemTrayIcon(), made);
        // One call when the tray came, one when the other protocol replaced it, one when it
        // returned. Going from the wrong tray to none leaves the area unavailable, so that step
        // adds no call.
        EXPECT_EQ(changes, 3);
    }
}

// An icon added while no tray is there, whose hosts the test then brings.
class QtNotifyAreaWaitingIcon : public ::testing::Test {
protected:
    std::unique_ptr<FakeTrayHosts> owned = Hosts(false, false);
    // Bound before area takes over the pointer; after that, owned is null and the tests reach the
    // hosts only through this reference.
    FakeTrayHosts& hosts = *owned;
    TQtNotifyArea area { std::move(owned) };
    TMessageWindow window { [](const TMessage&) { return 0; } };

    void SetUp() override { ASSERT_TRUE(area.Shell_NotifyIcon(NIM_ADD, Record(&window, "tip"))); }
};

TEST_F(QtNotifyAreaWaitingIcon, AWatcherThatComesDuringTheGraceIsTakenAtOnce)
{
    hosts.Set(false, true);
    EXPECT_EQ(area.SystemTrayIcon(), nullptr);
    // No event loop runs between the two calls, so the grace timer cannot have fired: the icon can
    // only come from the watcher's arrival.
    hosts.Set(true, true);
    EXPECT_NE(area.SystemTrayIcon(), nullptr);
}

TEST_F(QtNotifyAreaWaitingIcon, AnIconDeletedBeforeAnyTrayCameIsNeverMade)
{
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_DELETE, Record(&window, "tip")));
    hosts.Set(false, true);
    // 200 ms beyond the grace, so a timer left running by the deleted icon would have fired by
    // now.
    QTest::qWait(static_cast<int>(TQtNotifyArea::kWatcherGrace.count()) + 200);
    // A watcher makes a waiting icon at once, so this also shows that no record was left waiting.
    hosts.Set(true, true);
    EXPECT_EQ(area.SystemTrayIcon(), nullptr);
}

TEST(QtNotifyAreaMenu, TheMenuIsQtsContextMenuWhenGivenBeforeOrAfterTheIcon)
{
    TQtNotifyArea area(Hosts(true, false));
    TMessageWindow window { [](const TMessage&) { return 0; } };
    QMenu first;
    QMenu second;
    EXPECT_TRUE(area.SetContextMenu(&first));
    ASSERT_TRUE(area.Shell_NotifyIcon(NIM_ADD, Record(&window, "tip")));
    ASSERT_NE(area.SystemTrayIcon(), nullptr);
    EXPECT_EQ(area.SystemTrayIcon()->contextMenu(), &first);
    EXPECT_TRUE(area.SetContextMenu(&second));
    EXPECT_EQ(area.SystemTrayIcon()->contextMenu(), &second);
    // Null is accepted too and takes the menu off the existing icon.
    EXPECT_TRUE(area.SetContextMenu(nullptr));
    EXPECT_EQ(area.SystemTrayIcon()->contextMenu(), nullptr);
}

} // namespace
