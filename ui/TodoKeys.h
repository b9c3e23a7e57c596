#pragma once

#include <QObject>
#include <functional>

class TfrmTodo;

// The to-do window's keys. Each one runs the handler that the mouse's way to the same command
// runs, under the same guard: the toolbar's keys (shown in its tooltips), F2 for the double
// click's rename, F6 for the notices at the window's foot, Ctrl+Up and Ctrl+Down for a drop one
// row up or down, the Menu key and Shift+F10 for the menus a right click opens, and Ctrl+Tab and
// Ctrl+Shift+Tab from control to control, also out of the editor, which keeps Tab for itself.
// None of them acts while a modal box or a menu is open.
class TTodoKeys : public QObject {
public:
    // showWindowMenu opens the window's own menu, as a right click on the toolbar does.
    TTodoKeys(TfrmTodo& form, std::function<void()> showWindowMenu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shift+F10: what the Menu key gives the control with the focus.
    void OpenFocusMenu();

    TfrmTodo& FForm;
    std::function<void()> FShowWindowMenu;
};
