#pragma once

#include "NotifyArea.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

// The notification area through one QSystemTrayIcon: adding shows it with the record's icon
// and tip, modifying updates them, deleting hides it. Clicks go back to the record's window
// as its callback message, posted like the desktop's own.
class TQtNotifyArea : public QObject, public INotifyArea {
public:
    explicit TQtNotifyArea(QObject* parent = nullptr);

    bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) override;
    bool IsAvailable() const override;

    // The Qt icon behind the area.
    QSystemTrayIcon& SystemTrayIcon() { return FIcon; }

private:
    void Apply(const NOTIFYICONDATA& data);
    void Activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon FIcon;
    bool FAdded = false;
    QPointer<QObject> FWindow;
    uint32_t FID = 0;
    uint32_t FCallbackMessage = 0;
};
