/*
 * Raises real signals in the test process and checks that the watcher reports them from the event
 * loop, in order, and puts the old handling back when it goes.
 */
#include "SignalWatcher.h"

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(SignalWatcher, TerminationSignalsReachTheEventLoopAndLeaveTheirHandlingAsItWas)
{
    struct sigaction before { };
    ::sigaction(SIGTERM, nullptr, &before);
    std::vector<int> arrived;
    {
        TSignalWatcher watcher([&](int signal) { arrived.push_back(signal); });
        // raise returns only after the handler has run, so an empty list below shows that the
        // callback was put off.
        for (int signal : { SIGTERM, SIGINT, SIGHUP })
            ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(arrived.empty()) << "nothing runs inside the signal handler";
        // The limit keeps a lost signal from hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (arrived.size() < 3 && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(arrived, (std::vector { SIGTERM, SIGINT, SIGHUP }));
    struct sigaction after { };
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
