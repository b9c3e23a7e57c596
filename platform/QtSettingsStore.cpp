#include "QtSettingsStore.h"

#include "Errors.h"
#include "LoadPath.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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
    if (!settings->isWritable())
        return false;
    FSettings = std::move(settings);
    return true;
}

std::string TQtSettingsStore::ReadString(const std::string& name)
{
    if (!FSettings)
        throw ERegistryException(GetDataFailedMessage(name));
    const QVariant value = FSettings->value(QString::fromStdString(name));
    if (FSettings->status() != QSettings::NoError)
        throw ERegistryException(GetDataFailedMessage(name));
    QByteArray bytes;
    if (!value.isValid())
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        bytes = value.toByteArray();
    else if (value.typeId() == QMetaType::QString)
        bytes = value.toString().toUtf8(); // typed into the file by hand, which is UTF-8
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
    FSettings->setValue(
        QString::fromStdString(name), QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw ERegistryException(SetDataFailedMessage(name));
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
