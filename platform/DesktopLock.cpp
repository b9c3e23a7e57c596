/*
 * Takes an flock on a file by trying again and again until a deadline. The lock belongs to the
 * open descriptor, so Release drops it by closing that; the file itself stays.
 */
#include "DesktopLock.h"

#include "OSError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

TDesktopLock::TDesktopLock(const std::string& path, std::chrono::milliseconds wait)
{
    FFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FFd < 0)
        RaiseOSError(errno);
    // flock has no time-out of its own; poll so the wait stays bounded.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The first try comes before the clock is read, so even a zero wait makes one.
    while (!TryTake() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool TDesktopLock::TryTake()
{
    // After Release there is no descriptor, so this stays false.
    if (FFd < 0 || FHeld)
        return FHeld;
    int result = 0;
    do
        result = ::flock(FFd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    FHeld = result == 0;
    return FHeld;
}

TDesktopLock::~TDesktopLock()
{
    Release();
}

void TDesktopLock::Release()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FHeld = false;
}
