#pragma once

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

class QSocketNotifier;

// Brings SIGTERM, SIGINT and SIGHUP to the GUI thread: the handler only writes the signal's
// number into a pipe, and the pipe's notifier calls `onSignal` from the event loop, where the
// program may save its list and end like any other exit. An event loop that has not taken the
// signal within kGraceMs (held up by a long piece of work) leaves it to end the program as
// it would without a handler. Uses SIGALRM for that. Needs the application object.
class TSignalWatcher {
public:
    explicit TSignalWatcher(std::function<void(int signal)> onSignal);
    // Gives the signals back their former handling.
    ~TSignalWatcher();
    TSignalWatcher(const TSignalWatcher&) = delete;
    TSignalWatcher& operator=(const TSignalWatcher&) = delete;

    static constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
    static constexpr unsigned kGraceMs = 500;

private:
    void readPipe();

    std::function<void(int)> FOnSignal;
    int FPipe[2] = { -1, -1 };
    std::unique_ptr<QSocketNotifier> FNotifier;
    struct sigaction FSaved[std::size(kSignals)] {};
    struct sigaction FSavedAlarm { };
};
