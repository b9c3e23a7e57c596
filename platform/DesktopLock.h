#pragma once

#include <chrono>
#include <string>

// An exclusive lock on a file, held from construction until Release or destruction. The running
// copy holds its desktop's lock for its whole life, so a start that takes it knows it is the
// only copy. The system drops it when the holder dies, so a killed copy never leaves it taken.
class TDesktopLock {
public:
    // Waits at most `wait` for the lock; Held() tells whether it was had. Raises EOSError when
    // the lock file cannot be opened.
    TDesktopLock(const std::string& path, std::chrono::milliseconds wait);
    ~TDesktopLock();
    TDesktopLock(const TDesktopLock&) = delete;
    TDesktopLock& operator=(const TDesktopLock&) = delete;

    bool Held() const { return FHeld; }
    // Takes the lock when it is free now (its holder gone); tells whether it is held.
    bool TryTake();
    void Release();

private:
    int FFd = -1;
    bool FHeld = false;
};
