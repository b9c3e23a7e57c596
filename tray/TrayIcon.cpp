#include "TrayIcon.h"

#include "Guard.h"
#include "ImageList.h"
#include "MessageWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {
// The record's size as the notification area knows it.
constexpr uint32_t kIconDataSize = 88;

// The area opened the menu itself: an XEmbed tray's press pops it up before the click is
// reported, while a tray that draws the menu itself never shows ours. Returns once it is closed,
// as a menu popped up here would.
void WaitForMenuToClose(QMenu& menu)
{
    if (!menu.isVisible())
        return;
    QEventLoop loop;
    QObject::connect(&menu, &QMenu::aboutToHide, &loop, &QEventLoop::quit);
    QObject::connect(&menu, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

TTrayIcon::TTrayIcon(INotifyArea& notifyArea, QObject* owner)
    : QObject(owner)
    , FNotifyArea(notifyArea)
{
    FWindow = std::make_unique<TMessageWindow>([this](const TMessage& message) { return WndProc(message); });
    FAnimateInterval = kDefaultAnimateInterval;
    FTimer = new QTimer(this);
    FTimer->setInterval(FAnimateInterval);
    connect(FTimer, &QTimer::timeout, this, &TTrayIcon::AnimateStep);
}

TTrayIcon::~TTrayIcon()
{
    if (Shown())
        DeleteIcon();
    disconnect(FImagesRemoving);
    delete FTimer;
    FWindow.reset();
}

void TTrayIcon::Notification(QObject* component, TOperation operation)
{
    if (operation != opRemove || component == nullptr || component != FImages)
        return;
    // Through the setter, so that the icon from before the animation comes back.
    SetAnimate(false);
    disconnect(FImagesRemoving);
    FImages = nullptr;
}

void TTrayIcon::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (FDesigning)
        return;
    if (value)
        AddIcon();
    else
        DeleteIcon();
}

void TTrayIcon::SetAnimate(bool value)
{
    if (value && (FImages == nullptr || FImages->Count() == 0 || !FActive))
        return;
    FAnimate = value;
    if (value) {
        FSavedIcon = FIcon;
        FFrame = 0;
    }
    if (value)
        FTimer->start();
    else
        FTimer->stop();
    // Also when no animation ran: the icon then becomes the last saved one, or an empty one.
    if (!value)
        SetIcon(FSavedIcon);
}

void TTrayIcon::SetAnimateInterval(int32_t value)
{
    if (value <= 0)
        return;
    FAnimateInterval = value;
    FTimer->setInterval(value);
}

void TTrayIcon::SetShowDesigning(bool value)
{
    if (!FDesigning || value == FShowDesigning)
        return;
    FShowDesigning = value;
    if (value)
        AddIcon();
    else
        DeleteIcon();
}

void TTrayIcon::SetIcon(const QIcon& value)
{
    if (&value == &FIcon)
        return;
    FIcon = value;
    ModifyIcon();
}

void TTrayIcon::SetImages(TImageList* value)
{
    if (value == FImages)
        return;
    disconnect(FImagesRemoving);
    FImages = value;
    if (value != nullptr)
        FImagesRemoving = connect(
            value, &TImageList::Removing, this, [this](TImageList* list) { Notification(list, opRemove); });
}

void TTrayIcon::SetPopupMenu(QMenu* value)
{
    FPopupMenu = value;
    FAreaOpensMenu = FNotifyArea.SetContextMenu(value);
}

void TTrayIcon::SetToolTip(const std::string& value)
{
    FToolTip = value.substr(0, kMaxToolTip);
    ModifyIcon();
}

bool TTrayIcon::Shown() const
{
    return FDesigning ? FShowDesigning : FActive;
}

void TTrayIcon::FillIconData()
{
    FIconData.cbSize = kIconDataSize;
    FIconData.hWnd = FWindow.get();
    FIconData.uID = 0;
    FIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    FIconData.uCallbackMessage = WM_TRAYNOTIFY;
    FIconData.hIcon = FIcon;
    const size_t length = std::min(FToolTip.size(), sizeof(FIconData.szTip) - 1);
    std::memcpy(FIconData.szTip, FToolTip.data(), length);
    FIconData.szTip[length] = '\0';
}

bool TTrayIcon::AddIcon()
{
    FillIconData();
    const bool added = FNotifyArea.Shell_NotifyIcon(NIM_ADD, FIconData);
    // An icon added without a tip gets the tip applied again once the queued messages have
    // been handled, so that a tip set in the meantime is not left to chance.
    if (FToolTip.empty())
        FWindow->PostMessage({ WM_TRAYRETIP, 0, 0 });
    return added;
}

bool TTrayIcon::ModifyIcon()
{
    FillIconData();
    if (!FActive)
        return true;
    return FNotifyArea.Shell_NotifyIcon(NIM_MODIFY, FIconData);
}

bool TTrayIcon::DeleteIcon()
{
    return FNotifyArea.Shell_NotifyIcon(NIM_DELETE, FIconData);
}

void TTrayIcon::AnimateStep()
{
    QIcon frame;
    // The list may have been swapped or emptied under a running animation.
    if (FImages == nullptr || FImages->Count() == 0)
        return;
    FFrame = FFrame >= FImages->Count() - 1 ? 0 : FFrame + 1;
    FImages->GetIcon(FFrame, frame);
    SetIcon(frame);
}

int64_t TTrayIcon::WndProc(const TMessage& message)
{
    Guard([&] {
        switch (message.Msg) {
        case WM_TRAYRETIP:
            SetToolTip(std::string(FToolTip));
            break;
        case WM_TRAYNOTIFY:
            switch (message.LParam) {
            case WM_LBUTTONUP:
                if (FOnClick)
                    FOnClick(this);
                break;
            case WM_LBUTTONDBLCLK:
                if (FOnDblClick)
                    FOnDblClick(this);
                break;
            case WM_RBUTTONUP:
                RightClick();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    });
    return 0;
}

void TTrayIcon::RightClick()
{
    const QPoint cursor = QCursor::pos();
    if (FPopupMenu) {
        const QPointer<TTrayIcon> self(this);
        QCoreApplication::processEvents();
        if (!self)
            return;
        // The pending events may have destroyed the menu.
        if (FPopupMenu && FAreaOpensMenu)
            WaitForMenuToClose(*FPopupMenu);
        else if (FPopupMenu)
            FPopupMenu->exec(cursor);
        if (!self)
            return;
    }
    if (FOnRightClick)
        FOnRightClick(this, Qt::RightButton, Qt::NoModifier, cursor.x(), cursor.y());
}
