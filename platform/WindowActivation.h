#pragma once

#include "Desktop.h"

#include <string>

class QWidget;

// Brings a shown window forward with the activation token that a launcher gave a second start.
// A window manager or compositor that prevents focus stealing lets a program take the focus
// only with the proof that the user just asked for it: on Wayland an xdg-activation token, on
// X11 a startup notification id whose time stamp is that of the user's action.
class TWindowActivation {
public:
    // Keeps the token for the next Activate; a later one of the same kind replaces it.
    void Keep(TActivationTokenKind kind, std::string token);
    // Activates the window with the tokens kept, if any, and forgets them. Tokens of another
    // platform than the window's are dropped.
    void Activate(QWidget* window);

private:
    std::string FWayland;
    std::string FStartupId;
};
