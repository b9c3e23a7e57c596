#pragma once

#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QStringList>

class TSpokenNotice;

// A line at the foot of a window that tells the user something without stopping them: no box,
// nothing to answer. Hidden while it has nothing to say, so the window looks as usual then. It is
// one line however many notices it holds (the newest, and how many there are), so it never takes
// room from the controls above it; its tooltip and its name for a screen reader hold them all.
// A screen reader hears each notice as it comes. The keyboard reaches the line (Ctrl+Tab, or the
// window's key for it), where a screen reader reads all the notices again and Escape or Delete
// puts them away; so does a click. Each notice also goes to the error output, for a program
// started from a terminal.
class TNoticeLine : public QLabel {
    Q_OBJECT

public:
    explicit TNoticeLine(QWidget* parent = nullptr);

    // Shows the notice after those shown already; a notice shown before in this run is not
    // shown again.
    void Tell(const QString& notice);
    // Tell, for the first notice on this topic only: one account of one trouble is enough.
    void TellOnce(const QString& topic, const QString& notice);
    // The notices on view.
    const QStringList& Shown() const { return FShown; }
    void Clear();
    // Gives the line the focus, where a screen reader reads its notices; with none, says so.
    void ReadAgain();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowNewest();

    QStringList FShown;
    QSet<QString> FTold;
    TSpokenNotice* FSpoken = nullptr;
    // Where the focus came from, for it to go back there once the notices are put away.
    QPointer<QWidget> FCameFrom;
};
