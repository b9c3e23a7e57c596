/*
 * Checks the start-up logic against a desktop in memory, without processes or sockets.
 * TFakeDesktop holds the windows with their replies and records posts, sends and atoms; TStartup
 * looks for a running copy, joins the arguments and hands them over. The tests cover that path in
 * order: finding the copy, joining the text, waiting for a copy that does not answer yet, and the
 * hand-off with its exit codes and error texts. HandOffFixture does the steps before the hand-off,
 * so its tests see only the hand-off's own events.
 */
#include "FakeDesktop.h"
#include "Startup.h"

#include <gtest/gtest.h>

namespace {

using Event = TFakeDesktop::TEvent;

// Keeps the order of sending and any repeats, so a comparison with its result also shows a window
// probed twice or out of turn.
std::vector<TWindowHandle> probed(const TFakeDesktop& desktop)
{
    std::vector<TWindowHandle> windows;
    for (const Event& event : desktop.Events) {
        if (event.Kind == Event::Send && event.Message.Msg == WM_TRAYPROBE)
            windows.push_back(event.Window);
    }
    return windows;
}

TEST(FindRunningInstance, ProbesEveryWindowUpToTheMatchAndNoneAfter)
{
    TFakeDesktop desktop;
    // One window for each way to fall short: another class, a wrong reply, no reply. The shell's
    // window is still expected among the probed ones, as the class name does not spare a window
    // the probe. The last window would match too, but comes after the first match.
    const auto shell = desktop.AddWindow("Shell_TrayWnd", 0);
    const auto wrongReply = desktop.AddWindow("TfrmTray", 7);
    const auto silent = desktop.AddWindow("TfrmTray", std::nullopt);
    const auto match = desktop.AddWindow("TFRMTRAY", PROBE_REPLY);
    desktop.AddWindow("TfrmTray", PROBE_REPLY);

    TStartup startup(desktop, {});
    startup.FindRunningInstance();

    EXPECT_EQ(startup.FoundWindow(), match);
    EXPECT_EQ(probed(desktop), (std::vector { shell, wrongReply, silent, match }));
    for (const Event& event : desktop.Events)
        EXPECT_EQ(event.Message.WParam, 0u) << "probes carry no parameters";
}

TEST(FindRunningInstance, NoMatchLeavesTheFoundWindowNull)
{
    TFakeDesktop desktop;
    // Each window meets one of the two conditions: the right reply under another class name, then
    // the right class name with a wrong reply.
    desktop.AddWindow("Other", PROBE_REPLY);
    desktop.AddWindow("TfrmTray", 0);
    TStartup startup(desktop, {});
    startup.FindRunningInstance();
    EXPECT_EQ(startup.FoundWindow(), 0u);
    EXPECT_EQ(probed(desktop).size(), 2u);
}

TEST(FindRunningInstance, ClassNamesFoldOnlyAsciiLetters)
{
    // The name with a NUL is built with its length, 9, because a plain literal would end at the
    // NUL and turn into the matching "TfrmTray". The last name has 32 characters, so the cut to 29
    // applies to it.
    const struct {
        std::string className;
        bool matches;
    } cases[] = {
        { "TfrmTray", true }, { "tfrmtray", true }, { "TFRMTRAY", true }, { "TfrmTray ", false },
        { "TfrmTra", false },
        { "TfrmTr\xC1y", false }, // Latin-1 capital A acute: not an ASCII letter, never folded
        { "TfrmTr\xE1y", false }, { std::string("TfrmTray\0", 9), false },
        { "TfrmTrayTfrmTrayTfrmTrayTfrmTray", false }, // cut to 29 characters, still longer
    };
    for (const auto& c : cases) {
        TFakeDesktop desktop;
        const auto window = desktop.AddWindow(c.className, PROBE_REPLY);
        TStartup startup(desktop, {});
        startup.FindRunningInstance();
        // With one window on the desktop, the found window is either that one or 0, so a single
        // comparison serves both outcomes.
        EXPECT_EQ(startup.FoundWindow() == window, c.matches) << testing::PrintToString(c.className);
    }
    EXPECT_TRUE(SameClassName("a-Z_0", "A-z_0"));
    // '@' is 0x40 and '`' is 0x60, '[' is 0x5B and '{' is 0x7B: a comparison that only ignored the
    // 0x20 bit would take each pair as equal.
    EXPECT_FALSE(SameClassName("@", "`")); // differ by 0x20 but are not letters
    EXPECT_FALSE(SameClassName("[", "{"));
}

TEST(JoinCommandLine, JoinsWithSpacesAndTrimsControlCharacters)
{
    // Joining comes first and trimming second. "  one " and " two  " become "  one   two  ", with
    // the joining space between two of their own, and lose only the outer blanks. Two empty
    // arguments join to a single space, which is trimmed to nothing. A control character inside,
    // such as the 0x1f after x, stays because text follows it.
    const struct {
        std::vector<std::string> arguments;
        std::string joined;
    } cases[] = {
        { {}, "" }, { { "todo.txt" }, "todo.txt" }, { { "a", "b", "c" }, "a b c" },
        // A quoted argument holding spaces cannot be told from separate words afterwards.
        { { "my list.txt" }, "my list.txt" },
        // Blanks inside quotes stay, except at the very start and the very end.
        { { "  one ", " two  " }, "one   two" }, { { "\t\x01x\x1f", "y\r\n" }, "x\x1f y" },
        { { "", "" }, "" }, { { "", "a" }, "a" }, { { "\x7f" }, "\x7f" }, // DEL is above 32
        { { "\xA0word\xA0" }, "\xA0word\xA0" }, // so is a Latin-1 no-break space
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinCommandLine(c.arguments), c.joined) << testing::PrintToString(c.arguments);
}

struct HandOffFixture : testing::Test {
    TFakeDesktop desktop;
    TWindowHandle tray = 0;
    std::vector<std::string> errors;

    // Goes through the steps in the order a start takes them; the hand-off needs the window found
    // and the text joined before it. Errors are collected instead of shown.
    int startWith(
        std::vector<std::string> arguments, std::string waylandToken = {}, std::string startupId = {})
    {
        desktop.AddWindow("Other", 0);
        tray = desktop.AddWindow("TfrmTray", PROBE_REPLY);
        TStartup startup(desktop, std::move(arguments));
        startup.FindRunningInstance();
        startup.JoinCommandLine();
        startup.SetActivationTokens(std::move(waylandToken), std::move(startupId));
        EXPECT_EQ(startup.FoundWindow(), tray);
        // Drops the probes, so that index 0 is the first event of the hand-off.
        desktop.Events.clear();
        return startup.RunHandOff([this](const std::string& message) { errors.push_back(message); });
    }
};

TEST_F(HandOffFixture, WithoutArgumentsOnlyShows)
{
    EXPECT_EQ(startWith({}), 0);
    ASSERT_EQ(desktop.Events.size(), 1u);
    EXPECT_EQ(desktop.Events[0].Kind, Event::Post);
    EXPECT_EQ(desktop.Events[0].Window, tray);
    EXPECT_EQ(desktop.Events[0].Message.Msg, WM_TRAYSHOW);
    EXPECT_TRUE(desktop.Atoms.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(HandOffFixture, ActivationTokensGoAheadOfTheShowEachInAnAtomGoneAfterItsSend)
{
    // 255 characters is the longest name an atom takes, so this token just fits.
    const std::string longest(255, 't');
    EXPECT_EQ(startWith({ "list.txt" }, "wayland-token", longest), 0);
    ASSERT_EQ(desktop.Events.size(), 4u);
    // The tokens must be with the running copy before it is told to show its window, so they are
    // sent and not posted, ahead of the post. The LParam tells the receiver which kind the atom
    // holds.
    const struct {
        bool posted;
        uint32_t message;
        std::string atom;
        int64_t lParam;
    } expected[] = {
        { false, WM_TRAYTOKEN, "wayland-token", static_cast<int64_t>(TActivationTokenKind::Wayland) },
        { false, WM_TRAYTOKEN, longest, static_cast<int64_t>(TActivationTokenKind::StartupId) },
        { true, WM_TRAYSHOW, "", 0 },
        { false, WM_TRAYCMDLINE, "list.txt", 0 },
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(desktop.Events[i].Kind == Event::Post, expected[i].posted) << i;
        EXPECT_EQ(desktop.Events[i].Window, tray) << i;
        EXPECT_EQ(desktop.Events[i].Message.Msg, expected[i].message) << i;
        // The event has its own note of the name, as the atom itself is gone by the time the test
        // looks.
        EXPECT_EQ(desktop.Events[i].AtomName, expected[i].atom) << i;
        EXPECT_EQ(desktop.Events[i].Message.LParam, expected[i].lParam) << i;
    }
    EXPECT_TRUE(desktop.Atoms.empty());
}

TEST_F(HandOffFixture, ATokenThatCannotBeSentLeavesTheShowAlone)
{
    // One character over the limit. A lost token costs only the focus, so the exit code stays 0
    // and no error is shown, unlike a command line that cannot be sent.
    EXPECT_EQ(startWith({}, std::string(256, 't')), 0) << "too long for an atom";
    ASSERT_EQ(desktop.Events.size(), 1u);
    EXPECT_EQ(desktop.Events[0].Message.Msg, WM_TRAYSHOW);
    EXPECT_TRUE(errors.empty());
}

TEST(WaitForRunningInstance, LooksAgainUntilTheCopyAnswersItsHolderIsGoneOrTheTimeIsUp)
{
    using namespace std::chrono_literals;
    // The copy holding the lock answers from the third look on.
    TFakeDesktop desktop;
    int looks = 0;
    // The message is tested before the counter is raised, so only probes count as looks. The
    // returned window is kept in a variable to stay registered through the wait.
    const auto tray = desktop.RegisterWindow("TfrmTray", [&](const TMessage& message) -> int64_t {
        return message.Msg == WM_TRAYPROBE && ++looks >= 3 ? PROBE_REPLY : 0;
    });
    TStartup startup(desktop, {});
    // This is the first look and finds nothing; the wait adds the second and the third, which is
    // answered.
    startup.FindRunningInstance();
    startup.WaitForRunningInstance([] { return false; }, 10s);
    EXPECT_EQ(startup.FoundWindow(), tray->Handle());
    EXPECT_EQ(looks, 3);

    // The holder goes: the start stops looking and builds.
    TFakeDesktop empty;
    TStartup builder(empty, {});
    int asked = 0;
    // The holder is reported gone on the second question, and the wait must end there without
    // asking again, long before its 10 seconds.
    builder.WaitForRunningInstance([&] { return ++asked == 2; }, 10s);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(builder.FoundWindow(), 0u);

    // Neither: the wait ends at its time.
    const auto start = std::chrono::steady_clock::now();
    // The upper bound below is wide, to allow for a busy machine; it only shows that the wait ends
    // at all.
    builder.WaitForRunningInstance([] { return false; }, 300ms);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(builder.FoundWindow(), 0u);
}

TEST_F(HandOffFixture, ArgumentsFollowTheShowInAnAtomThatIsGoneAfterTheSend)
{
    // Joined to " my list.txt x " and then trimmed at both ends.
    EXPECT_EQ(startWith({ " my list.txt", "x " }), 0);
    ASSERT_EQ(desktop.Events.size(), 2u);
    EXPECT_EQ(desktop.Events[0].Message.Msg, WM_TRAYSHOW);
    const Event& send = desktop.Events[1];
    EXPECT_EQ(send.Kind, Event::Send);
    EXPECT_EQ(send.Window, tray);
    EXPECT_EQ(send.Message.Msg, WM_TRAYCMDLINE);
    EXPECT_NE(send.Message.WParam, 0u);
    EXPECT_EQ(send.Message.LParam, 0);
    EXPECT_EQ(send.AtomName, "my list.txt x");
    EXPECT_TRUE(desktop.Atoms.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(HandOffFixture, ArgumentsThatJoinToNothingStillGoThroughTheAtomTable)
{
    // The test is on the number of arguments; an empty name is refused by the table.
    EXPECT_EQ(startWith({ " " }), 1);
    ASSERT_EQ(desktop.Events.size(), 1u);
    EXPECT_EQ(desktop.Events[0].Message.Msg, WM_TRAYSHOW);
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 tests only the beginning; the system's own text for the code follows
    // and is left open.
    EXPECT_EQ(errors[0].rfind("System Error.  Code: " + std::to_string(EINVAL) + ".\n", 0), 0u) << errors[0];
}

TEST_F(HandOffFixture, ACommandLineTooLongForAnAtomEndsWithExitCodeOneAfterTheShow)
{
    // The joining space counts too: 200 + 1 + 54 = 255 fits, while 200 + 1 + 55 = 256 below does
    // not.
    EXPECT_EQ(startWith({ std::string(200, 'a'), std::string(54, 'b') }), 0) << "255 characters fit";
    // A new desktop, because startWith adds a tray window each time and expects to find the one it
    // has just added; the first call's window would be met before it.
    desktop = TFakeDesktop();
    errors.clear();
    EXPECT_EQ(startWith({ std::string(200, 'a'), std::string(55, 'b') }), 1);
    ASSERT_EQ(desktop.Events.size(), 1u);
    EXPECT_EQ(desktop.Events[0].Message.Msg, WM_TRAYSHOW);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
        "System Error.  Code: " + std::to_string(ENAMETOOLONG) + ".\n" + std::strerror(ENAMETOOLONG));
}

TEST_F(HandOffFixture, AnAtomFailureWithoutACodeSaysSo)
{
    // The atom call fails here with the error code 0, so there is no system text to show and the
    // general message takes its place.
    desktop.AddAtomFailure = 0;
    EXPECT_EQ(startWith({ "x" }), 1);
    EXPECT_EQ(errors, std::vector<std::string> { "A call to an OS function failed" });
}

} // namespace
