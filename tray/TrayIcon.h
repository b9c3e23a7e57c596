#pragma once

#include "NotifyArea.h"

#include <QIcon>
#include <QMenu>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTimer;
class TImageList;
class TMessageWindow;
struct TMessage;

// The component's own messages, both to its hidden window.
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_TRAYNOTIFY = WM_USER + 1; // mouse activity on the icon
inline constexpr uint32_t WM_TRAYRETIP = WM_USER + 2; // apply the tooltip again

enum TOperation { opInsert, opRemove };

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent
    = std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;

// Puts one icon with a tooltip into the notification area, reports clicks on it, shows a
// popup menu on a right click and can animate the icon through the images of an image list.
// The area's answers are never looked at: an icon it refused simply stays missing.
class TTrayIcon : public QObject {
    Q_OBJECT

public:
    // The notification area must outlive the component.
    explicit TTrayIcon(INotifyArea& notifyArea, QObject* owner = nullptr);
    ~TTrayIcon() override;
    // Learns that the image list it animates from is going away.
    void Notification(QObject* component, TOperation operation);

    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool Animate() const { return FAnimate; }
    void SetAnimate(bool value);
    int32_t AnimateInterval() const { return FAnimateInterval; }
    void SetAnimateInterval(int32_t value);
    bool ShowDesigning() const { return FShowDesigning; }
    void SetShowDesigning(bool value);
    const QIcon& Icon() const { return FIcon; }
    // Keeps a copy; handing back the very icon object the component holds does nothing.
    void SetIcon(const QIcon& value);
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* value);
    const std::string& ToolTip() const { return FToolTip; }
    // Keeps at most the first 62 characters: with its zero the tip must fit its 64 places.
    void SetToolTip(const std::string& value);
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent value) { FOnClick = std::move(value); }
    const TNotifyEvent& OnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(TNotifyEvent value) { FOnDblClick = std::move(value); }
    const TMouseEvent& OnRightClick() const { return FOnRightClick; }
    void SetOnRightClick(TMouseEvent value) { FOnRightClick = std::move(value); }
    // Not owned; a menu that is destroyed is forgotten. The menu is also handed to the
    // notification area, which may open it itself (a tray that draws menus of its own).
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* value);

    // Design mode: a form designer is editing the component, and the icon follows
    // ShowDesigning instead of Active.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool value) { FDesigning = value; }

    static constexpr int kMaxToolTip = 62;
    static constexpr int32_t kDefaultAnimateInterval = 100;

private:
    bool AddIcon();
    bool ModifyIcon();
    bool DeleteIcon();
    void FillIconData();
    bool Shown() const;
    void AnimateStep();
    int64_t WndProc(const TMessage& message);
    void RightClick();

    INotifyArea& FNotifyArea;
    NOTIFYICONDATA FIconData;
    bool FAnimate = false;
    int32_t FAnimateInterval = kDefaultAnimateInterval;
    int FFrame = 0;
    QIcon FIcon;
    QIcon FSavedIcon;
    std::string FToolTip;
    std::unique_ptr<TMessageWindow> FWindow;
    bool FActive = false;
    bool FShowDesigning = false;
    QTimer* FTimer = nullptr;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnDblClick;
    TMouseEvent FOnRightClick;
    QPointer<QMenu> FPopupMenu;
    bool FAreaOpensMenu = false;
    TImageList* FImages = nullptr;
    QMetaObject::Connection FImagesRemoving;
    bool FDesigning = false;
};
