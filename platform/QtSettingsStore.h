#pragma once

#include "SettingsStore.h"

#include <QString>
#include <memory>

class QSettings;

// The user's settings file, $XDG_CONFIG_HOME/Quorvel/Listamo.conf (~/.config when unset), in
// INI format. The file stands for the program's one key; texts are kept as bytes, so a value
// comes back exactly as it was written whatever it holds.
class TQtSettingsStore : public ISettingsStore {
public:
    TQtSettingsStore();
    ~TQtSettingsStore() override;

    // Only the program's own key; false when the file or its folder cannot be written.
    bool OpenKey(const std::string& key, bool canCreate) override;
    std::string ReadString(const std::string& name) override;
    void WriteString(const std::string& name, const std::string& value) override;
    void CloseKey() override;
    // An existing file that Qt can read.
    bool OpenKeyToRead(const std::string& key) override;
    std::string Problem() const override { return FProblem; }

    // Where the settings file is, as the environment now says.
    static QString FileName();

private:
    std::unique_ptr<QSettings> FSettings;
    std::string FProblem;
};

TStoreFactory QtSettingsStoreFactory();
