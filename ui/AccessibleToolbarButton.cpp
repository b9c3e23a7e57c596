#include "AccessibleToolbarButton.h"

#include "HeaderSections.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QWidget>

TAccessibleToolbarButton::TAccessibleToolbarButton(QHeaderView* header, int section)
    : FHeader(header)
    , FSection(section)
{
}

bool TAccessibleToolbarButton::isValid() const
{
    return FHeader && FSection < FHeader->count();
}

QObject* TAccessibleToolbarButton::object() const
{
    return nullptr;
}

QWindow* TAccessibleToolbarButton::window() const
{
    return FHeader ? FHeader->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TAccessibleToolbarButton::parent() const
{
    return FHeader ? QAccessible::queryAccessibleInterface(FHeader.data()) : nullptr;
}

QAccessibleInterface* TAccessibleToolbarButton::child(int /*index*/) const
{
    return nullptr;
}

int TAccessibleToolbarButton::childCount() const
{
    return 0;
}

int TAccessibleToolbarButton::indexOfChild(const QAccessibleInterface* /*child*/) const
{
    return -1;
}

QAccessibleInterface* TAccessibleToolbarButton::childAt(int /*x*/, int /*y*/) const
{
    return nullptr;
}

QAccessibleInterface* TAccessibleToolbarButton::focusChild() const
{
    return nullptr;
}

QString TAccessibleToolbarButton::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
        return FHeader->model()->headerData(FSection, Qt::Horizontal, Qt::DisplayRole).toString();
    case QAccessible::Description:
        return FHeader->model()->headerData(FSection, Qt::Horizontal, Qt::ToolTipRole).toString();
    default:
        return {};
    }
}

void TAccessibleToolbarButton::setText(QAccessible::Text /*t*/, const QString& /*text*/) { }

QRect TAccessibleToolbarButton::rect() const
{
    if (!isValid())
        return {};
    QWidget* viewport = FHeader->viewport();
    const QRect local(
        FHeader->sectionViewportPosition(FSection), 0, FHeader->sectionSize(FSection), viewport->height());
    return QRect(viewport->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role TAccessibleToolbarButton::role() const
{
    return QAccessible::PushButton;
}

QAccessible::State TAccessibleToolbarButton::state() const
{
    QAccessible::State state;
    // The header takes no focus, so neither do its sections: they are pressed, not tabbed to.
    if (!isValid() || !FHeader->isVisible() || FHeader->isSectionHidden(FSection))
        state.invisible = true;
    return state;
}

void* TAccessibleToolbarButton::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList TAccessibleToolbarButton::actionNames() const
{
    return { pressAction() };
}

void TAccessibleToolbarButton::doAction(const QString& actionName)
{
    if (actionName != pressAction() || !isValid())
        return;
    // A click on the section, taken up once the screen reader's call has returned: the command
    // may open a modal box, and the screen reader would wait for its answer as long as it is open.
    const int section = FSection;
    QMetaObject::invokeMethod(
        FHeader, [header = FHeader.data(), section] { emit header->sectionClicked(section); },
        Qt::QueuedConnection);
}

QStringList TAccessibleToolbarButton::keyBindingsForAction(const QString& actionName) const
{
    // The key that runs the same command, which a screen reader tells with the button.
    if (actionName != pressAction() || !isValid() || FSection >= int(THeaderSections::Sections.size()))
        return {};
    const QKeySequence key(
        QString::fromLatin1(THeaderSections::Sections[FSection].Key), QKeySequence::PortableText);
    return { key.toString(QKeySequence::NativeText) };
}
