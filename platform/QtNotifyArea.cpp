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

TQtNotifyArea::TQtNotifyArea(QObject* parent)
    : QObject(parent)
{
    connect(&FIcon, &QSystemTrayIcon::activated, this, &TQtNotifyArea::Activated);
}

bool TQtNotifyArea::Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data)
{
    switch (message) {
    case NIM_ADD:
        if (FAdded)
            return false;
        Apply(data);
        FAdded = true;
        FIcon.show();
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
        FIcon.hide();
        return true;
    default:
        return false;
    }
}

bool TQtNotifyArea::IsAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TQtNotifyArea::Apply(const NOTIFYICONDATA& data)
{
    FWindow = data.hWnd;
    FID = data.uID;
    if (data.uFlags & NIF_MESSAGE)
        FCallbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        FIcon.setIcon(data.hIcon);
    if (data.uFlags & NIF_TIP)
        FIcon.setToolTip(TipText(data.szTip));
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
