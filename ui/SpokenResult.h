#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TSpokenNotice;

// Tells a screen reader the result of a command that leaves the focus where it was (Sooner and
// Later on their button, a date typed in the picker): the text becomes the description of the
// control with the focus, whose change a screen reader speaks. The control gets its own
// description back once the focus leaves it, so nothing stale is read later. The text also
// appears as a notification, for screen readers that do not speak a changed description.
class TSpokenResult : public QObject {
public:
    explicit TSpokenResult(QWidget& window);

    void Say(const QString& text);
    // Gives a control a description of its own, which a result on view keeps until it goes.
    void SetOwnDescription(QWidget& control, const QString& description);

private:
    void Restore();

    QWidget& FWindow;
    QPointer<QWidget> FControl;
    QString FOwnDescription;
    TSpokenNotice* FNotice = nullptr;
};
