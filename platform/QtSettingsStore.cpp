#include "QtSettingsStore.h"

#include "Errors.h"
#include "LoadPath.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// The text after "name=" on the line that sets the value, as the user typed it: Qt reads a value
// with commas that are not quoted as a list, which loses the blanks beside the commas. Empty when
// no such line is there. Keys before any section and in [General] are the program's.
QByteArray TypedValue(const QString& fileName, const std::string& name)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.readAll();
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    bool general = true;
    QByteArray found;
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            general = line == "[General]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!general || equals < 0
            || QByteArray::fromPercentEncoding(line.left(equals).trimmed()) != QByteArrayView(name))
            continue;
        QByteArray value = line.mid(equals + 1);
        const qsizetype comment = value.indexOf(';'); // as Qt reads it
        if (comment >= 0)
            value.truncate(comment);
        found = value.trimmed();
    }
    return found;
}

std::string Described(const QString& path, const std::string& reason)
{
    return QFile::encodeName(path).toStdString() + ": " + reason;
}

// Why the settings file cannot be written, as the system says it: its folder cannot be made,
// the file cannot be opened for writing, or the folder, where the file is replaced, cannot be
// written. Trying makes the folder and an empty file, as writing the settings would.
std::string WhyNotWritable(const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    const QByteArray folderBytes = QFile::encodeName(folder);
    std::error_code error;
    std::filesystem::create_directories(folderBytes.toStdString(), error);
    if (error && !std::filesystem::exists(folderBytes.toStdString()))
        return Described(folder, error.message());
    const int file = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0)
        return Described(fileName, std::strerror(errno));
    ::close(file);
    if (::access(folderBytes.constData(), W_OK) != 0)
        return Described(folder, std::strerror(errno));
    return Described(fileName, "cannot be written");
}

std::string WhyNotReadable(const QString& fileName)
{
    const int file = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return Described(fileName, std::strerror(errno));
    ::close(file);
    return Described(fileName, "cannot be read");
}

} // namespace

TQtSettingsStore::TQtSettingsStore() = default;

TQtSettingsStore::~TQtSettingsStore() = default;

QString TQtSettingsStore::FileName()
{
    // Read each time, so the file follows XDG_CONFIG_HOME as it is when a store is opened.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvel/Listamo.conf");
}

bool TQtSettingsStore::OpenKey(const std::string& key, bool canCreate)
{
    CloseKey();
    const QString fileName = FileName();
    if (key != kSettingsKey || (!canCreate && !QFileInfo::exists(fileName)))
        return false;
    auto settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    // Creates the folder when it is missing, and tries a file beside the settings file.
    if (!settings->isWritable()) {
        FProblem = WhyNotWritable(fileName);
        return false;
    }
    FSettings = std::move(settings);
    return true;
}

std::string TQtSettingsStore::ReadString(const std::string& name)
{
    if (!FSettings)
        throw ERegistryException(GetDataFailedMessage(name));
    const QVariant value = FSettings->value(QString::fromStdString(name));
    // A file edited by hand may hold a line Qt cannot read, or a byte-order mark, which it takes
    // for such a line: the values it could read stand. Only a file it cannot read at all fails.
    if (FSettings->status() == QSettings::AccessError) {
        FProblem = WhyNotReadable(FSettings->fileName());
        throw ERegistryException(GetDataFailedMessage(name));
    }
    QByteArray bytes;
    if (!value.isValid())
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        bytes = value.toByteArray();
    else if (value.typeId() == QMetaType::QString)
        bytes = value.toString().toUtf8(); // typed into the file by hand, which is UTF-8
    else if (value.typeId() == QMetaType::QStringList)
        bytes = TypedValue(FSettings->fileName(), name); // a path with commas, typed by hand
    else
        throw ERegistryException(InvalidDataTypeMessage(name));
    const qsizetype nul = bytes.indexOf('\0');
    return std::string(bytes.constData(), static_cast<size_t>(nul >= 0 ? nul : bytes.size()));
}

void TQtSettingsStore::WriteString(const std::string& name, const std::string& value)
{
    if (!FSettings)
        throw ERegistryException(SetDataFailedMessage(name));
    // As bytes, which the file keeps exactly; a text would pass through UTF-8.
    const QString key = QString::fromStdString(name);
    const QVariant bytes(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    FSettings->setValue(key, bytes);
    FSettings->sync();
    // Qt keeps the first error it met: after a line it could not read, only reading the value
    // back tells whether the write failed.
    const QSettings::Status status = FSettings->status();
    if (status == QSettings::AccessError
        || (status == QSettings::FormatError
            && QSettings(FSettings->fileName(), QSettings::IniFormat).value(key) != bytes)) {
        FProblem = WhyNotWritable(FSettings->fileName());
        throw ERegistryException(SetDataFailedMessage(name));
    }
}

bool TQtSettingsStore::OpenKeyToRead(const std::string& key)
{
    CloseKey();
    const QString fileName = FileName();
    if (key != kSettingsKey || !QFileInfo(fileName).isFile())
        return false;
    auto settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    if (settings->status() == QSettings::AccessError)
        return false;
    FSettings = std::move(settings);
    return true;
}

void TQtSettingsStore::CloseKey()
{
    if (FSettings)
        FSettings->sync();
    FSettings.reset();
}

TStoreFactory QtSettingsStoreFactory()
{
    return [] { return std::make_unique<TQtSettingsStore>(); };
}
