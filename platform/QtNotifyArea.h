#pragma once

#include "NotifyArea.h"
#include "TrayHosts.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

// The notification area through one QSystemTrayIcon: adding shows it with the record's icon
// and tip, modifying updates them, deleting hides it. Clicks go back to the record's window
// as its callback message, posted like the desktop's own. The icon's menu is Qt's context
// menu, so that a StatusNotifierItem tray draws it from the menu exported on the bus.
//
// Qt picks the tray protocol once per process, when it makes its first tray icon: the
// StatusNotifierItem one if the watcher is on the bus then, XEmbed otherwise. So the
// QSystemTrayIcon is made only once a tray is there; until then an added icon waits for one.
// Once made, Qt itself docks it again when an XEmbed tray restarts and registers it again
// when the watcher comes back.
class TQtNotifyArea : public QObject, public INotifyArea {
public:
    // Watches the desktop's trays when no stand-in is given.
    explicit TQtNotifyArea(std::unique_ptr<TTrayHosts> hosts = nullptr, QObject* parent = nullptr);

    bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) override;
    bool IsAvailable() const override;
    bool SetContextMenu(QMenu* menu) override;
    void SetOnAvailableChanged(std::function<void()> handler) override;

    // The Qt icon behind the area; none until a tray has been there to take it.
    QSystemTrayIcon* SystemTrayIcon() { return FIcon.get(); }

    // How long a new XEmbed tray is given to register a StatusNotifierItem watcher as well:
    // panels that speak both protocols take both at about the same moment.
    static constexpr std::chrono::milliseconds kWatcherGrace { 2000 };

private:
    void Apply(const NOTIFYICONDATA& data);
    void HostsChanged();
    void MakeIcon();
    void Activated(QSystemTrayIcon::ActivationReason reason);

    bool TrayPresent() const;

    std::unique_ptr<TTrayHosts> FHosts;
    std::unique_ptr<QSystemTrayIcon> FIcon;
    // The protocol the icon was made for, as far as the hosts then told.
    bool FMadeForWatcher = false;
    QTimer FWatcherGrace;
    std::function<void()> FOnAvailableChanged;
    bool FAvailable = false;
    bool FAdded = false;
    QPointer<QObject> FWindow;
    uint32_t FID = 0;
    uint32_t FCallbackMessage = 0;
    QIcon FImage;
    QString FTip;
    QPointer<QMenu> FMenu;
};
