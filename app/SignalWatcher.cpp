#include "SignalWatcher.h"

#include "OSError.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The write end of the pipe, for the handler; one watcher at a time.
volatile sig_atomic_t writeEnd = -1;
// The signal the event loop has not taken yet; 0 when there is none.
volatile sig_atomic_t untaken = 0;

// Starts the one-shot timer that raises SIGALRM, or stops it (0). A system call only, so the
// signal handler may call it.
void SetGraceTimer(unsigned milliseconds)
{
    itimerval timer {};
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

extern "C" void onSignalArrived(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    // An event loop held up for longer (a huge text being laid out, say) does not hold the
    // ending up with it.
    if (untaken == 0) {
        untaken = signal;
        SetGraceTimer(TSignalWatcher::kGraceMs);
    }
    errno = saved;
}

// The grace is over and the event loop never took the signal: it ends the program as it would
// have without a handler.
extern "C" void onGraceOver(int)
{
    const int signal = untaken;
    if (signal == 0)
        return;
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

} // namespace

TSignalWatcher::TSignalWatcher(std::function<void(int signal)> onSignal)
    : FOnSignal(std::move(onSignal))
{
    if (::pipe2(FPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        RaiseOSError(errno);
    writeEnd = FPipe[1];
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { readPipe(); });

    struct sigaction action { };
    action.sa_handler = onSignalArrived;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &FSaved[i]);
    struct sigaction grace { };
    grace.sa_handler = onGraceOver;
    sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, &FSavedAlarm);
}

TSignalWatcher::~TSignalWatcher()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &FSaved[i], nullptr);
    SetGraceTimer(0);
    untaken = 0;
    ::sigaction(SIGALRM, &FSavedAlarm, nullptr);
    writeEnd = -1;
    FNotifier.reset();
    ::close(FPipe[0]);
    ::close(FPipe[1]);
}

void TSignalWatcher::readPipe()
{
    // Taken: the way out runs now, however long its save takes.
    SetGraceTimer(0);
    untaken = 0;
    unsigned char numbers[16];
    ssize_t n;
    while ((n = ::read(FPipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            FOnSignal(numbers[i]);
    }
}
