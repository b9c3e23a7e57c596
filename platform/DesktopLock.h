#pragma once

#include <chrono>
#include <string>

// An exclusive lock on a file, held from construction until Release or destruction. Two starts
// on one desktop take it in turn, so the later one finds the earlier one's tray window. The
// system drops it when the holder dies, so a killed copy never leaves it taken.
class TDesktopLock {
public:
    // Waits at most `wait` for the lock; Held() tells whether it was had. Raises EOSError when
    // the lock file cannot be opened.
    TDesktopLock(const std::string& path, std::chrono::milliseconds wait);
    ~TDesktopLock();
    TDesktopLock(const TDesktopLock&) = delete;
    TDesktopLock& operator=(const TDesktopLock&) = delete;

    bool Held() const { return FHeld; }
    void Release();

private:
    int FFd = -1;
    bool FHeld = false;
};
