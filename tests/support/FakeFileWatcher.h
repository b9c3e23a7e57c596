#pragma once

#include "FileWatcher.h"

#include <string>

// Records the path watched; the test tells of a change with Notify().
class TFakeFileWatcher : public IFileWatcher {
public:
    void Watch(const std::string& path) override { Path = path; }
    void Notify() const
    {
        if (OnChange)
            OnChange();
    }

    std::string Path;
};
