#pragma once

#include "Desktop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

// A desktop made of scripted windows, for tests. It records every message it carries and
// keeps an atom table with the real one's limits; windows registered through RegisterWindow
// take part like scripted ones, their procedure called at once.
class TFakeDesktop : public IDesktop {
public:
    struct TEvent {
        enum Kind { Send, Post } Kind;
        TWindowHandle Window;
        TMessage Message;
        // For a send, the name of the atom in wParam at that moment, when there is one.
        std::string AtomName;
    };

    // A window of that class; it answers WM_TRAYPROBE with `probeReply` (none: it never answers)
    // and every other send with 0.
    TWindowHandle AddWindow(const std::string& className, std::optional<int64_t> probeReply)
    {
        FWindows.push_back({ ++FLastHandle, className, probeReply, {} });
        return FLastHandle;
    }

    // Sends the message to a registered window as another copy would, and gives its reply.
    int64_t Deliver(TWindowHandle window, const TMessage& message)
    {
        return SendMessage(window, message).value();
    }

    std::vector<TEvent> Events;
    std::map<TAtom, std::string> Atoms;
    // When set, GlobalAddAtom fails with this code.
    std::optional<int> AddAtomFailure;

    std::vector<TWindowHandle> EnumWindows() override
    {
        std::vector<TWindowHandle> handles;
        for (const auto& window : FWindows)
            handles.push_back(window.Handle);
        return handles;
    }

    std::string GetClassName(TWindowHandle window, size_t maxChars) override
    {
        const TWindow* found = find(window);
        return found ? found->ClassName.substr(0, maxChars) : std::string();
    }

    std::optional<int64_t> SendMessage(TWindowHandle window, const TMessage& message) override
    {
        const auto atom = Atoms.find(static_cast<TAtom>(message.WParam));
        Events.push_back({ TEvent::Send, window, message, atom == Atoms.end() ? "" : atom->second });
        const TWindow* found = find(window);
        if (!found)
            return std::nullopt;
        if (found->Proc)
            return found->Proc(message);
        if (message.Msg == WM_TRAYPROBE)
            return found->ProbeReply;
        return 0;
    }

    bool PostMessage(TWindowHandle window, const TMessage& message) override
    {
        Events.push_back({ TEvent::Post, window, message, {} });
        const TWindow* found = find(window);
        if (found && found->Proc)
            found->Proc(message);
        return found != nullptr;
    }

    TAtom GlobalAddAtom(const std::string& name) override
    {
        if (AddAtomFailure)
            return FLastError = *AddAtomFailure, 0;
        if (name.empty() || name.size() > 255)
            return FLastError = name.empty() ? EINVAL : ENAMETOOLONG, 0;
        Atoms[++FLastAtom] = name;
        return FLastAtom;
    }

    size_t GlobalGetAtomName(TAtom atom, char* buffer, size_t size) override
    {
        const auto found = Atoms.find(atom);
        if (found == Atoms.end() || size == 0)
            return FLastError = ENOENT, 0;
        const size_t copied = std::min(found->second.size(), size - 1);
        std::memcpy(buffer, found->second.data(), copied);
        buffer[copied] = '\0';
        return copied;
    }

    void GlobalDeleteAtom(TAtom atom) override { Atoms.erase(atom); }
    int LastError() const override { return FLastError; }

    std::unique_ptr<IDesktopWindow> RegisterWindow(const std::string& className, TWindowProc proc) override
    {
        FWindows.push_back({ ++FLastHandle, className, std::nullopt, std::move(proc) });
        return std::make_unique<TRegistered>(*this, FLastHandle);
    }

private:
    struct TWindow {
        TWindowHandle Handle;
        std::string ClassName;
        std::optional<int64_t> ProbeReply;
        TWindowProc Proc;
    };

    class TRegistered : public IDesktopWindow {
    public:
        TRegistered(TFakeDesktop& desktop, TWindowHandle handle)
            : FDesktop(desktop)
            , FHandle(handle)
        {
        }
        ~TRegistered() override
        {
            std::erase_if(FDesktop.FWindows, [this](const TWindow& w) { return w.Handle == FHandle; });
        }
        TWindowHandle Handle() const override { return FHandle; }

    private:
        TFakeDesktop& FDesktop;
        TWindowHandle FHandle;
    };

    const TWindow* find(TWindowHandle window) const
    {
        const auto it = std::find_if(
            FWindows.begin(), FWindows.end(), [window](const TWindow& w) { return w.Handle == window; });
        return it == FWindows.end() ? nullptr : &*it;
    }

    std::vector<TWindow> FWindows;
    TWindowHandle FLastHandle = 0;
    TAtom FLastAtom = 0xC000 - 1;
    int FLastError = 0;
};
