#include "SignalWatcher.h"

#include "OSError.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe, for the handler; one watcher at a time.
volatile sig_atomic_t writeEnd = -1;

extern "C" void onSignalArrived(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = saved;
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
}

TSignalWatcher::~TSignalWatcher()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &FSaved[i], nullptr);
    writeEnd = -1;
    FNotifier.reset();
    ::close(FPipe[0]);
    ::close(FPipe[1]);
}

void TSignalWatcher::readPipe()
{
    unsigned char numbers[16];
    ssize_t n;
    while ((n = ::read(FPipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            FOnSignal(numbers[i]);
    }
}
