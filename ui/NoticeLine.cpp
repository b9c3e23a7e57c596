#include "NoticeLine.h"

#include <QAccessible>
#include <QMouseEvent>
#include <cstdio>

TNoticeLine::TNoticeLine(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::StyledPanel);
    setMargin(2);
    setToolTip(QStringLiteral("Click to put the notices away"));
    hide();
}

void TNoticeLine::Tell(const QString& notice)
{
    if (notice.isEmpty() || FTold.contains(notice))
        return;
    FTold.insert(notice);
    FShown.append(notice);
    std::fprintf(stderr, "listamo: %s\n", notice.toLocal8Bit().constData());
    const QString text = FShown.join(QLatin1Char('\n'));
    setText(text);
    setAccessibleName(text);
    show();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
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
    FShown.clear();
    clear();
    setAccessibleName(QString());
    hide();
}

void TNoticeLine::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Clear();
    QLabel::mousePressEvent(event);
}
