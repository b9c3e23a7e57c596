#pragma once

#include "MessageEvent.h"
#include "NotifyArea.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

// Records every request instead of showing an icon, and plays the user's mouse on the icon.
class FakeNotifyArea : public INotifyArea {
public:
    struct Request {
        uint32_t Message;
        NOTIFYICONDATA Data;

        std::string Tip() const { return std::string(Data.szTip); }
    };

    bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) override
    {
        Requests.push_back({ message, data });
        return Answer;
    }
    bool IsAvailable() const override { return Available; }
    void SetOnAvailableChanged(std::function<void()> handler) override
    {
        OnAvailableChanged = std::move(handler);
    }
    bool SetContextMenu(QMenu* menu) override
    {
        Menu = menu;
        return OpensMenu;
    }

    // The tray comes or goes.
    void SetAvailable(bool available)
    {
        Available = available;
        if (OnAvailableChanged)
            OnAvailableChanged();
    }

    // The requests of the given kind, in order.
    std::vector<Request> Of(uint32_t message) const
    {
        std::vector<Request> found;
        for (const Request& request : Requests)
            if (request.Message == message)
                found.push_back(request);
        return found;
    }

    // Mouse activity on the icon, delivered to the window of the last request at once.
    void Mouse(int64_t mouseMessage)
    {
        const NOTIFYICONDATA& data = Requests.back().Data;
        TMessageEvent event({ data.uCallbackMessage, data.uID, mouseMessage });
        QCoreApplication::sendEvent(data.hWnd, &event);
    }

    std::vector<Request> Requests;
    bool Answer = true;
    bool Available = true;
    std::function<void()> OnAvailableChanged;
    QPointer<QMenu> Menu;
    // Whether the area opens the menu itself, as a tray that draws its own menus does.
    bool OpensMenu = false;
};
