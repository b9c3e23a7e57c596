#pragma once

#include <QString>
#include <QWidget>

// What a screen reader speaks without the focus going anywhere: a notification, which takes no
// room and is never seen. Each Say shows it anew with its text, and a screen reader speaks a
// notification that appears (Orca 43 among them, which passes over a changed description or an
// alert on a label).
class TSpokenNotice : public QWidget {
    Q_OBJECT

public:
    explicit TSpokenNotice(QWidget* parent);

    void Say(const QString& text);
    // Gone, so a window shown again does not say it once more.
    void Silence();
};
