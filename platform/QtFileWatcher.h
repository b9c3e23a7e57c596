#pragma once

#include "FileWatcher.h"

#include <QFileSystemWatcher>
#include <QString>

// Watches a file through the kernel's change notices. The folder is watched too, so a file that
// is replaced by a rename, or removed and written anew, is followed to its new self.
class TQtFileWatcher : public IFileWatcher {
public:
    TQtFileWatcher();
    void Watch(const std::string& path) override;

private:
    void Changed(bool inFolder);

    QFileSystemWatcher FWatcher;
    QString FPath;
};
