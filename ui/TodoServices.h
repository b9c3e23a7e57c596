#pragma once

#include "DateText.h"
#include "FileWatcher.h"
#include "SettingsStore.h"
#include "TodoDialogs.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the to-do window takes from outside, so that tests run it without the user's clock,
// locale, settings, dialogs or tray.
struct TTodoServices {
    TClock Clock;
    TDateFormat DateFormat;
    // The formats a list file from elsewhere may hold its dates in, besides the user's.
    std::vector<TDateFormat> OtherDateFormats;
    TStoreFactory Stores;
    std::shared_ptr<ITodoDialogs> Dialogs;
    // Receives the tray tooltip summary at every closing; start-up connects the tray icon.
    std::function<void(const std::string&)> SetTrayToolTip;
    // Tells when the list file changed on disk, so that the window can read it again; none
    // watches nothing.
    std::shared_ptr<IFileWatcher> ListWatcher;
    // Where recent versions of the lists are kept, for merging sync tools' conflict copies:
    // outside any synced folder. Empty keeps none.
    std::string VersionsFolder;
    // The program's way out, as the tray's Exit; none leaves Exit out of the window's menu.
    std::function<void()> Exit;
    // Where notices the program could not show on its way out wait for the next start; empty
    // keeps none.
    std::string NoticeFile;
};
