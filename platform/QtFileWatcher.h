#pragma once

#include "FileWatcher.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QString>
#include <memory>

// Watches a file through the kernel's change notices. The folder is watched too, so a file that
// is replaced by a rename, or removed and written anew, is followed to its new self; a folder
// that is not there yet is waited for through the nearest folder above it that is, and a file
// system mounted or unmounted anywhere (a share mounted after login) is looked at too.
class TQtFileWatcher : public IFileWatcher {
public:
    TQtFileWatcher();
    ~TQtFileWatcher() override;
    void Watch(const std::string& path) override;

private:
    void Changed(bool inFolder);
    // Sets the watches for FPath as the folders are now.
    void Arm();

    QFileSystemWatcher FWatcher;
    QString FPath;
    // The kernel marks the mount table as changed on each mount; nothing runs in between.
    std::unique_ptr<QSocketNotifier> FMounts;
    int FMountsFile = -1;
};
