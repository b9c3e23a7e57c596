#include "TodoKeys.h"

#include "DatePicker.h"
#include "HeaderSections.h"
#include "NoticeLine.h"
#include "TodoListBox.h"
#include "todo.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

TTodoKeys::TTodoKeys(TfrmTodo& form, std::function<void()> showWindowMenu)
    : QObject(&form)
    , FForm(form)
    , FShowWindowMenu(std::move(showWindowMenu))
{
    // A window shortcut works wherever the focus is in the window; a list shortcut only while
    // the list has it. Neither works while another window, a modal box or a menu, is active.
    const auto bind = [](QWidget* where, QKeySequence key, Qt::ShortcutContext context, auto handler) {
        new QShortcut(key, where, handler, context);
    };
    for (const THeaderSection& section : THeaderSections::Sections) {
        const QString text = QString::fromLatin1(section.Text);
        const bool inList = section.KeyScope == TKeyScope::List;
        bind(inList ? static_cast<QWidget*>(form.todobox) : &form,
            QKeySequence(QString::fromLatin1(section.Key), QKeySequence::PortableText),
            inList ? Qt::WidgetShortcut : Qt::WindowShortcut,
            [&form, text] { form.headerSectionClick(text); });
    }
    bind(&form, Qt::Key_F2, Qt::WindowShortcut, [&form] { form.todoboxDblClick(); });
    bind(&form, Qt::Key_F6, Qt::WindowShortcut, [&form] { form.FNotice->ReadAgain(); });
    bind(form.todobox, Qt::CTRL | Qt::Key_Up, Qt::WidgetShortcut, [&form] { form.todoboxMoveRow(-1); });
    bind(form.todobox, Qt::CTRL | Qt::Key_Down, Qt::WidgetShortcut, [&form] { form.todoboxMoveRow(+1); });
    bind(&form, Qt::SHIFT | Qt::Key_F10, Qt::WindowShortcut, [this] { OpenFocusMenu(); });

    // The list and the two buttons have no menu of their own: there the Menu key opens the
    // window's. The editor and the picker keep theirs.
    for (QWidget* control : { static_cast<QWidget*>(form.todobox), static_cast<QWidget*>(form.butsooner),
             static_cast<QWidget*>(form.butlater) })
        control->installEventFilter(this);
    // Ctrl+Tab is taken from the editor and the picker before they see it, and from the other
    // controls once they have left it to the window.
    form.itemtext->installEventFilter(this);
    form.datetime->installEventFilter(this);
    form.installEventFilter(this);
}

bool TTodoKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == FForm.itemtext || watched == FForm.datetime || watched == &FForm)) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool tab = key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
        if (!tab || !key.modifiers().testFlag(Qt::ControlModifier))
            return false;
        // The plain Tab or Shift+Tab that moves the focus in every other control, given to the
        // window, which moves it on along its focus order.
        const bool back = key.key() == Qt::Key_Backtab || key.modifiers().testFlag(Qt::ShiftModifier);
        QKeyEvent move(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
            back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(&FForm, &move);
        return true;
    }
    // The event's type first: the form's own events still come here while it is being destroyed,
    // when its members may no longer be read.
    if (event->type() != QEvent::ContextMenu)
        return false;
    const bool noMenuOfItsOwn
        = watched == FForm.todobox || watched == FForm.butsooner || watched == FForm.butlater;
    if (noMenuOfItsOwn
        && static_cast<const QContextMenuEvent&>(*event).reason() == QContextMenuEvent::Keyboard) {
        FShowWindowMenu();
        // Opened by a key, the menu starts on its first item, so that Enter chooses it.
        if (QMenu* menu = FForm.FSystemMenu) {
            const QList<QAction*> items = menu->actions();
            const auto first = std::find_if(
                items.begin(), items.end(), [](QAction* a) { return !a->isSeparator() && a->isEnabled(); });
            if (menu->isVisible() && first != items.end())
                menu->setActiveAction(*first);
        }
        return true;
    }
    return false;
}

void TTodoKeys::OpenFocusMenu()
{
    // The event Qt makes of the Menu key: at the focus control's cursor, or at its middle.
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != &FForm || !target->isEnabled())
        return;
    const QPoint pos = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, target->mapToGlobal(pos));
    QCoreApplication::sendEvent(target, &menu);
}
