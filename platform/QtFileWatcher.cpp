#include "QtFileWatcher.h"

#include <QFile>
#include <QFileInfo>

TQtFileWatcher::TQtFileWatcher()
{
    QObject::connect(&FWatcher, &QFileSystemWatcher::fileChanged, &FWatcher, [this] { Changed(false); });
    QObject::connect(&FWatcher, &QFileSystemWatcher::directoryChanged, &FWatcher, [this] { Changed(true); });
}

void TQtFileWatcher::Watch(const std::string& path)
{
    const QStringList watched = FWatcher.files() + FWatcher.directories();
    if (!watched.isEmpty())
        FWatcher.removePaths(watched);
    FPath = path.empty() ? QString() : QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
    if (FPath.isEmpty())
        return;
    // A path that names no file (yet) is followed by its folder alone.
    FWatcher.addPath(QFileInfo(FPath).absolutePath());
    if (QFileInfo::exists(FPath))
        FWatcher.addPath(FPath);
}

void TQtFileWatcher::Changed(bool inFolder)
{
    // The kernel's watch stays with the file it was set on, also after another file took its
    // name: a change in the folder sets it again on the file now under the path.
    if (FPath.isEmpty())
        return;
    const bool watched = FWatcher.files().contains(FPath);
    if (watched && inFolder)
        FWatcher.removePath(FPath);
    if ((inFolder || !watched) && QFileInfo::exists(FPath))
        FWatcher.addPath(FPath);
    if (OnChange)
        OnChange();
}
