/*
 * Stands in for tray detection with flags a test controls.
 */
#pragma once

#include "TrayHosts.h"

// Trays that come and go when the test says so.
class FakeTrayHosts : public TTrayHosts {
public:
    FakeTrayHosts()
        : TTrayHosts(NoWatching {}, nullptr)
    {
    }

    bool StatusNotifierWatcher() const override { return Watcher; }
    bool XEmbedManager() const override { return Manager; }
    bool SessionBus() const override { return Bus; }

    void Set(bool watcher, bool manager)
    {
        // Both flags change before the signal, so a slot that asks back sees the new state, never
        // half of it.
        Watcher = watcher;
        Manager = manager;
        emit Changed();
    }

    bool Watcher = false;
    bool Manager = false;
    bool Bus = true;
};
