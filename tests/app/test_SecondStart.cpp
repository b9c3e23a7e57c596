/*
 * Runs the built program as child processes and checks how a second start behaves towards a copy
 * that is already running. Each test gets its own folders and environment from the SecondStart
 * fixture, whose desktop folder is where the copies meet. The other side is either PlayedCopy,
 * which records the messages a start sends, or real copies, which are counted by probing their
 * tray windows. Waits poll up to a generous limit, so a slow machine delays a test rather than
 * failing it.
 */
#include "ChildProcess.h"
#include "LinuxDesktop.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

// The real program, started as a user would, on a desktop of its own: HOME, the settings, the
// runtime folder and the working folder are fresh temporary folders, and it runs offscreen.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the test's own event loop while waiting, so that windows registered in this process can be
// served; a plain sleep would not do that. The condition is tested once more at the end, so one
// that comes true just at the limit still counts.
template <class F> bool serveUntil(F&& condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition() && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

// temp is declared first because the paths after it are built from it.
struct SecondStart : testing::Test {
    TTempFolder temp { "listamo-start" };
    std::string runtime = temp / "run";
    std::string work = temp / "work";
    std::map<std::string, std::string> environment;

    void SetUp() override
    {
        // The runtime folder is also closed to other users, as the XDG rules ask of
        // XDG_RUNTIME_DIR.
        for (const auto& folder : { runtime, work, temp / "home", temp / "config" })
            std::filesystem::create_directory(folder);
        ::chmod(runtime.c_str(), 0700);
        // No display variable is set here, which agrees with the empty display name that folder()
        // passes.
        environment = {
            { "PATH", "/usr/bin:/bin" },
            { "HOME", temp / "home" },
            { "XDG_CONFIG_HOME", temp / "config" },
            { "XDG_RUNTIME_DIR", runtime },
            { "QT_QPA_PLATFORM", "offscreen" },
        };
    }

    void TearDown() override
    {
        // Printed before the fixture's temporary folder goes, and only for a failed test, as the
        // log is the only trace of what the children said.
        if (HasFailure()) {
            std::ifstream log(temp / "log.txt");
            std::stringstream text;
            text << log.rdbuf();
            std::cerr << "--- program output ---\n" << text.str() << "---\n";
        }
    }

    // The desktop as the started programs see it (no display set: the folder for "none").
    std::string folder() const { return TLinuxDesktop::FolderFor(runtime, ::geteuid(), ""); }

    // Programs started in one test share the environment, the working folder and the log; this is
    // what makes them copies of one another.
    std::unique_ptr<TChildProcess> start(const std::vector<std::string>& arguments = {})
    {
        return std::make_unique<TChildProcess>(
            LISTAMO_BINARY, arguments, environment, work, temp / "log.txt");
    }

    // The tray windows that answer the probe as a running copy does.
    std::vector<TWindowHandle> runningCopies()
    {
        // A new desktop object for each count. Both the class name and the reply must fit, so a
        // window left behind by a dead process does not count as a copy.
        TLinuxDesktop desktop(folder());
        std::vector<TWindowHandle> copies;
        for (const auto window : desktop.EnumWindows()) {
            if (desktop.GetClassName(window, 29) == kTrayClassName
                && desktop.SendMessage(window, { WM_TRAYPROBE, 0, 0 }) == PROBE_REPLY)
                copies.push_back(window);
        }
        return copies;
    }

    bool waitUntilRunning(TChildProcess& program)
    {
        const auto deadline = Clock::now() + 20s;
        // Gives up early when the program ends, instead of using up the 20 seconds. Exactly one
        // copy must answer: two would not do.
        while (Clock::now() < deadline && !program.Ended()) {
            if (runningCopies().size() == 1)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
};

struct Received {
    uint32_t message;
    std::string commandLine;
};

// The test plays the running copy: a tray window registered on the desktop, reading the
// command line from the atom as the tray window does.
struct PlayedCopy {
    // Declared before the window, so destroyed after it: the window goes while the desktop it was
    // registered on still exists.
    TLinuxDesktop desktop;
    std::vector<Received> received;
    std::unique_ptr<IDesktopWindow> window;

    explicit PlayedCopy(const std::string& folder)
        : desktop(folder)
    {
        window = desktop.RegisterWindow(kTrayClassName, [this](const TMessage& message) -> int64_t {
            // Probes are answered but not recorded, so received holds only what a start sends once
            // it has found the copy.
            if (message.Msg == WM_TRAYPROBE)
                return PROBE_REPLY;
            Received r { message.Msg, {} };
            if (message.Msg == WM_TRAYCMDLINE) {
                char buffer[260];
                // The atom is in the low 16 bits of WParam. It is read inside the handler because
                // the sender removes it as soon as the send returns.
                const size_t copied = desktop.GlobalGetAtomName(
                    static_cast<TAtom>(message.WParam & 0xFFFF), buffer, sizeof buffer);
                // A missing atom gets a text of its own, so that a failed comparison tells it from
                // an empty command line.
                r.commandLine = copied ? std::string(buffer, copied) : "<no atom>";
            }
            received.push_back(r);
            return 0;
        });
    }
};

TEST_F(SecondStart, WithArgumentsItShowsTheRunningCopyPassesTheTextAndEnds)
{
    std::filesystem::create_directories(folder());
    PlayedCopy running(folder());
    auto second = start({ "  my list.txt", "--flag " });
    // Waits for both the end of the program and the messages, as either may be seen first. An
    // assertion, since the lines below index two entries.
    ASSERT_TRUE(serveUntil([&] { return second->Ended() && running.received.size() >= 2; }, 20s));
    EXPECT_EQ(second->Wait(0ms), 0);
    ASSERT_EQ(running.received.size(), 2u);
    // The show is posted and the command line sent; their order on arrival is not fixed.
    const bool showFirst = running.received[0].message == WM_TRAYSHOW;
    const Received& show = running.received[showFirst ? 0 : 1];
    const Received& command = running.received[showFirst ? 1 : 0];
    EXPECT_EQ(show.message, WM_TRAYSHOW);
    EXPECT_EQ(command.message, WM_TRAYCMDLINE);
    // The arguments are joined to "  my list.txt --flag " and only the outer blanks are cut.
    EXPECT_EQ(command.commandLine, "my list.txt --flag");
    // The atom was gone once the send returned.
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().rfind("atom", 0), std::string::npos) << entry.path();
}

TEST_F(SecondStart, WithoutArgumentsItOnlyShowsTheRunningCopy)
{
    std::filesystem::create_directories(folder());
    PlayedCopy running(folder());
    auto second = start();
    ASSERT_TRUE(serveUntil([&] { return second->Ended() && !running.received.empty(); }, 20s));
    EXPECT_EQ(second->Wait(0ms), 0);
    serveUntil([] { return false; }, 200ms); // anything else would have arrived by now
    ASSERT_EQ(running.received.size(), 1u);
    EXPECT_EQ(running.received[0].message, WM_TRAYSHOW);
}

TEST_F(SecondStart, HelpAndVersionPrintAndEndWithoutTouchingTheDesktop)
{
    for (const char* option : { "--help", "--version" }) {
        auto program = start({ option });
        EXPECT_EQ(program->Wait(10s), 0) << option;
    }
    std::ifstream log(temp / "log.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Usage: listamo"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("listamo " LISTAMO_VERSION), std::string::npos) << text.str();
    EXPECT_FALSE(std::filesystem::exists(folder())) << "no probe, so no desktop folder";
}

TEST_F(SecondStart, TwoRealCopiesLeaveOneRunningWhichSavesOnSigterm)
{
    auto first = start();
    // The first copy must answer before the second starts, or the two would race and either could
    // be the one that stays.
    ASSERT_TRUE(waitUntilRunning(*first));
    // No list yet, so the file found after SIGTERM can only come from the save on the way out.
    ASSERT_FALSE(std::filesystem::exists(work + "/todo.txt"));

    auto second = start({ "other.txt" });
    EXPECT_EQ(second->Wait(20s), 0);
    // The hand-off must not end the first copy, nor leave a second tray window behind.
    EXPECT_FALSE(first->Ended());
    EXPECT_EQ(runningCopies().size(), 1u);

    // Ending the session's way saves the list, as Exit does.
    first->Signal(SIGTERM);
    EXPECT_EQ(first->Wait(20s), 0);
    std::ifstream list(work + "/todo.txt");
    std::string header;
    ASSERT_TRUE(std::getline(list, header)) << "the list was saved";
    EXPECT_NE(header.find("SUBJECT"), std::string::npos) << header;
    EXPECT_TRUE(runningCopies().empty());
}

TEST_F(SecondStart, TenStartsAtOnceLeaveOneCopy)
{
    std::vector<std::unique_ptr<TChildProcess>> starts;
    for (int i = 0; i < 10; ++i)
        starts.push_back(start());
    int ended = 0;
    const auto deadline = Clock::now() + 60s;
    // Waits until nine have ended. The count starts from 0 on each pass, since Ended tells a state
    // and not an event; adding up over passes would count a program twice.
    while (Clock::now() < deadline && ended < 9) {
        ended = 0;
        for (auto& s : starts)
            ended += s->Ended() ? 1 : 0;
        std::this_thread::sleep_for(20ms);
    }
    // Time for a tenth to end wrongly as well: without it, a run that leaves no copy could pass as
    // one that leaves one.
    std::this_thread::sleep_for(300ms);
    int running = 0;
    for (auto& s : starts) {
        if (s->Ended())
            EXPECT_EQ(s->Wait(0ms), 0);
        else
            ++running;
    }
    EXPECT_EQ(running, 1);
    EXPECT_EQ(runningCopies().size(), 1u);
    // The signal is sent to all ten without sorting out the one still running; Wait must give 0
    // for each, long ended or just told to end.
    for (auto& s : starts)
        s->Signal(SIGTERM);
    for (auto& s : starts)
        EXPECT_EQ(s->Wait(20s), 0);
}

TEST_F(SecondStart, ACopyKilledOutrightDoesNotStopTheNextStart)
{
    auto killed = start();
    ASSERT_TRUE(waitUntilRunning(*killed));
    killed->Signal(SIGKILL);
    // An end by signal is told as 128 plus its number, as shells do: 137 for SIGKILL.
    EXPECT_EQ(killed->Wait(10s), 128 + SIGKILL);

    auto next = start();
    ASSERT_TRUE(waitUntilRunning(*next)) << "the next start builds instead of handing off to the dead copy";
    // SIGKILL leaves a program no chance to remove its socket, so a count of 2 here would mean
    // that the next start had left the dead one lying.
    size_t sockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        sockets += entry.is_socket() ? 1 : 0;
    EXPECT_EQ(sockets, 1u) << "the dead copy's socket was cleaned up";
    next->Signal(SIGTERM);
    EXPECT_EQ(next->Wait(20s), 0);
}

} // namespace
