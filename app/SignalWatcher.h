#pragma once

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

class QSocketNotifier;

// Brings SIGTERM, SIGINT and SIGHUP to the GUI thread: the handler only writes the signal's
// number into a pipe, and the pipe's notifier calls `onSignal` from the event loop, where the
// program may save its list and end like any other exit. Needs the application object.
class TSignalWatcher {
public:
    explicit TSignalWatcher(std::function<void(int signal)> onSignal);
    // Gives the signals back their former handling.
    ~TSignalWatcher();
    TSignalWatcher(const TSignalWatcher&) = delete;
    TSignalWatcher& operator=(const TSignalWatcher&) = delete;

    static constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

private:
    void readPipe();

    std::function<void(int)> FOnSignal;
    int FPipe[2] = { -1, -1 };
    std::unique_ptr<QSocketNotifier> FNotifier;
    struct sigaction FSaved[std::size(kSignals)] {};
};
