#pragma once

#include <exception>
#include <functional>
#include <string>

class QWidget;

// How a failure reaches the user: a message box titled "Listamo". Tests record it instead.
using TErrorBox = std::function<void(const std::string& message)>;
void SetErrorBox(TErrorBox box);
void ShowError(const std::string& message);
// The window that error boxes open over while it is shown (it may stay on top of others).
void SetErrorBoxOwner(QWidget* window);
// What an error box opens over now: an open modal box, else the owner while it is shown, else
// the active window.
QWidget* ErrorBoxParent();

// Every handler runs under this: an exception that escapes it is shown (by show, the error box
// unless the caller must not wait for the user) and the program carries on, with whatever the
// handler changed before it still changed. Nothing is allowed to unwind through Qt's frames.
// Returns false when the handler failed.
template <class F, class S = void (*)(const std::string&)> bool Guard(F&& handler, S&& show = &ShowError)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        show(e.what());
    } catch (...) {
        show("Unknown error");
    }
    return false;
}
