#pragma once

#include <QLabel>
#include <QSet>
#include <QStringList>

// A line at the foot of a window that tells the user something without stopping them: no box,
// nothing to answer. Hidden while it has nothing to say, so the window looks as usual then; a
// screen reader hears each notice as it comes (the line's name is its text). A click puts the
// notices away. Each notice also goes to the error output, for a program started from a terminal.
class TNoticeLine : public QLabel {
    Q_OBJECT

public:
    explicit TNoticeLine(QWidget* parent = nullptr);

    // Shows the notice below those shown already; a notice shown before in this run is not
    // shown again.
    void Tell(const QString& notice);
    // Tell, for the first notice on this topic only: one account of one trouble is enough.
    void TellOnce(const QString& topic, const QString& notice);
    // The notices on view.
    const QStringList& Shown() const { return FShown; }
    void Clear();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStringList FShown;
    QSet<QString> FTold;
};
