/*
 * Turns a one-key sequence into trigger text: the key's name is looked up first, and the modifiers
 * held with it are then put in front in a fixed order.
 */
#include "ShortcutTrigger.h"

namespace {
// The XKB symbol name of the keys the X11 grab takes too; empty for others.
QString keyName(int qtKey)
{
    // Letters come out in lower case whether or not Shift is held: Ctrl+Shift+L gives
    // "CTRL+SHIFT+l".
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar('a' + (qtKey - Qt::Key_A)));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return QString(QChar('0' + (qtKey - Qt::Key_0)));
    // Qt numbers the function keys in one run, so Key_F12 is 11 past Key_F1 and gives "F12".
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
    switch (qtKey) {
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_Insert:
        return QStringLiteral("Insert");
    case Qt::Key_Pause:
        return QStringLiteral("Pause");
    default:
        return {};
    }
}
} // namespace

QString ShortcutTrigger(const QKeySequence& key)
{
    // An empty sequence has count 0 and stops here, before key[0] is read.
    if (key.count() != 1)
        return {};
    const QKeyCombination combination = key[0];
    const QString name = keyName(combination.key());
    if (name.isEmpty())
        return {};
    const Qt::KeyboardModifiers m = combination.keyboardModifiers();
    QString trigger;
    if (m.testFlag(Qt::ControlModifier))
        trigger += QStringLiteral("CTRL+");
    if (m.testFlag(Qt::AltModifier))
        trigger += QStringLiteral("ALT+");
    if (m.testFlag(Qt::ShiftModifier))
        trigger += QStringLiteral("SHIFT+");
    if (m.testFlag(Qt::MetaModifier))
        trigger += QStringLiteral("LOGO+");
    return trigger + name;
}
