#include "QtNotifyArea.h"

#include "MessageEvent.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <cstring>

namespace {

// The tip is cut by bytes; a decoder that is never flushed keeps a character cut in half to
// itself instead of showing a replacement mark at the end.
QString TipText(const char (&tip)[NOTIFYICONDATA::kTipSize])
{
    QStringDecoder decode(QStringConverter::System);
    return decode(QByteArrayView(tip, static_cast<qsizetype>(strnlen(tip, NOTIFYICONDATA::kTipSize))));
}

int64_t MouseMessage(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return WM_LBUTTONUP;
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Context:
        return WM_RBUTTONUP;
    case QSystemTrayIcon::MiddleClick:
        return WM_MBUTTONUP;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

} // namespace

TQtNotifyArea::TQtNotifyArea(std::unique_ptr<TTrayHosts> hosts, QObject* parent)
    : QObject(parent)
    , FHosts(hosts ? std::move(hosts) : std::make_unique<TTrayHosts>())
{
    FAvailable = FHosts->Present();
    FWatcherGrace.setSingleShot(true);
    FWatcherGrace.setInterval(kWatcherGrace);
    connect(&FWatcherGrace, &QTimer::timeout, this, &TQtNotifyArea::MakeIcon);
    connect(FHosts.get(), &TTrayHosts::Changed, this, &TQtNotifyArea::HostsChanged);
}

bool TQtNotifyArea::Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data)
{
    switch (message) {
    case NIM_ADD:
        if (FAdded)
            return false;
        Apply(data);
        FAdded = true;
        if (FIcon)
            FIcon->show();
        else if (FHosts->Present())
            MakeIcon(); // a tray already up has taken every protocol it speaks
        return true;
    case NIM_MODIFY:
        if (!FAdded)
            return false;
        Apply(data);
        return true;
    case NIM_DELETE:
        if (!FAdded)
            return false;
        FAdded = false;
        FWatcherGrace.stop();
        if (FIcon)
            FIcon->hide();
        return true;
    default:
        return false;
    }
}

bool TQtNotifyArea::IsAvailable() const
{
    // Not QSystemTrayIcon::isSystemTrayAvailable(): asking it fixes Qt's choice of protocol.
    return TrayPresent();
}

bool TQtNotifyArea::TrayPresent() const
{
    if (!FIcon)
        return FHosts->Present();
    return FMadeForWatcher ? FHosts->StatusNotifierWatcher() : FHosts->XEmbedManager();
}

void TQtNotifyArea::SetOnAvailableChanged(std::function<void()> handler)
{
    FOnAvailableChanged = std::move(handler);
}

bool TQtNotifyArea::SetContextMenu(QMenu* menu)
{
    FMenu = menu;
    if (FIcon)
        FIcon->setContextMenu(menu);
    return true;
}

void TQtNotifyArea::Apply(const NOTIFYICONDATA& data)
{
    FWindow = data.hWnd;
    FID = data.uID;
    if (data.uFlags & NIF_MESSAGE)
        FCallbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        FImage = data.hIcon;
    if (data.uFlags & NIF_TIP)
        FTip = TipText(data.szTip);
    if (FIcon) {
        FIcon->setIcon(FImage);
        FIcon->setToolTip(FTip);
    }
}

void TQtNotifyArea::HostsChanged()
{
    // A tray that starts now may take the XEmbed selection a moment before it registers the
    // watcher; without a bus there is no watcher to wait for.
    if (FAdded && !FIcon) {
        if (FHosts->StatusNotifierWatcher() || (FHosts->XEmbedManager() && !FHosts->SessionBus()))
            MakeIcon();
        else if (FHosts->XEmbedManager() && !FWatcherGrace.isActive())
            FWatcherGrace.start();
    }
    const bool available = TrayPresent();
    if (available != FAvailable) {
        FAvailable = available;
        if (FOnAvailableChanged)
            FOnAvailableChanged();
    }
}

void TQtNotifyArea::MakeIcon()
{
    FWatcherGrace.stop();
    if (FIcon || !FAdded || !FHosts->Present())
        return;
    // Qt asks the bus for the watcher when it makes its first icon.
    FMadeForWatcher = FHosts->StatusNotifierWatcher();
    FIcon = std::make_unique<QSystemTrayIcon>();
    connect(FIcon.get(), &QSystemTrayIcon::activated, this, &TQtNotifyArea::Activated);
    FIcon->setContextMenu(FMenu);
    FIcon->setIcon(FImage);
    FIcon->setToolTip(FTip);
    FIcon->show();
}

void TQtNotifyArea::Activated(QSystemTrayIcon::ActivationReason reason)
{
    const int64_t mouse = MouseMessage(reason);
    if (!FAdded || !FWindow || FCallbackMessage == 0 || mouse == 0)
        return;
    // Posted, not sent: the receiver may open a menu and wait in it, which must not happen
    // inside the tray icon's own signal.
    QCoreApplication::postEvent(FWindow, new TMessageEvent({ FCallbackMessage, FID, mouse }));
}
