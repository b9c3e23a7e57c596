#include "QtFileWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

TQtFileWatcher::TQtFileWatcher()
{
    QObject::connect(&FWatcher, &QFileSystemWatcher::fileChanged, &FWatcher, [this] { Changed(false); });
    QObject::connect(&FWatcher, &QFileSystemWatcher::directoryChanged, &FWatcher, [this] { Changed(true); });
    // proc(5): a change of the mount table makes /proc/self/mountinfo readable as an exception
    // (POLLPRI); the file is read again to clear it.
    FMountsFile = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (FMountsFile >= 0) {
        FMounts = std::make_unique<QSocketNotifier>(FMountsFile, QSocketNotifier::Exception);
        QObject::connect(FMounts.get(), &QSocketNotifier::activated, FMounts.get(), [this] {
            char block[4096];
            ::lseek(FMountsFile, 0, SEEK_SET);
            while (::read(FMountsFile, block, sizeof block) > 0) { }
            Changed(true);
        });
    }
}

TQtFileWatcher::~TQtFileWatcher()
{
    FMounts.reset();
    if (FMountsFile >= 0)
        ::close(FMountsFile);
}

void TQtFileWatcher::Watch(const std::string& path)
{
    FPath = path.empty() ? QString() : QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
    Arm();
}

void TQtFileWatcher::Arm()
{
    const QStringList watched = FWatcher.files() + FWatcher.directories();
    if (!watched.isEmpty())
        FWatcher.removePaths(watched);
    if (FPath.isEmpty())
        return;
    // A path that names no file (yet) is followed by its folder alone, and a folder that is not
    // there yet by the nearest one above it that is.
    QString folder = QFileInfo(FPath).absolutePath();
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    FWatcher.addPath(folder);
    if (QFileInfo::exists(FPath))
        FWatcher.addPath(FPath);
}

void TQtFileWatcher::Changed(bool inFolder)
{
    // The kernel's watch stays with the file it was set on, also after another file took its
    // name: a change in a folder sets the watches again on what is under the path now.
    if (FPath.isEmpty())
        return;
    const bool watched = FWatcher.files().contains(FPath);
    if (inFolder || !watched || !FWatcher.directories().contains(QFileInfo(FPath).absolutePath()))
        Arm();
    if (OnChange)
        OnChange();
}
