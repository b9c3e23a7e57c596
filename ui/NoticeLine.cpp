#include "NoticeLine.h"

#include "SpokenNotice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <cstdio>

TNoticeLine::TNoticeLine(QWidget* parent)
    : QLabel(parent)
{
    // One line: a long notice is cut short on view (whole in the tooltip and to a screen reader).
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::StyledPanel);
    setMargin(2);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Reached by Ctrl+Tab after the editor, or by the window's key for it; never by a click,
    // which puts the notices away.
    setFocusPolicy(Qt::TabFocus);
    // Beside the line, not in it: "No notices" is said while the line is hidden.
    FSpoken = new TSpokenNotice(parent != nullptr ? parent : this);
    FSpoken->setObjectName(QStringLiteral("noticeSpoken"));
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == this && old != nullptr && old != this && old->window() == window())
            FCameFrom = old;
    });
}

void TNoticeLine::Tell(const QString& notice)
{
    if (notice.isEmpty() || FTold.contains(notice))
        return;
    FTold.insert(notice);
    FShown.append(notice);
    std::fprintf(stderr, "listamo: %s\n", notice.toLocal8Bit().constData());
    const QString all = FShown.join(QLatin1Char('\n'));
    setAccessibleName(all);
    setToolTip(all + QStringLiteral("\n\nClick, or Escape on the line, to put the notices away"));
    ShowNewest();
    show();
    FSpoken->Say(notice);
}

void TNoticeLine::TellOnce(const QString& topic, const QString& notice)
{
    const QString key = QStringLiteral("topic:") + topic;
    if (FTold.contains(key))
        return;
    FTold.insert(key);
    Tell(notice);
}

void TNoticeLine::Clear()
{
    const bool hadFocus = hasFocus();
    FShown.clear();
    clear();
    setAccessibleName(QString());
    setToolTip(QString());
    FSpoken->Silence();
    hide();
    if (hadFocus && FCameFrom && FCameFrom->isVisible() && FCameFrom->isEnabled())
        FCameFrom->setFocus(Qt::OtherFocusReason);
}

void TNoticeLine::ReadAgain()
{
    if (FShown.isEmpty()) {
        FSpoken->Say(QStringLiteral("No notices"));
        return;
    }
    if (hasFocus())
        FSpoken->Say(accessibleName()); // the focus cannot come to it again: said anew
    else
        setFocus(Qt::ShortcutFocusReason);
}

void TNoticeLine::ShowNewest()
{
    // The newest notice, and how many there are when there are more.
    QString text = FShown.size() > 1
        ? QStringLiteral("%1 notices, the last: %2").arg(FShown.size()).arg(FShown.last())
        : FShown.value(0);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int room = contentsRect().width() - 2 * margin();
    setText(room > 0 ? fontMetrics().elidedText(text, Qt::ElideRight, room) : text);
}

void TNoticeLine::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Clear();
    QLabel::mousePressEvent(event);
}

void TNoticeLine::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Delete)
        && event->modifiers() == Qt::NoModifier) {
        Clear();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TNoticeLine::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // A label draws no focus of its own: a keyboard user sees where the focus is.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect();
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void TNoticeLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (!FShown.isEmpty())
        ShowNewest();
}
