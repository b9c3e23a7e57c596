#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

// Whether the desktop has a tray to take an icon, by either protocol: a StatusNotifierItem
// watcher on the session bus, or an owner of the screen's XEmbed tray selection. Changed()
// follows both, so that an icon can wait for a panel that starts after the program and see it
// go and come back; both are told by the bus and the X server, never polled.
class TTrayHosts : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Nothing to undo at the end: the X event filter takes itself out when it is destroyed.
    explicit TTrayHosts(QObject* parent = nullptr);

    // org.kde.StatusNotifierWatcher is on the session bus.
    virtual bool StatusNotifierWatcher() const { return FWatcher; }
    // Some client owns _NET_SYSTEM_TRAY_S<screen>.
    virtual bool XEmbedManager() const { return FManager; }
    // A session bus is there, on which a watcher could still appear.
    virtual bool SessionBus() const { return FSessionBus; }

    bool Present() const { return StatusNotifierWatcher() || XEmbedManager(); }

signals:
    void Changed();

protected:
    // For stand-ins that report hosts of their own: watches nothing.
    struct NoWatching { };
    TTrayHosts(NoWatching, QObject* parent);

private:
    void SetWatcher(bool present);
    // Looks at the selection's owner, and asks to be told when that window goes.
    void ReadManager();
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    bool FWatcher = false;
    bool FManager = false;
    bool FSessionBus = false;
    uint32_t FManagerAtom = 0; // _NET_SYSTEM_TRAY_S<screen>
    uint32_t FManagerMessage = 0; // MANAGER, which a new owner sends to the root window
    uint32_t FManagerWindow = 0; // the owner last seen
};
