/*
 * Tests TTrayIcon through FakeNotifyArea, which records the add, modify and delete requests the
 * component sends and plays mouse messages back to its window. A test sets tip, icon and active
 * state, then compares the recorded requests or the handlers called. The tip is usually set before
 * activating, because activating without one posts an extra tip update that would disturb the
 * request counts. Animation is stepped by hand through the component's own timer, so no test waits
 * for the interval. Icons are told apart by their cache keys, not by their pixels.
 */
#include "FakeNotifyArea.h"
#include "Guard.h"
#include "ImageList.h"
#include "TrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each call builds a new QIcon with a cache key of its own, even for a colour used before, so
// equal keys mean the same icon.
QIcon Solid(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

class TrayIconTest : public ::testing::Test {
protected:
    // A test may install an error box that captures its own locals; it must be gone before the
    // next test runs.
    void TearDown() override { SetErrorBox(nullptr); }

    // One tick of the animation clock, as its timer gives it.
    static void Tick(TTrayIcon& tray)
    {
        // The timer is a child of the component, which is how the tests reach it. A failed ASSERT
        // here leaves only this helper; the calling test goes on.
        auto* timer = tray.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        ASSERT_TRUE(timer->isActive());
        // Invoking the signal by name runs the connected slot at once, without waiting for the
        // interval.
        QMetaObject::invokeMethod(timer, "timeout");
    }

    // The icon the notification area was last given.
    qint64 LastIconKey() const { return area.Requests.back().Data.hIcon.cacheKey(); }

    // Belongs to the base fixture, so it outlives a tray that is a test's local or a derived
    // fixture's member. That matters because a tray still shown sends its delete request from its
    // destructor.
    FakeNotifyArea area;
};

TEST_F(TrayIconTest, RecordCarriesTheFixedValuesAndATipCutTo62)
{
    const std::string exact(62, 'a');
    const std::string over = exact + "bcd";
    struct Case {
        std::string given;
        std::string kept;
    };
    // Lengths 0, 5, 62, 63 and 65: the first three are kept whole, the last two lose 1 and 3
    // characters.
    for (const Case& c : { Case { "", "" }, Case { "short", "short" }, Case { exact, exact },
             Case { exact + "b", exact }, Case { over, exact } }) {
        SCOPED_TRACE(c.given.size());
        FakeNotifyArea local;
        TTrayIcon tray(local);
        tray.SetActive(true);
        // The tray is already active, so the setter itself sends a modify, even for the empty tip
        // that changes nothing.
        tray.SetToolTip(c.given);
        EXPECT_EQ(tray.ToolTip(), c.kept);
        const NOTIFYICONDATA& data = local.Requests.back().Data;
        EXPECT_EQ(local.Requests.back().Message, NIM_MODIFY);
        EXPECT_EQ(data.cbSize, 88u);
        EXPECT_EQ(data.uID, 0u);
        EXPECT_EQ(data.uFlags, 7u);
        EXPECT_EQ(data.uCallbackMessage, 1025u);
        EXPECT_NE(data.hWnd, nullptr);
        EXPECT_EQ(local.Requests.back().Tip(), c.kept);
        // The byte right after the kept text ends it: index 62 for the cut tips, 0 for the empty
        // one.
        EXPECT_EQ(data.szTip[c.kept.size()], '\0');
    }
}

TEST_F(TrayIconTest, ActivatingWithoutTipAppliesTheTipAgainOnceMessagesAreHandled)
{
    TTrayIcon tray(area);
    tray.SetActive(true);
    ASSERT_EQ(area.Requests.size(), 1u);
    EXPECT_EQ(area.Requests[0].Message, NIM_ADD);
    tray.SetToolTip("set meanwhile");
    QCoreApplication::sendPostedEvents();
    // The tip set in between, once by its setter and once more by the posted re-tip.
    ASSERT_EQ(area.Requests.size(), 3u);
    EXPECT_EQ(area.Requests[2].Message, NIM_MODIFY);
    // The posted update takes the tip as it stands when the message is handled, not the empty one
    // from the moment of activation.
    EXPECT_EQ(area.Requests[2].Tip(), "set meanwhile");
}

TEST_F(TrayIconTest, ActivatingWithATipPostsNothing)
{
    TTrayIcon tray(area);
    tray.SetToolTip("tip");
    tray.SetActive(true);
    QCoreApplication::sendPostedEvents();
    // The add already carried the tip, so flushing the queue brings no second request.
    ASSERT_EQ(area.Requests.size(), 1u);
    EXPECT_EQ(area.Requests[0].Message, NIM_ADD);
    EXPECT_EQ(area.Requests[0].Tip(), "tip");
}

TEST_F(TrayIconTest, WhileInactiveIconAndTipAreOnlyStoredAndTheNextAddShowsThem)
{
    TTrayIcon tray(area);
    const QIcon icon = Solid(Qt::red);
    tray.SetIcon(icon);
    tray.SetToolTip("stored");
    // Switching off a tray that was never on must not send a delete.
    tray.SetActive(false);
    EXPECT_TRUE(area.Requests.empty());

    tray.SetActive(true);
    // Repeating the current state sends nothing, so one add is expected, not two.
    tray.SetActive(true);
    ASSERT_EQ(area.Requests.size(), 1u);
    EXPECT_EQ(area.Requests[0].Message, NIM_ADD);
    EXPECT_EQ(area.Requests[0].Data.hIcon.cacheKey(), icon.cacheKey());
    EXPECT_EQ(area.Requests[0].Tip(), "stored");

    tray.SetActive(false);
    ASSERT_EQ(area.Requests.size(), 2u);
    EXPECT_EQ(area.Requests[1].Message, NIM_DELETE);
}

TEST_F(TrayIconTest, ARefusedAddIsNotReported)
{
    area.Answer = false;
    TTrayIcon tray(area);
    tray.SetToolTip("tip");
    tray.SetActive(true);
    // The component stays active although the area said no, and the single request shows that it
    // does not try again by itself.
    EXPECT_TRUE(tray.Active());
    ASSERT_EQ(area.Requests.size(), 1u);
}

TEST_F(TrayIconTest, TheVeryIconObjectItHoldsChangesNothingButACopyIsApplied)
{
    TTrayIcon tray(area);
    tray.SetToolTip("tip");
    tray.SetActive(true);
    tray.SetIcon(Solid(Qt::blue));
    const size_t before = area.Requests.size();

    // Hands the component a reference to its own stored icon, which it recognises as the same
    // object and ignores.
    tray.SetIcon(tray.Icon());
    EXPECT_EQ(area.Requests.size(), before);

    // The copy shares the cache key but is another object. It counts as a new icon and costs one
    // more request, so the check goes by identity, not by content.
    const QIcon copy = tray.Icon();
    tray.SetIcon(copy);
    EXPECT_EQ(area.Requests.size(), before + 1);
}

TEST_F(TrayIconTest, AnimationShowsTheFramesInTurnStartingWithTheSecond)
{
    struct Case {
        int images;
        std::vector<int> frames;
    };
    const Qt::GlobalColor colors[] = { Qt::red, Qt::green, Qt::blue };
    // A step moves the index on before it shows a frame. From 0, three images give 1, 2, 0 and
    // round again; a single image wraps back to 0 each time.
    for (const Case& c : { Case { 3, { 1, 2, 0, 1, 2, 0 } }, Case { 1, { 0, 0, 0 } } }) {
        SCOPED_TRACE(c.images);
        FakeNotifyArea local;
        // Declared before the tray, so the list is still there when the tray is destroyed.
        TImageList images;
        for (int i = 0; i < c.images; ++i)
            images.Add(Solid(colors[i]));
        TTrayIcon tray(local);
        tray.SetToolTip("tip");
        tray.SetActive(true);
        tray.SetImages(&images);
        tray.SetAnimate(true);
        ASSERT_TRUE(tray.Animate());
        for (int expected : c.frames) {
            Tick(tray);
            QIcon frame;
            images.GetIcon(expected, frame);
            EXPECT_EQ(local.Requests.back().Message, NIM_MODIFY);
            EXPECT_EQ(local.Requests.back().Data.hIcon.cacheKey(), frame.cacheKey());
        }
    }
}

TEST_F(TrayIconTest, AnimateIsRefusedWithoutImagesOrWhileInactive)
{
    TImageList empty;
    TImageList one;
    one.Add(Solid(Qt::red));
    struct Case {
        const char* name;
        TImageList* images;
        bool active;
    };
    for (const Case& c : { Case { "no list", nullptr, true }, Case { "empty list", &empty, true },
             Case { "inactive", &one, false } }) {
        SCOPED_TRACE(c.name);
        FakeNotifyArea local;
        TTrayIcon tray(local);
        tray.SetToolTip("tip");
        tray.SetImages(c.images);
        tray.SetActive(c.active);
        // Counted after SetActive, so that the add of the active cases is not taken for a request
        // of the refused animation.
        const size_t before = local.Requests.size();
        tray.SetAnimate(true);
        EXPECT_FALSE(tray.Animate());
        // The timer exists even though no animation was ever started; a refused start just leaves
        // it stopped.
        EXPECT_FALSE(tray.findChild<QTimer*>()->isActive());
        EXPECT_EQ(local.Requests.size(), before);
    }
}

TEST_F(TrayIconTest, StoppingPutsBackTheIconOfTheLastStart)
{
    TImageList images;
    images.Add(Solid(Qt::red));
    images.Add(Solid(Qt::green));
    images.Add(Solid(Qt::blue));
    const QIcon own = Solid(Qt::yellow);
    TTrayIcon tray(area);
    tray.SetToolTip("tip");
    tray.SetIcon(own);
    tray.SetActive(true);
    tray.SetImages(&images);

    tray.SetAnimate(true);
    Tick(tray);
    Tick(tray);
    // Two ticks have brought frame 2 to the tray; stopping replaces it with the yellow icon saved
    // at the start.
    tray.SetAnimate(false);
    EXPECT_FALSE(tray.findChild<QTimer*>()->isActive());
    EXPECT_EQ(LastIconKey(), own.cacheKey());
    EXPECT_EQ(tray.Icon().cacheKey(), own.cacheKey());

    // A start during a running animation saves the frame then shown and counts from 0 again.
    tray.SetAnimate(true);
    Tick(tray); // frame 1
    const qint64 frameOne = tray.Icon().cacheKey();
    tray.SetAnimate(true);
    // Had the second start kept the position, this tick would show frame 2; frame 1 proves the
    // count went back to 0.
    Tick(tray);
    QIcon expected;
    images.GetIcon(1, expected);
    EXPECT_EQ(LastIconKey(), expected.cacheKey());
    tray.SetAnimate(false);
    // The second start saved the green frame 1 over the yellow icon, so green is what the stop
    // puts back.
    EXPECT_EQ(tray.Icon().cacheKey(), frameOne);
}

TEST_F(TrayIconTest, StoppingWhenNothingRanEmptiesTheIcon)
{
    TTrayIcon tray(area);
    tray.SetToolTip("tip");
    tray.SetIcon(Solid(Qt::red));
    tray.SetActive(true);
    // No start has saved an icon, so the saved one is still null. The stop puts that over the red
    // icon and sends it on to the area.
    tray.SetAnimate(false);
    EXPECT_TRUE(tray.Icon().isNull());
    EXPECT_EQ(area.Requests.back().Message, NIM_MODIFY);
    EXPECT_TRUE(area.Requests.back().Data.hIcon.isNull());
}

TEST_F(TrayIconTest, RemovingTheImageListStopsTheAnimationAndForgetsTheList)
{
    auto images = std::make_unique<TImageList>();
    images->Add(Solid(Qt::red));
    images->Add(Solid(Qt::green));
    TImageList other;
    const QIcon own = Solid(Qt::yellow);
    TTrayIcon tray(area);
    tray.SetToolTip("tip");
    tray.SetIcon(own);
    tray.SetActive(true);
    tray.SetImages(images.get());
    tray.SetAnimate(true);
    Tick(tray);

    // Neither the removal of some other component nor an insertion of the list itself may stop the
    // animation.
    tray.Notification(&other, opRemove);
    tray.Notification(images.get(), opInsert);
    EXPECT_TRUE(tray.Animate());

    // Destroying the list is enough: the tray learns of it without a call from the test, stops its
    // timer and puts its own icon back.
    images.reset();
    EXPECT_FALSE(tray.Animate());
    EXPECT_EQ(tray.Images(), nullptr);
    EXPECT_FALSE(tray.findChild<QTimer*>()->isActive());
    EXPECT_EQ(LastIconKey(), own.cacheKey());
}

TEST_F(TrayIconTest, FramesGoOnInsideWhileInactiveAndTheNextAddShowsTheCurrentOne)
{
    TImageList images;
    images.Add(Solid(Qt::red));
    images.Add(Solid(Qt::green));
    images.Add(Solid(Qt::blue));
    TTrayIcon tray(area);
    tray.SetToolTip("tip");
    tray.SetActive(true);
    tray.SetImages(&images);
    tray.SetAnimate(true);
    // Only the shown icon goes. The timer keeps running, which Tick itself asserts.
    tray.SetActive(false);
    EXPECT_EQ(area.Requests.back().Message, NIM_DELETE);
    const size_t before = area.Requests.size();
    Tick(tray);
    Tick(tray);
    EXPECT_EQ(area.Requests.size(), before);

    tray.SetActive(true);
    QIcon expected;
    // The two ticks while hidden moved the frame from 0 to 1 to 2, so the new add must carry frame
    // 2.
    images.GetIcon(2, expected);
    EXPECT_EQ(area.Requests.back().Message, NIM_ADD);
    EXPECT_EQ(LastIconKey(), expected.cacheKey());
}

TEST_F(TrayIconTest, AnAnimationWhoseListWasEmptiedUnderItStandsStill)
{
    TImageList images;
    images.Add(Solid(Qt::red));
    images.Add(Solid(Qt::green));
    TImageList empty;
    TTrayIcon tray(area);
    tray.SetToolTip("tip");
    tray.SetActive(true);
    tray.SetImages(&images);
    tray.SetAnimate(true);
    Tick(tray);
    // Swapping the list does not stop the timer. The ticks that follow find no frame to show and
    // must send nothing, first with an empty list and then with none.
    tray.SetImages(&empty);
    const size_t before = area.Requests.size();
    Tick(tray);
    tray.SetImages(nullptr);
    Tick(tray);
    EXPECT_EQ(area.Requests.size(), before);
}

TEST_F(TrayIconTest, AnimateIntervalTakesOnlyPositiveValues)
{
    TTrayIcon tray(area);
    auto* timer = tray.findChild<QTimer*>();
    EXPECT_EQ(tray.AnimateInterval(), 100);
    EXPECT_EQ(timer->interval(), 100);
    // The order matters, as a refused value leaves the one before it: 0 and -5 both keep the 40
    // set first, and 1 is the smallest value taken.
    for (const auto& [given, kept] :
        std::vector<std::pair<int, int>> { { 40, 40 }, { 0, 40 }, { -5, 40 }, { 1, 1 } }) {
        tray.SetAnimateInterval(given);
        EXPECT_EQ(tray.AnimateInterval(), kept) << given;
        EXPECT_EQ(timer->interval(), kept) << given;
    }
}

TEST_F(TrayIconTest, InDesignModeTheIconFollowsShowDesigning)
{
    TTrayIcon tray(area);
    tray.SetDesigning(true);
    tray.SetToolTip("tip");
    tray.SetActive(true);
    // In design mode the active flag is stored and reads back true, but it does not bring up the
    // icon.
    EXPECT_TRUE(tray.Active());
    EXPECT_TRUE(area.Requests.empty());
    tray.SetShowDesigning(true);
    // The repeated call changes nothing, so one add is expected.
    tray.SetShowDesigning(true);
    ASSERT_EQ(area.Requests.size(), 1u);
    EXPECT_EQ(area.Requests[0].Message, NIM_ADD);
    // The icon goes although Active is still true, since ShowDesigning alone decides in this mode.
    tray.SetShowDesigning(false);
    ASSERT_EQ(area.Requests.size(), 2u);
    EXPECT_EQ(area.Requests[1].Message, NIM_DELETE);
}

TEST_F(TrayIconTest, InRunModeShowDesigningIsNotEvenStored)
{
    TTrayIcon tray(area);
    tray.SetShowDesigning(true);
    EXPECT_FALSE(tray.ShowDesigning());
    EXPECT_TRUE(area.Requests.empty());
}

TEST_F(TrayIconTest, DestroyingRemovesTheIconOnlyWhenItIsShown)
{
    struct Case {
        const char* name;
        bool designing;
        bool active;
        bool showDesigning;
        bool removed;
    };
    for (const Case& c : { Case { "run, active", false, true, false, true },
             Case { "run, inactive", false, false, false, false },
             Case { "design, shown", true, false, true, true },
             Case { "design, active only", true, true, false, false } }) {
        SCOPED_TRACE(c.name);
        FakeNotifyArea local;
        {
            // The inner scope destroys the tray while the area is still there to record what the
            // destructor sends.
            TTrayIcon tray(local);
            tray.SetDesigning(c.designing);
            tray.SetToolTip("tip");
            tray.SetActive(c.active);
            tray.SetShowDesigning(c.showDesigning);
            // Drops the requests made by the set-up, so that whatever is recorded afterwards comes
            // from the destructor.
            local.Requests.clear();
        }
        EXPECT_EQ(local.Requests.size(), c.removed ? 1u : 0u);
        if (c.removed) {
            EXPECT_EQ(local.Requests[0].Message, NIM_DELETE);
        }
    }
}

TEST_F(TrayIconTest, LeftButtonMessagesRaiseClickAndDoubleClick)
{
    TTrayIcon tray(area);
    std::vector<std::string> events;
    tray.SetOnClick([&](QObject* sender) { events.push_back(sender == &tray ? "click" : "click from?"); });
    tray.SetOnDblClick(
        [&](QObject* sender) { events.push_back(sender == &tray ? "double" : "double from?"); });
    tray.SetToolTip("tip");
    // Needed before any Mouse call: the fake takes the window and callback number from the last
    // recorded request, so there must be one.
    tray.SetActive(true);

    // A double click as the area reports it, then a message the component does not know.
    area.Mouse(WM_LBUTTONUP);
    area.Mouse(WM_LBUTTONDBLCLK);
    area.Mouse(512);
    EXPECT_EQ(events, (std::vector<std::string> { "click", "double" }));
}

TEST_F(TrayIconTest, AFailingHandlerIsShownAndTheIconCarriesOn)
{
    std::vector<std::string> shown;
    SetErrorBox([&](const std::string& message) { shown.push_back(message); });
    TTrayIcon tray(area);
    int clicks = 0;
    // The exception must not escape into Qt's event delivery: the component catches it and passes
    // its text to the error box. The second click shows that handling goes on afterwards.
    tray.SetOnClick([&](QObject*) {
        ++clicks;
        throw std::runtime_error("handler failed");
    });
    tray.SetToolTip("tip");
    tray.SetActive(true);
    area.Mouse(WM_LBUTTONUP);
    area.Mouse(WM_LBUTTONUP);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(shown, (std::vector<std::string> { "handler failed", "handler failed" }));
}

// Starts each test with an active tray and a known cursor position, and keeps one event list in
// which menu and handler calls can be compared by order.
class RightClickTest : public TrayIconTest {
protected:
    void SetUp() override
    {
        QCursor::setPos(120, 140);
        // Read back instead of assumed, as the platform may not put the cursor exactly where it
        // was asked to.
        cursor = QCursor::pos();
        tray.SetToolTip("tip");
        tray.SetActive(true);
    }

    // Closes the menu from inside its own loop once it is up, noting where it was.
    void CloseMenuWhenOpen(QMenu& menu)
    {
        // aboutToShow comes before the menu is visible, so a zero timer puts the checks off until
        // the menu's loop runs. The close is essential: without it the click that opened the menu
        // would not return.
        QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
            QTimer::singleShot(0, &menu, [&] {
                menuOpen = QApplication::activePopupWidget() == &menu;
                menuAt = menu.pos();
                events.push_back("menu");
                menu.close();
            });
        });
    }

    void RecordRightClicks()
    {
        tray.SetOnRightClick(
            [&](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                events.push_back("right");
                EXPECT_EQ(sender, &tray);
                EXPECT_EQ(button, Qt::RightButton);
                EXPECT_EQ(shift, Qt::NoModifier);
                EXPECT_EQ(QPoint(x, y), cursor);
            });
    }

    TTrayIcon tray { area };
    QPoint cursor;
    std::vector<std::string> events;
    bool menuOpen = false;
    QPoint menuAt;
};

TEST_F(RightClickTest, ShowsTheMenuAtTheCursorThenCallsTheHandler)
{
    QMenu menu;
    menu.addAction("entry");
    tray.SetPopupMenu(&menu);
    RecordRightClicks();
    CloseMenuWhenOpen(menu);
    // Returns only after the menu has closed and the handler has run, so the results can be
    // checked right away.
    area.Mouse(WM_RBUTTONUP);
    EXPECT_TRUE(menuOpen);
    EXPECT_EQ(menuAt, cursor);
    EXPECT_EQ(events, (std::vector<std::string> { "menu", "right" }));
}

TEST_F(RightClickTest, WithoutMenuTheHandlerIsStillCalled)
{
    RecordRightClicks();
    area.Mouse(WM_RBUTTONUP);
    EXPECT_EQ(events, (std::vector<std::string> { "right" }));
}

TEST_F(RightClickTest, WithAMenuAndNoHandlerOnlyTheMenuShows)
{
    QMenu menu;
    menu.addAction("entry");
    tray.SetPopupMenu(&menu);
    CloseMenuWhenOpen(menu);
    area.Mouse(WM_RBUTTONUP);
    EXPECT_TRUE(menuOpen);
    EXPECT_EQ(events, (std::vector<std::string> { "menu" }));
}

TEST_F(RightClickTest, WithNeitherNothingHappensAndADestroyedMenuIsForgotten)
{
    auto menu = std::make_unique<QMenu>();
    tray.SetPopupMenu(menu.get());
    // The tray does not own the menu. Once it is destroyed PopupMenu gives null, and a click must
    // not touch the old pointer.
    menu.reset();
    EXPECT_EQ(tray.PopupMenu(), nullptr);
    const size_t before = area.Requests.size();
    area.Mouse(WM_RBUTTONUP);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(area.Requests.size(), before);
}

TEST_F(RightClickTest, AMenuTheAreaOpensIsLeftToItAndTheHandlerComesOnceItIsClosed)
{
    // Set before SetPopupMenu, which offers the menu to the area and gets this answer back.
    area.OpensMenu = true;
    QMenu menu;
    menu.addAction("entry");
    tray.SetPopupMenu(&menu);
    EXPECT_EQ(area.Menu, &menu);
    RecordRightClicks();

    // A tray that draws the menu itself: ours never shows.
    area.Mouse(WM_RBUTTONUP);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string> { "right" }));

    // The area popped the menu up at the press, before the click came.
    events.clear();
    menu.popup(cursor);
    ASSERT_TRUE(menu.isVisible());
    // This can fire only if the click handling keeps an event loop running while it waits for the
    // menu. Finding "closed" ahead of "right" shows that the handler was held back until then.
    QTimer::singleShot(50, &menu, [&] {
        events.push_back("closed");
        menu.close();
    });
    area.Mouse(WM_RBUTTONUP);
    EXPECT_EQ(events, (std::vector<std::string> { "closed", "right" }));
}

} // namespace
