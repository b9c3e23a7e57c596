#pragma once

#include <functional>
#include <string>

// Tells when a file may have changed on disk, written in place or replaced by a rename, with no
// polling: nothing runs while nothing changes.
class IFileWatcher {
public:
    virtual ~IFileWatcher() = default;
    // Watches this path alone from now on; an empty path watches nothing.
    virtual void Watch(const std::string& path) = 0;

    // Runs in the event loop after a change to the file or to the folder that holds it. It may
    // also run for a change that leaves the file as it was: the receiver looks for itself.
    std::function<void()> OnChange;
};
