#pragma once

#include "Errors.h"
#include "SettingsStore.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// What the fake stores hold and how they fail, shared by every store the factory makes.
struct TFakeSettings {
    enum class TReadFailure { None, InvalidType, GetFailed };

    bool CanOpen = true; // OpenKey's answer
    bool CanRead = false; // OpenKeyToRead's answer
    std::string Problem; // what the store says of its failures
    TReadFailure ReadFailure = TReadFailure::None;
    bool WriteFails = false;
    std::map<std::string, std::string> Values; // by value name

    // What the stores were asked, in order: "OpenKey <key>", "ReadString <name>",
    // "WriteString <name>=<text>", "CloseKey", and "Release" when a store is destroyed.
    std::vector<std::string> Calls;
    int Made = 0;
    int Released = 0;
};

class TFakeSettingsStore : public ISettingsStore {
public:
    explicit TFakeSettingsStore(std::shared_ptr<TFakeSettings> settings)
        : FSettings(std::move(settings))
    {
        ++FSettings->Made;
    }
    ~TFakeSettingsStore() override
    {
        FSettings->Calls.push_back("Release");
        ++FSettings->Released;
    }

    bool OpenKey(const std::string& key, bool) override
    {
        FSettings->Calls.push_back("OpenKey " + key);
        return FSettings->CanOpen;
    }
    std::string ReadString(const std::string& name) override
    {
        FSettings->Calls.push_back("ReadString " + name);
        if (FSettings->ReadFailure == TFakeSettings::TReadFailure::InvalidType)
            throw ERegistryException(InvalidDataTypeMessage(name));
        if (FSettings->ReadFailure == TFakeSettings::TReadFailure::GetFailed)
            throw ERegistryException(GetDataFailedMessage(name));
        const auto value = FSettings->Values.find(name);
        return value == FSettings->Values.end() ? std::string() : value->second;
    }
    void WriteString(const std::string& name, const std::string& value) override
    {
        FSettings->Calls.push_back("WriteString " + name + "=" + value);
        if (FSettings->WriteFails)
            throw ERegistryException(SetDataFailedMessage(name));
        FSettings->Values[name] = value;
    }
    void CloseKey() override { FSettings->Calls.push_back("CloseKey"); }
    bool OpenKeyToRead(const std::string& key) override
    {
        FSettings->Calls.push_back("OpenKeyToRead " + key);
        return FSettings->CanRead;
    }
    std::string Problem() const override { return FSettings->Problem; }

private:
    std::shared_ptr<TFakeSettings> FSettings;
};

inline TStoreFactory FakeStoreFactory(std::shared_ptr<TFakeSettings> settings)
{
    return [settings] { return std::make_unique<TFakeSettingsStore>(settings); };
}
