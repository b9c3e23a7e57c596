#pragma once

#include <QPointer>
#include <QWidget>

// Gives a window the focus back when the modal box opened over it has closed. Window managers
// do not always do it, least of all for a window in the stay-on-top band: the focus stayed with
// the box that was gone, and keys went nowhere. When another box is still open over the window,
// that box gets the focus instead. Held for the time the box is shown.
class TFocusReturn {
public:
    explicit TFocusReturn(QWidget* over);
    ~TFocusReturn();
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

private:
    QPointer<QWidget> FWindow;
};
